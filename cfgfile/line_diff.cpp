#include "cfgfile/line_diff.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "cfgfile/byte_compare.h"
#include "cfgfile/diff_hunks.h"
#include "cfgfile/edit_script.h"

namespace {

using Lines = std::vector<std::string_view>;

const uint8_t* EndOf(std::string_view line) { return reinterpret_cast<const uint8_t*>(line.data()) + line.size(); }

// How many of the `most` lines from `from` on end by `limit` (lines lie in
// order): by doubling steps, then halving, so that a short run, the usual
// answer off the path, costs a probe or two.
int LinesEndingBy(Lines::const_iterator from, int most, const uint8_t* limit)
{
    const auto endsBy = [limit](std::string_view line) { return EndOf(line) <= limit; };
    int low = 0, high = most, step = 1;  // lines before low end by limit, from high on none does
    for (;;) {
        const int probe = low + step - 1;
        if (probe >= most) break;
        if (!endsBy(from[probe])) {
            high = probe;
            break;
        }
        low = probe + 1;
        step *= 2;
    }
    return static_cast<int>(std::partition_point(from + low, from + high, endsBy) - from);
}

// Runs of equal lines of two texts whose lines lie back to back in their
// stored form: from a pair of line starts, the bytes both hold in common
// cover whole lines, which are equal when they start at the same distance
// from there. Where the bytes part inside a pair, the lines are still
// compared (the same text may be written with a longer length form).
// Numbers count from `first` in both texts.
class StoredRuns {
public:
    StoredRuns(const Lines& a, const uint8_t* aStored, const Lines& b, const uint8_t* bStored, int first)
        : a_(a), b_(b), aStored_(aStored), bStored_(bStored), first_(first)
    {
    }

    int Forward(int x, int y, int xEnd, int yEnd) const
    {
        // Most calls of a search start off its path, at a pair that
        // differs: the pair alone settles them.
        if (x >= xEnd || y >= yEnd ||
            !SameLine(a_[static_cast<size_t>(first_ + x)], b_[static_cast<size_t>(first_ + y)]))
            return 0;
        int run = 0;
        for (;;) {
            const int i = first_ + x + run, j = first_ + y + run;
            const int most = std::min(xEnd - x, yEnd - y) - run;
            if (most <= 0) return run;
            const uint8_t *aStart = Start(a_, aStored_, i), *bStart = Start(b_, bStored_, j);
            const size_t room = std::min(EndOf(a_[static_cast<size_t>(first_ + xEnd - 1)]) - aStart,
                                         EndOf(b_[static_cast<size_t>(first_ + yEnd - 1)]) - bStart);
            const uint8_t* aCommonEnd = aStart + CommonPrefixLength(aStart, bStart, room);
            // The same bytes from two line starts are read as the same lines:
            // the lines that end within them are equal.
            const int k = LinesEndingBy(a_.begin() + i, most, aCommonEnd);
            run += k;
            if (k == most || !SameLine(a_[static_cast<size_t>(i + k)], b_[static_cast<size_t>(j + k)])) return run;
            ++run;
        }
    }

    int Backward(int xEnd, int yEnd, int xBegin, int yBegin) const
    {
        if (xEnd <= xBegin || yEnd <= yBegin ||
            !SameLine(a_[static_cast<size_t>(first_ + xEnd - 1)], b_[static_cast<size_t>(first_ + yEnd - 1)]))
            return 0;
        int run = 0;
        for (;;) {
            const int i = first_ + xEnd - run, j = first_ + yEnd - run;  // one past the pair
            const int most = std::min(xEnd - xBegin, yEnd - yBegin) - run;
            if (most <= 0) return run;
            const uint8_t *aStop = EndOf(a_[static_cast<size_t>(i - 1)]), *bStop = EndOf(b_[static_cast<size_t>(j - 1)]);
            const size_t room = std::min(aStop - Start(a_, aStored_, first_ + xBegin), bStop - Start(b_, bStored_, first_ + yBegin));
            const size_t common = CommonSuffixLength(aStop, bStop, room);
            int k = 0;
            while (k < most && aStop - Start(a_, aStored_, i - 1 - k) <= static_cast<ptrdiff_t>(common) &&
                   aStop - Start(a_, aStored_, i - 1 - k) == bStop - Start(b_, bStored_, j - 1 - k))
                ++k;
            run += k;
            if (k == most || !SameLine(a_[static_cast<size_t>(i - 1 - k)], b_[static_cast<size_t>(j - 1 - k)])) return run;
            ++run;
        }
    }

private:
    // Where line i's stored form starts: right after the line before it.
    static const uint8_t* Start(const Lines& lines, const uint8_t* stored, int i)
    {
        return i == 0 ? stored : EndOf(lines[static_cast<size_t>(i - 1)]);
    }

