// The hunks of a unified diff laid out from the runs of lines that differ,
// whatever holds the lines.
#pragma once

#include <algorithm>
#include <vector>

#include "cfgfile/line_diff.h"

// A run of lines that differ: [oldFirst, oldFirst + oldCount) of the old
// text stands where [newFirst, newFirst + newCount) stands in the new one.
struct ChangeBlock {
    int oldFirst, oldCount, newFirst, newCount;
};

// The blocks between kept runs of lines, in order, in blocks (emptied
// first, its room kept); kept(visit) calls visit(oldFirst, newFirst,
// count) for each run of kept pairs in order.
template <typename KeptRuns>
void ChangeBlocksBetween(const KeptRuns& kept, int oldSize, int newSize, std::vector<ChangeBlock>& blocks)
{
    blocks.clear();
    blocks.reserve(64);  // the usual few changes without a second allocation
    int oldNext = 0, newNext = 0;
    auto close = [&](int oldUpTo, int newUpTo) {
        if (oldUpTo > oldNext || newUpTo > newNext)
            blocks.push_back({oldNext, oldUpTo - oldNext, newNext, newUpTo - newNext});
    };
    kept([&](int oldFirst, int newFirst, int count) {
        if (count <= 0) return;
        close(oldFirst, newFirst);
        oldNext = oldFirst + count;
        newNext = newFirst + count;
    });
    close(oldSize, newSize);
}

template <typename KeptRuns>
std::vector<ChangeBlock> ChangeBlocksBetween(const KeptRuns& kept, int oldSize, int newSize)
{
    std::vector<ChangeBlock> blocks;
    ChangeBlocksBetween(kept, oldSize, newSize, blocks);
    return blocks;
}

// The hunks with context lines on each side; changes whose gap holds at
// most 2 * context lines share a hunk. appendOld(hunk, op, first, count)
// appends lines [first, first + count) of the old text to the hunk with
// op, appendNew those of the new one.
template <typename AppendOld, typename AppendNew>
LineDiff LayOutHunks(const std::vector<ChangeBlock>& blocks, int oldSize, int newSize, int context, AppendOld appendOld,
                     AppendNew appendNew)
{
    if (context < 0) context = 0;
    LineDiff result;
    result.hunks.reserve(blocks.size());  // a hunk takes one block at least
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
        // Its old lines, then the added ones: in one allocation.
        size_t lineCount = static_cast<size_t>(hunk.oldCount);
        for (size_t i = b; i <= last; ++i) lineCount += static_cast<size_t>(blocks[i].newCount);
        hunk.lines.reserve(lineCount);
        int oldAt = oldFrom;
        for (size_t i = b; i <= last; ++i) {
            const ChangeBlock& block = blocks[i];
            appendOld(hunk, ' ', oldAt, block.oldFirst - oldAt);
            appendOld(hunk, '-', block.oldFirst, block.oldCount);
            appendNew(hunk, '+', block.newFirst, block.newCount);
            result.removed += block.oldCount;
            result.added += block.newCount;
            oldAt = block.oldFirst + block.oldCount;
        }
        appendOld(hunk, ' ', oldAt, oldTo - oldAt);
        result.hunks.push_back(std::move(hunk));
        b = last + 1;
    }
    return result;
}
