// Line comparison of two texts: a shortest edit script, laid out as the
// hunks of a unified diff.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One line of a hunk: ' ' context, '-' only in the old text, '+' only in
// the new one. The text is the compared line's own: valid as long as the
// compared texts are.
struct DiffLine {
    char op;
    std::string_view text;
};

// "@@ -oldStart,oldCount +newStart,newCount @@": lines count from 1; an
// empty side starts at the line before it (0 at the top).
struct DiffHunk {
    int oldStart = 0;
    int oldCount = 0;
    int newStart = 0;
    int newCount = 0;
    std::vector<DiffLine> lines;
};

struct LineDiff {
    std::vector<DiffHunk> hunks;
    int added = 0;    // lines only in the new text
    int removed = 0;  // lines only in the old text
};

// What a caller knows of the two texts.
struct LineFacts {
    // Lines known to be equal at the start and at the end of both (the
    // caller compared their bytes): the search starts inside them.
    int equalHead = 0;
    int equalTail = 0;
    // Where both texts' lines lie back to back in their stored form (each
    // a length, then its bytes), each text's first line starting here; null
    // when they do not. Runs of equal lines are then found by comparing
    // those bytes, many lines at a time.
    const uint8_t* oldStored = nullptr;
    const uint8_t* newStored = nullptr;
};

// The pairs (old index, new index) of lines kept by a shortest edit script,
// in order. Costs O((N + M) * D) for D edits.
std::vector<std::pair<int, int>> MatchLines(const std::vector<std::string_view>& oldLines,
                                            const std::vector<std::string_view>& newLines, const LineFacts& known = {});

// The bytes of every hunk line's text.
size_t HunkTextBytes(const LineDiff& lines);

// The hunks with context lines on each side; changes whose gap holds at
// most 2 * context lines share a hunk. No hunk for equal texts.
LineDiff DiffLines(const std::vector<std::string_view>& oldLines, const std::vector<std::string_view>& newLines,
                   int context, const LineFacts& known = {});