    const Lines& a_;
    const Lines& b_;
    const uint8_t* aStored_;
    const uint8_t* bStored_;
    int first_;
};

// Word at a time: equal hashes are still confirmed by the texts.
uint32_t HashLine(std::string_view text)
{
    uint32_t hash = 0x9E3779B9u ^ static_cast<uint32_t>(text.size());
    size_t i = 0;
    for (; i + 4 <= text.size(); i += 4) {
        uint32_t word;
        std::memcpy(&word, text.data() + i, 4);
        hash = ((hash << 5 | hash >> 27) ^ word) * 0x27D4EB2Du;
    }
    for (; i < text.size(); ++i) hash = ((hash << 5 | hash >> 27) ^ static_cast<unsigned char>(text[i])) * 0x27D4EB2Du;
    return hash ^ (hash >> 15);
}

// Lines as small numbers, equal numbers for equal texts, in an
// open-addressed table.
class LineIds {
public:
    explicit LineIds(size_t expected)
    {
        size_t capacity = 16;
        while (capacity < expected * 2) capacity *= 2;
        slots_.assign(capacity, Slot{0, kEmpty});
        texts_.reserve(expected);
    }

    int IdOf(std::string_view text, uint32_t hash)
    {
        const size_t mask = slots_.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot& slot = slots_[i];
            if (slot.id == kEmpty) {
                slot = Slot{hash, static_cast<int>(texts_.size())};
                texts_.push_back(text);
                return slot.id;
            }
            if (slot.hash == hash && SameLine(texts_[static_cast<size_t>(slot.id)], text)) return slot.id;
        }
    }
    int Count() const { return static_cast<int>(texts_.size()); }

private:
    static constexpr int kEmpty = -1;
    struct Slot {
        uint32_t hash;
        int id;
    };
    std::vector<Slot> slots_;
    std::vector<std::string_view> texts_;
};

// Work allowed to the edit-script search, in steps per line: the direct
// search meets few, scattered changes well within it. The search over the
// lines both texts share, the costly path of texts that were reordered,
// cuts a split after its cost limit's rounds, which costs about the square
// of that limit and covers at least that many edits: a limit's worth of
// steps per line lets it reach the end at the full limit unless nearly
// every line is an edit.
uint64_t DirectBudget(int n, int m) { return 16ull * static_cast<uint64_t>(n + m) + 1000000; }
uint64_t SharedBudget(int n, int m)
{
    return static_cast<uint64_t>(n + m) * static_cast<uint64_t>(edit_script_detail::NearShortestRounds(n, m)) + 10000000;
}

// Lines found on one side only can never be kept, so they may leave the
// sequences before the edit script is sought, and the script stays a
// shortest one: a file rewritten wholesale then costs little. Past even
// that budget, the lines in between count as one change.
void MatchSharedLines(const Lines& oldLines, const Lines& newLines, int first, const std::vector<uint32_t>& oldHash,
                      const std::vector<uint32_t>& newHash, std::vector<std::pair<int, int>>& matches)
{
    LineIds ids(oldHash.size() + newHash.size());
    std::vector<int> oldIds, newIds;
    oldIds.reserve(oldHash.size());
    newIds.reserve(newHash.size());
    for (size_t i = 0; i < oldHash.size(); ++i) oldIds.push_back(ids.IdOf(oldLines[first + i], oldHash[i]));
    // Ids below oldIdCount name lines of the old text.
    const int oldIdCount = ids.Count();
    std::vector<bool> idInNew(static_cast<size_t>(oldIdCount), false);
    for (size_t i = 0; i < newHash.size(); ++i) {
        const int id = ids.IdOf(newLines[first + i], newHash[i]);
        newIds.push_back(id);
        if (id < oldIdCount) idInNew[static_cast<size_t>(id)] = true;
    }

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
    std::vector<std::pair<int, int>> kept;
    const int n = static_cast<int>(oldSeq.size()), m = static_cast<int>(newSeq.size());
    auto equal = [&](int i, int j) { return oldSeq[static_cast<size_t>(i)] == newSeq[static_cast<size_t>(j)]; };
    if (!MatchSequencesNearShortest(n, m, equal, kept, SharedBudget(n, m))) return;
    for (const auto& pair : kept)
        matches.emplace_back(oldKept[static_cast<size_t>(pair.first)], newKept[static_cast<size_t>(pair.second)]);
}

