// The line comparison over two small line lists: the kept pairs are equal
// lines in order and as many as the longest common subsequence (by the
// quadratic table), the near-shortest search cut early keeps equal lines
// in order, and the hunks applied to OLD rebuild NEW. The same
// lines stored as a capture and compared where they lie give the same
// hunks whenever that search takes them.
//
// Input: OLD and NEW split at the first NUL, each cut into lines at LF;
// the first byte is the context (its low bits) and which stored lines take
// the long length form (its high bits). OLD's lines joined where a piece
// reads as cut keep its bytes.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cfgfile/edit_script.h"
#include "cfgfile/line_diff.h"
#include "cfgfile/line_pieces.h"
#include "cfgfile/record_view.h"
#include "cfgfile/stored_line_diff.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr size_t kMostLines = 200;
constexpr size_t kMostLineBytes = 0xFFF0;

size_t LongestCommonSubsequence(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b)
{
    std::vector<size_t> row(b.size() + 1, 0), next(b.size() + 1, 0);
    for (size_t i = a.size(); i-- > 0;) {
        for (size_t j = b.size(); j-- > 0;) next[j] = a[i] == b[j] ? row[j + 1] + 1 : std::max(row[j], next[j + 1]);
        std::swap(row, next);
    }
    return row[0];
}

// NEW rebuilt from OLD and the hunks, each hunk checked against OLD.
std::vector<std::string_view> Apply(const std::vector<std::string_view>& oldLines, const LineDiff& diff)
{
    std::vector<std::string_view> rebuilt;
    size_t at = 0;  // next OLD line not yet taken
    for (const DiffHunk& hunk : diff.hunks) {
        const size_t first = hunk.oldCount == 0 ? static_cast<size_t>(hunk.oldStart) : static_cast<size_t>(hunk.oldStart - 1);
        FUZZ_CHECK(hunk.oldStart >= 0 && first >= at && first <= oldLines.size());
        FUZZ_CHECK(static_cast<int>(rebuilt.size() + (first - at)) ==
                   (hunk.newCount == 0 ? hunk.newStart : hunk.newStart - 1));
        rebuilt.insert(rebuilt.end(), oldLines.begin() + static_cast<long>(at), oldLines.begin() + static_cast<long>(first));
        at = first;
        int oldSeen = 0, newSeen = 0;
        for (const DiffLine& line : hunk.lines) {
            if (line.op == '+') {
                rebuilt.push_back(line.text);
                ++newSeen;
                continue;
            }
            FUZZ_CHECK(line.op == ' ' || line.op == '-');
            FUZZ_CHECK(at < oldLines.size() && oldLines[at] == line.text);
            if (line.op == ' ') {
                rebuilt.push_back(line.text);
                ++newSeen;
            }
            ++at;
            ++oldSeen;
        }
        FUZZ_CHECK(oldSeen == hunk.oldCount && newSeen == hunk.newCount);
    }
    rebuilt.insert(rebuilt.end(), oldLines.begin() + static_cast<long>(at), oldLines.end());
    return rebuilt;
}

// A capture of one text record holding the lines; every longEvery-th line
// (none for 0) in the long length form, as another writer may store it.
std::string StoredCapture(const std::vector<std::string>& lines, size_t longEvery)
{
    const auto le16 = [](uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
    const auto le32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    std::string bytes = le32(1) + std::string("\x05" "a.ini" "\x04" "C:\\W", 11) + le32(1) + le32(0);
    bytes += le16(static_cast<uint16_t>(lines.size()));
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].size() < 255 && !(longEvery != 0 && i % longEvery == 0)) bytes += static_cast<char>(lines[i].size());
        else bytes += "\xFF" + le16(static_cast<uint16_t>(lines[i].size()));
        bytes += lines[i];
    }
    return bytes + le32(1) + le32(2) + le32(3) + le32(4) + std::string(1, '\0');
}

bool SameHunks(const LineDiff& a, const LineDiff& b)
{
    if (a.added != b.added || a.removed != b.removed || a.hunks.size() != b.hunks.size()) return false;
    for (size_t h = 0; h < a.hunks.size(); ++h) {
        const DiffHunk &x = a.hunks[h], &y = b.hunks[h];
        if (x.oldStart != y.oldStart || x.oldCount != y.oldCount || x.newStart != y.newStart || x.newCount != y.newCount ||
            x.lines.size() != y.lines.size())
            return false;
        for (size_t i = 0; i < x.lines.size(); ++i)
            if (x.lines[i].op != y.lines[i].op || x.lines[i].text != y.lines[i].text) return false;
    }
    return true;
}

