#include "cfgfile/stored_line_diff.h"

#include <algorithm>
#include <vector>

#include "cfgfile/byte_compare.h"
#include "cfgfile/stored_lines.h"

namespace {

using LinePair = StoredLinePair;

// The equal pairs from old line i (at at.oldAt) and its twin (at at.newAt),
// at most `most`, with at moved past them. From two line starts, the bytes
// both hold in common are read as the same lines: those that end within
// them are equal, counted through the old text's marks. Where the bytes
// part inside a pair, the pair's texts are still compared (the same text
// may be written with a longer length form).
int EqualRun(const StoredLines& oldLines, int i, LinePair& at, int most, const uint8_t* oldLimit, const uint8_t* newLimit)
{
    int run = 0;
    while (run < most) {
        const StoredLine oldLine = ReadStoredLine(at.oldAt), newLine = ReadStoredLine(at.newAt);
        if (!SameLine(oldLine.text, newLine.text)) break;
        if (oldLine.next - at.oldAt != newLine.next - at.newAt) {
            at = {oldLine.next, newLine.next};
            ++run;
            continue;
        }
        const size_t room = static_cast<size_t>(std::min(oldLimit - at.oldAt, newLimit - at.newAt));
        const uint8_t* commonEnd = at.oldAt + CommonPrefixLength(at.oldAt, at.newAt, room);
        const uint8_t* after = nullptr;
        run += oldLines.LinesEndingBy(i + run, at.oldAt, commonEnd, most - run, after);  // the pair at least
        at.newAt += after - at.oldAt;
        at.oldAt = after;
    }
    return run;
}

// The runs of the greedy search over the lines between the equal first
// and last ones; its cursor is where the lines it stands at start.
class StoredTextRuns {
public:
    using Cursor = LinePair;

    StoredTextRuns(const StoredLines& oldLines, int first, LinePair start, LinePair limit)
        : oldLines_(oldLines), first_(first), start_(start), limit_(limit)
    {
    }

    Cursor Start() const { return start_; }
    Cursor Right(Cursor at, int) const { return {ReadStoredLine(at.oldAt).next, at.newAt}; }
    Cursor Down(Cursor at, int) const { return {at.oldAt, ReadStoredLine(at.newAt).next}; }
    int Forward(int x, int y, Cursor& at, int xEnd, int yEnd) const
    {
        return EqualRun(oldLines_, first_ + x, at, std::min(xEnd - x, yEnd - y), limit_.oldAt, limit_.newAt);
    }

private:
    const StoredLines& oldLines_;
    int first_;
    LinePair start_, limit_;
};

// Past this many lines whose texts are equal in unequal length forms at
// the end, the views serve better: each is found by number from a mark.
constexpr int kMostTailLinesByText = 1024;

// The equal last lines, at most `most`, or -1. Within the bytes both texts
// end with, the first line start that lies at the same distance from both
// ends begins lines read the same way to the end.
int EqualTail(const StoredLines& oldLines, const StoredLines& newLines, int most)
{
    const size_t room = static_cast<size_t>(
        std::min(oldLines.End() - oldLines.Begin(), newLines.End() - newLines.Begin()));
    const size_t common = CommonSuffixLength(oldLines.End(), newLines.End(), room);
    const uint8_t *oldAt = nullptr, *newAt = nullptr;
    int i = oldLines.FirstStartingFrom(oldLines.End() - common, &oldAt);
    int j = newLines.FirstStartingFrom(newLines.End() - common, &newAt);
    for (;;) {
        const ptrdiff_t oldDistance = oldLines.End() - oldAt, newDistance = newLines.End() - newAt;
        if (oldDistance == newDistance) break;  // both ends at the latest
        if (oldDistance > newDistance) {
            oldAt = ReadStoredLine(oldAt).next;
            ++i;
        } else {
            newAt = ReadStoredLine(newAt).next;
            ++j;
        }
    }
    int tail = std::min(oldLines.Count() - i, most);
    const int oldCount = oldLines.Count(), newCount = newLines.Count();
    for (int byText = 0; tail < most && SameLine(oldLines.Text(oldCount - 1 - tail), newLines.Text(newCount - 1 - tail));
         ++byText, ++tail)
        if (byText == kMostTailLinesByText) return -1;
    return tail;
}

// Appends lines [first, first + count) of a stored text to a hunk. A
// hunk's lines come in order: each walk goes on from where the last one
// stopped, unless a mark is nearer.
auto HunkLines(const StoredLines& lines)
{
    return [&lines, next = 0, at = lines.Begin()](DiffHunk& hunk, char op, int first, int count) mutable {
        if (count <= 0) return;
        if (first < next || first - next >= static_cast<int>(kLineMarkStep)) {
            at = lines.Start(first);
        } else {
            for (; next < first; ++next) at = ReadStoredLine(at).next;
        }
        for (int i = 0; i < count; ++i) {
            const StoredLine line = ReadStoredLine(at);
            hunk.lines.push_back({op, line.text});
            at = line.next;
        }
        next = first + count;
    };
}

}  // namespace

bool DiffStoredLines(const RecordView& oldRecord, const RecordView& newRecord, int context, LineDiff& result)
{
    StoredDiffScratch scratch;
    return DiffStoredLines(oldRecord, newRecord, context, result, scratch);
}

bool DiffStoredLines(const RecordView& oldRecord, const RecordView& newRecord, int context, LineDiff& result,
                     StoredDiffScratch& scratch)
{
    const StoredLines oldLines(oldRecord), newLines(newRecord);
    const int oldCount = oldLines.Count(), newCount = newLines.Count();
    // The equal first lines, then the equal last ones that are not among
    // them: the search runs between, as DiffLines's does.
    LinePair at{oldLines.Begin(), newLines.Begin()};
    const int head = EqualRun(oldLines, 0, at, std::min(oldCount, newCount), oldLines.End(), newLines.End());
    const int tail = EqualTail(oldLines, newLines, std::min(oldCount, newCount) - head);
    if (tail < 0) return false;
    const int oldEnd = oldCount - tail, newEnd = newCount - tail;

    std::vector<edit_script_detail::Snake>& kept = scratch.kept;
    kept.clear();
    if (oldEnd > head && newEnd > head) {
        const StoredTextRuns runs(oldLines, head, at, {oldLines.Start(oldEnd), newLines.Start(newEnd)});
        if (!edit_script_detail::GreedyPath(oldEnd - head, newEnd - head, runs, kept, scratch.search)) return false;
    }
    const auto keptRuns = [&](auto&& visit) {
        visit(0, 0, head);
        for (const auto& snake : kept) visit(head + snake.x, head + snake.y, snake.count);
        visit(oldEnd, newEnd, tail);
    };
    ChangeBlocksBetween(keptRuns, oldCount, newCount, scratch.blocks);
    result = LayOutHunks(scratch.blocks, oldCount, newCount, context, HunkLines(oldLines), HunkLines(newLines));
    return true;
}