// The kept pairs of old[first, oldEnd) against new[first, newEnd), where
// the texts share no first or last line.
void MatchMiddle(const Lines& oldLines, const Lines& newLines, int first, int oldEnd, int newEnd, const LineFacts& known,
                 std::vector<std::pair<int, int>>& matches)
{
    const int n = oldEnd - first, m = newEnd - first;
    if (n == 0 || m == 0) return;
    // Few, scattered changes: the texts compared in place, where unequal
    // lengths or first bytes settle most comparisons.
    auto equal = [&](int i, int j) { return SameLine(oldLines[static_cast<size_t>(first + i)], newLines[static_cast<size_t>(first + j)]); };
    // Found in place behind the matches so far, then moved to the texts' numbering.
    const size_t before = matches.size();
    const bool found = known.oldStored && known.newStored
                           ? MatchRuns(n, m, StoredRuns(oldLines, known.oldStored, newLines, known.newStored, first), matches,
                                       DirectBudget(n, m))
                           : MatchSequences(n, m, equal, matches, DirectBudget(n, m));
    if (!found) {
        std::vector<uint32_t> oldHash(static_cast<size_t>(n)), newHash(static_cast<size_t>(m));
        for (int i = 0; i < n; ++i) oldHash[static_cast<size_t>(i)] = HashLine(oldLines[static_cast<size_t>(first + i)]);
        for (int i = 0; i < m; ++i) newHash[static_cast<size_t>(i)] = HashLine(newLines[static_cast<size_t>(first + i)]);
        MatchSharedLines(oldLines, newLines, first, oldHash, newHash, matches);
        return;
    }
    for (size_t i = before; i < matches.size(); ++i) {
        matches[i].first += first;
        matches[i].second += first;
    }
}

void AppendLines(DiffHunk& hunk, char op, const Lines& lines, int first, int count)
{
    for (int i = first; i < first + count; ++i) hunk.lines.push_back({op, lines[static_cast<size_t>(i)]});
}

}  // namespace

std::vector<std::pair<int, int>> MatchLines(const Lines& oldLines, const Lines& newLines, const LineFacts& known)
{
    const int oldSize = static_cast<int>(oldLines.size());
    const int newSize = static_cast<int>(newLines.size());
    int prefix = std::max(0, std::min(known.equalHead, std::min(oldSize, newSize)));
    while (prefix < oldSize && prefix < newSize && SameLine(oldLines[static_cast<size_t>(prefix)], newLines[static_cast<size_t>(prefix)]))
        ++prefix;
    int suffix = std::max(0, std::min(known.equalTail, std::min(oldSize, newSize) - prefix));
    while (suffix < oldSize - prefix && suffix < newSize - prefix &&
           SameLine(oldLines[static_cast<size_t>(oldSize - 1 - suffix)], newLines[static_cast<size_t>(newSize - 1 - suffix)]))
        ++suffix;

    std::vector<std::pair<int, int>> matches;
    matches.reserve(static_cast<size_t>(std::min(oldSize, newSize)));
    for (int i = 0; i < prefix; ++i) matches.emplace_back(i, i);
    MatchMiddle(oldLines, newLines, prefix, oldSize - suffix, newSize - suffix, known, matches);
    for (int i = suffix; i > 0; --i) matches.emplace_back(oldSize - i, newSize - i);
    return matches;
}

LineDiff DiffLines(const Lines& oldLines, const Lines& newLines, int context, const LineFacts& known)
{
    const int oldSize = static_cast<int>(oldLines.size());
    const int newSize = static_cast<int>(newLines.size());
    const std::vector<std::pair<int, int>> matches = MatchLines(oldLines, newLines, known);
    const auto kept = [&matches](auto&& visit) {
        for (const auto& match : matches) visit(match.first, match.second, 1);
    };
    const auto append = [](const Lines& lines) {
        return [&lines](DiffHunk& hunk, char op, int first, int count) { AppendLines(hunk, op, lines, first, count); };
    };
    return LayOutHunks(ChangeBlocksBetween(kept, oldSize, newSize), oldSize, newSize, context, append(oldLines),
                       append(newLines));
}

size_t HunkTextBytes(const LineDiff& lines)
{
    size_t bytes = 0;
    for (const DiffHunk& hunk : lines.hunks)
        for (const DiffLine& line : hunk.lines) bytes += line.text.size();
    return bytes;
}