std::vector<std::string_view> Views(const std::vector<std::string>& lines)
{
    return std::vector<std::string_view>(lines.begin(), lines.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const int context = (data[0] & 0x0F) % 5;
    const size_t longEvery = data[0] >> 4;
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t split = input.find('\0');
    std::vector<std::string> oldText = fuzz::SplitLines(input.substr(0, split));
    std::vector<std::string> newText = fuzz::SplitLines(split == std::string::npos ? std::string() : input.substr(split + 1));
    if (oldText.size() > kMostLines) oldText.resize(kMostLines);
    if (newText.size() > kMostLines) newText.resize(kMostLines);
    for (std::vector<std::string>* text : {&oldText, &newText})
        for (std::string& line : *text)
            if (line.size() > kMostLineBytes) line.resize(kMostLineBytes);  // the 16-bit length form holds it
    const std::vector<std::string_view> oldLines = Views(oldText), newLines = Views(newText);

    const std::vector<std::pair<int, int>> pairs = MatchLines(oldLines, newLines);
    int lastOld = -1, lastNew = -1;
    for (const auto& pair : pairs) {
        FUZZ_CHECK(pair.first > lastOld && pair.second > lastNew);
        FUZZ_CHECK(static_cast<size_t>(pair.first) < oldLines.size() && static_cast<size_t>(pair.second) < newLines.size());
        FUZZ_CHECK(oldLines[pair.first] == newLines[pair.second]);
        lastOld = pair.first;
        lastNew = pair.second;
    }
    const size_t common = LongestCommonSubsequence(oldLines, newLines);
    FUZZ_CHECK(pairs.size() == common);

    // The near-shortest search cut after a few rounds, and past a small
    // budget after a few more, still keeps equal lines in order.
    std::vector<std::pair<int, int>> cut;
    auto equal = [&](int i, int j) { return oldLines[static_cast<size_t>(i)] == newLines[static_cast<size_t>(j)]; };
    const edit_script_detail::PairwiseRuns<decltype(equal)> runs(equal);
    const int n = static_cast<int>(oldLines.size()), m = static_cast<int>(newLines.size());
    edit_script_detail::Matcher<decltype(runs)> matcher(n, m, runs, cut, (size * 37) % 3000, 1 + static_cast<int>(size % 7));
    FUZZ_CHECK(matcher.Compare(0, n, 0, m));
    lastOld = lastNew = -1;
    for (const auto& pair : cut) {
        FUZZ_CHECK(pair.first > lastOld && pair.second > lastNew && pair.first < n && pair.second < m);
        FUZZ_CHECK(oldLines[pair.first] == newLines[pair.second]);
        lastOld = pair.first;
        lastNew = pair.second;
    }
    FUZZ_CHECK(cut.size() <= common);

    const LineDiff diff = DiffLines(oldLines, newLines, context);
    FUZZ_CHECK(Apply(oldLines, diff) == newLines);
    FUZZ_CHECK(static_cast<size_t>(diff.removed) == oldLines.size() - common);
    FUZZ_CHECK(static_cast<size_t>(diff.added) == newLines.size() - common);
    FUZZ_CHECK(diff.hunks.empty() == (oldLines == newLines));

    const std::string oldStored = StoredCapture(oldText, longEvery), newStored = StoredCapture(newText, longEvery / 2);
    std::vector<RecordView> oldRecords, newRecords;
    std::vector<uint32_t> oldMarks, newMarks;
    FUZZ_CHECK(IndexStoredCapture(reinterpret_cast<const uint8_t*>(oldStored.data()), oldStored.size(), oldRecords, oldMarks));
    FUZZ_CHECK(IndexStoredCapture(reinterpret_cast<const uint8_t*>(newStored.data()), newStored.size(), newRecords, newMarks));
    LineDiff inPlace;
    if (DiffStoredLines(oldRecords[0], newRecords[0], context, inPlace)) FUZZ_CHECK(SameHunks(inPlace, diff));

    // The file lines of the pieces hold the same bytes in the same order,
    // a line joined only of pieces the index marked as long enough to be cut.
    const FileLines file = JoinCutPieces(oldLines);
    std::string pieceBytes, lineBytes;
    for (const std::string_view piece : oldLines) pieceBytes += piece;
    for (const std::string_view line : file.lines) lineBytes += line;
    FUZZ_CHECK(pieceBytes == lineBytes && file.lines.size() <= oldLines.size());
    FUZZ_CHECK(file.lines.size() == oldLines.size() || oldRecords[0].mayHoldCutPieces);
    return 0;
}
