#include "cfgfile/line_diff.h"

#include <dtl.hpp>

#include <algorithm>
#include <unordered_map>

namespace {

using Lines = std::vector<std::string_view>;

// A run of lines that differ: [oldFirst, oldFirst + oldCount) of the old
// text stands where [newFirst, newFirst + newCount) stands in the new one.
struct ChangeBlock {
    int oldFirst, oldCount, newFirst, newCount;
};

// The kept pairs of old[first, oldEnd) against new[first, newEnd), where
// the texts share no first or last line. Lines found on one side only can
// never be kept, so they leave the sequences before the edit script is
// sought: a file rewritten wholesale then costs nothing, and the script
// stays a shortest one.
void MatchMiddle(const Lines& oldLines, const Lines& newLines, int first, int oldEnd, int newEnd,
                 std::vector<std::pair<int, int>>& matches)
{
    std::unordered_map<std::string_view, int> ids;
    ids.reserve(static_cast<size_t>(oldEnd - first + newEnd - first));
    auto idOf = [&ids](std::string_view line) { return ids.try_emplace(line, static_cast<int>(ids.size())).first->second; };
    std::vector<int> oldIds, newIds;
    oldIds.reserve(static_cast<size_t>(oldEnd - first));
    newIds.reserve(static_cast<size_t>(newEnd - first));
    for (int i = first; i < oldEnd; ++i) oldIds.push_back(idOf(oldLines[static_cast<size_t>(i)]));
    // Ids below oldIdCount name lines of the old text.
    const int oldIdCount = static_cast<int>(ids.size());
    std::vector<bool> idInNew(static_cast<size_t>(oldIdCount), false);
    for (int i = first; i < newEnd; ++i) {
        const int id = idOf(newLines[static_cast<size_t>(i)]);
        newIds.push_back(id);
        if (id < oldIdCount) idInNew[static_cast<size_t>(id)] = true;
    }

    // Positions of the lines both sides hold.
    std::vector<int> oldKept, newKept, oldSeq, newSeq;
    for (size_t i = 0; i < oldIds.size(); ++i) {
        if (!idInNew[static_cast<size_t>(oldIds[i])]) continue;
        oldKept.push_back(first + static_cast<int>(i));
        oldSeq.push_back(oldIds[i]);
    }
    for (size_t i = 0; i < newIds.size(); ++i) {
        if (newIds[i] >= oldIdCount) continue;  // first seen in the new text
        newKept.push_back(first + static_cast<int>(i));
        newSeq.push_back(newIds[i]);
    }
    if (oldSeq.empty() || newSeq.empty()) return;

    // Wu's O(NP) algorithm; huge mode bounds its path record on long texts.
    dtl::Diff<int> diff(oldSeq, newSeq);
    diff.enableHuge();
    diff.compose();
    size_t x = 0, y = 0;
    for (const auto& step : diff.getSes().getSequence()) {
        switch (step.second.type) {
        case dtl::SES_COMMON: matches.emplace_back(oldKept[x++], newKept[y++]); break;
        case dtl::SES_DELETE: ++x; break;
        case dtl::SES_ADD: ++y; break;
        }
    }
}

std::vector<ChangeBlock> ChangeBlocks(const std::vector<std::pair<int, int>>& matches, int oldSize, int newSize)
{
    std::vector<ChangeBlock> blocks;
    int oldNext = 0, newNext = 0;
    auto close = [&](int oldUpTo, int newUpTo) {
        if (oldUpTo > oldNext || newUpTo > newNext)
            blocks.push_back({oldNext, oldUpTo - oldNext, newNext, newUpTo - newNext});
    };
    for (const auto& match : matches) {
        close(match.first, match.second);
        oldNext = match.first + 1;
        newNext = match.second + 1;
    }
    close(oldSize, newSize);
    return blocks;
}

void AppendLines(DiffHunk& hunk, char op, const Lines& lines, int first, int count)
{
    for (int i = first; i < first + count; ++i) hunk.lines.push_back({op, std::string(lines[static_cast<size_t>(i)])});
}

}  // namespace

std::vector<std::pair<int, int>> MatchLines(const Lines& oldLines, const Lines& newLines)
{
    const int oldSize = static_cast<int>(oldLines.size());
    const int newSize = static_cast<int>(newLines.size());
    int prefix = 0;
    while (prefix < oldSize && prefix < newSize && oldLines[static_cast<size_t>(prefix)] == newLines[static_cast<size_t>(prefix)])
        ++prefix;
    int suffix = 0;
    while (suffix < oldSize - prefix && suffix < newSize - prefix &&
           oldLines[static_cast<size_t>(oldSize - 1 - suffix)] == newLines[static_cast<size_t>(newSize - 1 - suffix)])
        ++suffix;

    std::vector<std::pair<int, int>> matches;
    matches.reserve(static_cast<size_t>(std::min(oldSize, newSize)));
    for (int i = 0; i < prefix; ++i) matches.emplace_back(i, i);
    MatchMiddle(oldLines, newLines, prefix, oldSize - suffix, newSize - suffix, matches);
    for (int i = suffix; i > 0; --i) matches.emplace_back(oldSize - i, newSize - i);
    return matches;
}

LineDiff DiffLines(const Lines& oldLines, const Lines& newLines, int context)
{
    if (context < 0) context = 0;
    const int oldSize = static_cast<int>(oldLines.size());
    const int newSize = static_cast<int>(newLines.size());
    const std::vector<ChangeBlock> blocks = ChangeBlocks(MatchLines(oldLines, newLines), oldSize, newSize);

    LineDiff result;
    for (size_t b = 0; b < blocks.size();) {
        // The blocks this hunk takes: the gaps between them stay within
        // twice the context.
        size_t last = b;
        while (last + 1 < blocks.size() &&
               blocks[last + 1].oldFirst - (blocks[last].oldFirst + blocks[last].oldCount) <= 2 * context)
            ++last;
        const int oldFrom = std::max(0, blocks[b].oldFirst - context);
        const int newFrom = std::max(0, blocks[b].newFirst - context);
        const int oldTo = std::min(oldSize, blocks[last].oldFirst + blocks[last].oldCount + context);
        const int newTo = std::min(newSize, blocks[last].newFirst + blocks[last].newCount + context);

        DiffHunk hunk;
        hunk.oldCount = oldTo - oldFrom;
        hunk.newCount = newTo - newFrom;
        hunk.oldStart = hunk.oldCount > 0 ? oldFrom + 1 : oldFrom;
        hunk.newStart = hunk.newCount > 0 ? newFrom + 1 : newFrom;
        int oldAt = oldFrom;
        for (size_t i = b; i <= last; ++i) {
            const ChangeBlock& block = blocks[i];
            AppendLines(hunk, ' ', oldLines, oldAt, block.oldFirst - oldAt);
            AppendLines(hunk, '-', oldLines, block.oldFirst, block.oldCount);
            AppendLines(hunk, '+', newLines, block.newFirst, block.newCount);
            result.removed += block.oldCount;
            result.added += block.newCount;
            oldAt = block.oldFirst + block.oldCount;
        }
        AppendLines(hunk, ' ', oldLines, oldAt, oldTo - oldAt);
        result.hunks.push_back(std::move(hunk));
        b = last + 1;
    }
    return result;
}
