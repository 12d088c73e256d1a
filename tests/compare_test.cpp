// Comparing captures: the line edit script and its hunks, changed byte
// ranges, and the pairing and classification of records, as tables of
// small lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "cfgfile/byte_compare.h"
#include "cfgfile/cfg_file_archive.h"
#include "cfgfile/cfg_file_capture.h"
#include "cfgfile/cfg_file_compare.h"
#include "cfgfile/line_pieces.h"
#include "classlib/mapped_file.h"
#include "cfgfile/edit_script.h"
#include "cfgfile/record_stream.h"
#include "cfgfile/record_view.h"
#include "cfgfile/stored_line_diff.h"
#include "tests/support/record_builder.h"
#include "tests/support/test_support.h"

namespace {

using namespace std::string_literals;

// Cuts at each single blank, so "x y" gives "x" and "y", and two blanks in a row would give an
// empty line between them. A line of the tables therefore cannot itself hold a blank.
std::vector<std::string> Split(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != ' ') continue;
        lines.push_back(text.substr(start, i - start));
        start = i + 1;
    }
    // The last piece has no blank after it and is added only if it isn't empty. That makes "" a
    // text of no lines, not of one empty line, which the rows for empty files rely on, and a blank
    // at the very end adds nothing.
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

std::vector<std::string_view> Views(const std::vector<std::string>& lines)
{
    // The views own nothing: the strings in lines must outlive them. The callers pass Views(...)
    // as a temporary and read the diff's lines afterwards, so they keep the strings themselves in
    // named vectors or in the table rows.
    return std::vector<std::string_view>(lines.begin(), lines.end());
}

// The hunks as a unified diff prints them.
std::string Unified(const LineDiff& diff)
{
    std::string text;
    for (const DiffHunk& hunk : diff.hunks) {
        // Both counts are printed even where they are 1, and no file header precedes the hunks, so
        // equal texts give an empty string.
        text += "@@ -" + std::to_string(hunk.oldStart) + "," + std::to_string(hunk.oldCount) + " +" +
                std::to_string(hunk.newStart) + "," + std::to_string(hunk.newCount) + " @@\n";
        // The text is made a std::string first because a char cannot be added to a string_view;
        // the operation character then becomes the line's first column.
        for (const DiffLine& line : hunk.lines) text += line.op + std::string(line.text) + "\n";
    }
    return text;
}

TEST(LineDiffTest, HunksOfSmallTexts)
{
    const struct {
        const char* oldText;  // lines separated by blanks
        const char* newText;
        int context;
        const char* unified;
    } rows[] = {
        {"a b c", "a b c", 3, ""},
        {"", "", 3, ""},
        // One changed line with its context, cut at the ends of the text.
        {"1 2 3 4 5 6 7 8 9", "1 2 3 4 X 6 7 8 9", 3, "@@ -2,7 +2,7 @@\n 2\n 3\n 4\n-5\n+X\n 6\n 7\n 8\n"},
        {"1 2 3", "1 X 3", 3, "@@ -1,3 +1,3 @@\n 1\n-2\n+X\n 3\n"},
        // Without context an insertion starts at the line before it.
        {"1 2 3", "1 2 N 3", 0, "@@ -2,0 +3,1 @@\n+N\n"},
        {"1 2", "N 1 2", 0, "@@ -0,0 +1,1 @@\n+N\n"},
        {"1 2 3", "1 3", 0, "@@ -2,1 +1,0 @@\n-2\n"},
        // A file that appears or empties.
        {"", "a b", 3, "@@ -0,0 +1,2 @@\n+a\n+b\n"},
        {"a b", "", 3, "@@ -1,2 +0,0 @@\n-a\n-b\n"},
        // Changes with at most twice the context between them share a hunk...
        {"1 2 3 4 5 6", "X 2 3 Y 5 6", 1, "@@ -1,5 +1,5 @@\n-1\n+X\n 2\n 3\n-4\n+Y\n 5\n"},
        // ...and part with more.
        {"1 2 3 4 5 6 7", "X 2 3 4 Y 6 7", 1, "@@ -1,2 +1,2 @@\n-1\n+X\n 2\n@@ -4,3 +4,3 @@\n 4\n-5\n+Y\n 6\n"},
        // Removed lines come before the added ones of the same change.
        {"a b c", "x y z", 3, "@@ -1,3 +1,3 @@\n-a\n-b\n-c\n+x\n+y\n+z\n"},
        // Repeated lines: the shortest script keeps the most.
        {"a b a b a", "b a b a b", 0, "@@ -1,1 +0,0 @@\n-a\n@@ -5,0 +5,1 @@\n+b\n"},
    };
    for (const auto& row : rows) {
        const std::vector<std::string> oldLines = Split(row.oldText), newLines = Split(row.newText);
        // The temporary vectors of views are gone after this statement, while the strings in
        // oldLines and newLines live on for the checks below.
        const LineDiff diff = DiffLines(Views(oldLines), Views(newLines), row.context);
        EXPECT_EQ(Unified(diff), row.unified) << row.oldText << " -> " << row.newText;
        // The totals are counted again from the printed lines, so a change counted by the diff but
        // left out of its hunks, or shown in two of them, makes the comparison below fail.
        int added = 0, removed = 0;
        for (const DiffHunk& hunk : diff.hunks)
            for (const DiffLine& line : hunk.lines) {
                added += line.op == '+';
                removed += line.op == '-';
            }
        EXPECT_EQ(diff.added, added);
        EXPECT_EQ(diff.removed, removed);
    }
}

// The longest common subsequence by the quadratic table, for reference.
int LcsLength(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    // t[i][j] is the length for the first i lines of a and the first j of b. Row 0 and column 0
    // stay zero and stand for an empty text, which is why the table is one larger each way. Two
    // texts of 3,000 lines need about nine million entries.
    std::vector<std::vector<int>> t(a.size() + 1, std::vector<int>(b.size() + 1, 0));
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j)
            t[i][j] = a[i - 1] == b[j - 1] ? t[i - 1][j - 1] + 1 : std::max(t[i - 1][j], t[i][j - 1]);
    return t[a.size()][b.size()];
}

// Applying the hunks to the old text gives the new one.
std::vector<std::string> Patch(const std::vector<std::string>& oldLines, const LineDiff& diff)
{
    std::vector<std::string> out;
    // Index of the next old line that is neither copied nor used up by a hunk. It only grows, so
    // the hunks must come in the order of the old text.
    size_t at = 0;
    for (const DiffHunk& hunk : diff.hunks) {
        // With old lines in the hunk, oldStart is the 1-based number of the first, so its index is
        // one less. Without any, it names the line before the insertion and is already the count
        // of lines to copy: for "-2,0 +3,1" two old lines are copied and then the new one follows,
        // and "-0,0" copies none.
        const size_t first = static_cast<size_t>(hunk.oldCount > 0 ? hunk.oldStart - 1 : hunk.oldStart);
        while (at < first) out.push_back(oldLines[at++]);
        for (const DiffLine& line : hunk.lines) {
            // A context line passes both tests: it goes to the output and also uses up an old
            // line. A removed line only uses one up, and an added line only goes to the output.
            if (line.op != '-') out.emplace_back(line.text);
            if (line.op != '+') {
                // Without this check a hunk could name the wrong removed line and the patched text
                // would still come out right, since removed text never reaches the output.
                EXPECT_EQ(oldLines[at], line.text);
                ++at;
            }
        }
    }
    while (at < oldLines.size()) out.push_back(oldLines[at++]);
    return out;
}

TEST(LineDiffTest, ScriptIsShortestAndReproducesTheNewText)
{
    // A fixed seed, whose sequence the standard prescribes for mt19937, lets a failing round be
    // met again on the next run.
    std::mt19937 random(7);
    for (int round = 0; round < test::Scaled(300); ++round) {
        // Few distinct lines, so that many repeat and unique ones drop out.
        const int alphabet = 2 + static_cast<int>(random() % 6);
        // Builds up to 39 lines of one letter each from the first 2 to 7 letters. A count of 0 is
        // possible, so empty texts on one side or both are among the rounds.
        auto make = [&](size_t count) {
            std::vector<std::string> lines;
            for (size_t i = 0; i < count; ++i) lines.push_back(std::string(1, static_cast<char>('a' + random() % alphabet)));
            return lines;
        };
        const std::vector<std::string> oldLines = make(random() % 40), newLines = make(random() % 40);
        const std::vector<std::pair<int, int>> matches = MatchLines(Views(oldLines), Views(newLines));
        // A script keeps the matched lines and changes all others, so it is the shortest exactly
        // when the matches are as many as the longest common subsequence.
        ASSERT_EQ(static_cast<int>(matches.size()), LcsLength(oldLines, newLines));
        for (size_t i = 0; i < matches.size(); ++i) {
            ASSERT_EQ(oldLines[static_cast<size_t>(matches[i].first)], newLines[static_cast<size_t>(matches[i].second)]);
            if (i > 0) {
                // Both indexes must rise strictly: a repeated index would use one line twice, and
                // a falling one would make the matches cross, which no sequence of removals and
                // additions can express.
                ASSERT_TRUE(matches[i].first > matches[i - 1].first && matches[i].second > matches[i - 1].second);
            }
        }
        const int context = static_cast<int>(random() % 4);
        const LineDiff diff = DiffLines(Views(oldLines), Views(newLines), context);
        ASSERT_EQ(Patch(oldLines, diff), newLines) << "context " << context;
        // Each old line without a match is removed and each new line without one is added. With 10
        // old lines, 12 new ones and 7 matches that is 3 removed and 5 added.
        EXPECT_EQ(diff.removed, static_cast<int>(oldLines.size() - matches.size()));
        EXPECT_EQ(diff.added, static_cast<int>(newLines.size() - matches.size()));
    }
}

// Texts big enough for each stage of the search: the split search once the
// forward search's memory would outgrow the texts, the search over shared
// lines once the direct one runs past its budget, and beyond that the
// near-shortest search.
TEST(LineDiffTest, LargeEditsStayCorrect)
{
    std::mt19937 random(11);
    // Lines are decimal numbers below alphabet, so a small alphabet gives many equal lines and a
    // long search with no line that is unique to guide it.
    auto randomText = [&](size_t count, int alphabet) {
        std::vector<std::string> lines;
        for (size_t i = 0; i < count; ++i) lines.push_back(std::to_string(random() % alphabet));
        return lines;
    };
    auto numbered = [](const char* stem, int count) {
        std::vector<std::string> lines;
        for (int i = 0; i < count; ++i) lines.push_back(stem + std::to_string(i));
        return lines;
    };
    // Rewritten wholesale but for ten lines that stay, in order.
    std::vector<std::string> rewrittenOld = numbered("old ", 3000), rewrittenNew = numbered("new ", 3000);
    // Kept line i stands at index 300 * i of the old text and 300 * i + 7 of the new one, the last
    // at 2700 and 2707. The stems "old " and "new " share nothing else, so the longest common
    // subsequence is these ten lines.
    for (int i = 0; i < 10; ++i) rewrittenOld[static_cast<size_t>(i * 300)] = rewrittenNew[static_cast<size_t>(i * 300 + 7)] = "kept " + std::to_string(i);
    // Every line occurs in both texts, yet any two of them stand in opposite order, so only one
    // can be matched. Leaving out unshared lines doesn't make this pair smaller.
    std::vector<std::string> reversedNew = numbered("line ", 2500), reversedOld(reversedNew.rbegin(), reversedNew.rend());
    const struct {
        const char* comment;
        std::vector<std::string> oldLines, newLines;
        bool shortest;
    } rows[] = {
        {"split search", randomText(400, 3), randomText(400, 3), true},
        {"shared lines only", rewrittenOld, rewrittenNew, true},
        {"reordered wholesale", reversedOld, reversedNew, false},
    };
    for (const auto& row : rows) {
        const std::vector<std::pair<int, int>> matches = MatchLines(Views(row.oldLines), Views(row.newLines));
        // Where the search may settle for less than the shortest script, only the patched text
        // below is checked, as the number of matches is then free to differ.
        if (row.shortest) {
            EXPECT_EQ(static_cast<int>(matches.size()), LcsLength(row.oldLines, row.newLines)) << row.comment;
        }
        const LineDiff diff = DiffLines(Views(row.oldLines), Views(row.newLines), 3);
        EXPECT_EQ(Patch(row.oldLines, diff), row.newLines) << row.comment;
    }
}

// Texts whose shortest script costs more than the budgets allow: the
// search splits at the furthest point its paths reached, as GNU diff does,
// and stays near the shortest script instead of calling everything
// between the common lines changed. Each row's budget forces that path.
TEST(LineDiffTest, PastTheBudgetTheScriptStaysNearTheShortest)
{
    // The seed fixes the random texts, but how std::shuffle draws from the generator is left to
    // the library, so the shuffled row may hold another order with another standard library.
    std::mt19937 random(23);
    auto randomText = [&](size_t count, int alphabet) {
        std::vector<std::string> lines;
        for (size_t i = 0; i < count; ++i) lines.push_back(std::string(1, static_cast<char>('a' + random() % alphabet)));
        return lines;
    };
    std::vector<std::string> distinct;
    // Each line occurs once in distinct and once in shuffled, so this row has no repeats at all,
    // in contrast to the rows over two or four values.
    for (int i = 0; i < 1200; ++i) distinct.push_back("line " + std::to_string(i));
    std::vector<std::string> shuffled = distinct;
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    const struct {
        const char* comment;
        std::vector<std::string> a, b;
        uint64_t budget;
        double slack;  // changed lines allowed above the shortest script's, as a share of them
    } rows[] = {
        {"two values, budget for a few splits", randomText(3000, 2), randomText(3000, 2), 1200000, 0.02},
        {"four values, budget for a few splits", randomText(2000, 4), randomText(2000, 4), 1000000, 0.02},
        {"shuffled distinct lines, budget for a few splits", distinct, shuffled, 600000, 0.02},
        {"two values, no budget at all: cheap splits only", randomText(1500, 2), randomText(1500, 2), 0, 0.10},
    };
    for (const auto& row : rows) {
        const int n = static_cast<int>(row.a.size()), m = static_cast<int>(row.b.size());
        // The search sees the texts only through this comparison of an old index with a new one,
        // so it knows nothing of the lines but whether two of them are equal.
        auto equal = [&](int i, int j) { return row.a[static_cast<size_t>(i)] == row.b[static_cast<size_t>(j)]; };
        std::vector<std::pair<int, int>> exact;
        // Guards the row itself: if the exact search succeeded within this budget, the row would
        // no longer show what happens past it. When the search gets cheaper, the row's budget has
        // to come down or its text has to grow.
        ASSERT_FALSE(MatchSequences(n, m, equal, exact, row.budget)) << row.comment << ": the exact search fits";
        std::vector<std::pair<int, int>> matches;
        ASSERT_TRUE(MatchSequencesNearShortest(n, m, equal, matches, row.budget)) << row.comment;
        for (size_t i = 0; i < matches.size(); ++i) {
            ASSERT_TRUE(equal(matches[i].first, matches[i].second)) << row.comment;
            if (i > 0) {
                ASSERT_TRUE(matches[i].first > matches[i - 1].first && matches[i].second > matches[i - 1].second) << row.comment;
            }
        }
        // Each match saves one removal and one addition. Two texts of 4 lines with 3 in common
        // give 4 + 4 - 6 = 2 changed lines.
        const int shortest = n + m - 2 * LcsLength(row.a, row.b);
        const int found = n + m - 2 * static_cast<int>(matches.size());
        // The slack is a share of the shortest script: at 0.02, a shortest script of 1,000 changed
        // lines allows up to 1,020. The row without a budget is allowed 0.10.
        EXPECT_LE(found, shortest * (1 + row.slack)) << row.comment << ": " << found << " changed lines, the shortest " << shortest;
    }
}

// The near-shortest search with its cut forced by a small cost limit or a
// small budget, where it runs without the forward pass before it.
struct CutSearch {
    std::vector<std::pair<int, int>> matches;
    bool ended = false;
};
CutSearch SearchWithCut(const std::vector<std::string>& a, const std::vector<std::string>& b, uint64_t budget,
                        int costLimit)
{
    auto equal = [&](int i, int j) { return a[static_cast<size_t>(i)] == b[static_cast<size_t>(j)]; };
    const edit_script_detail::PairwiseRuns<decltype(equal)> runs(equal);
    CutSearch search;
    const int n = static_cast<int>(a.size()), m = static_cast<int>(b.size());
    edit_script_detail::Matcher<decltype(runs)> matcher(n, m, runs, search.matches, budget, costLimit);
    search.ended = matcher.Compare(0, n, 0, m);
    return search;
}

// Every pair equal, both sides strictly rising.
::testing::AssertionResult IsCommonSubsequence(const std::vector<std::pair<int, int>>& matches,
                                               const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    for (size_t i = 0; i < matches.size(); ++i) {
        const auto [x, y] = matches[i];
        if (x < 0 || y < 0 || static_cast<size_t>(x) >= a.size() || static_cast<size_t>(y) >= b.size())
            return ::testing::AssertionFailure() << "pair " << i << " (" << x << ", " << y << ") off the texts";
        if (a[static_cast<size_t>(x)] != b[static_cast<size_t>(y)])
            return ::testing::AssertionFailure() << "pair " << i << " (" << x << ", " << y << ") unequal";
        if (i > 0 && (x <= matches[i - 1].first || y <= matches[i - 1].second))
            return ::testing::AssertionFailure() << "pair " << i << " (" << x << ", " << y << ") out of order";
    }
    return ::testing::AssertionSuccess();
}

// A cut split's covered half needs at most the rounds the cut took, so it
// is searched exactly even once the budget has run out and the other
// parts are cut after a few rounds. The fixture: a changed head (over 128
// edits, more than two cheap cuts' rounds) before tails with nothing in
// common, so that the forward path covers the head within the rounds the
// budget allows, and the covered half's shortest script is the head's.
TEST(LineDiffTest, TheHalfACutCoveredIsSearchedExactly)
{
    std::mt19937 random(41);
    auto randomText = [&](size_t count) {
        std::vector<std::string> lines;
        for (size_t i = 0; i < count; ++i) lines.push_back(random() % 2 ? "a" : "b");
        return lines;
    };
    for (int round = 0; round < 8; ++round) {
        const std::vector<std::string> headA = randomText(400), headB = randomText(400);
        std::vector<std::string> a = headA, b = headB;
        a.insert(a.end(), 600, "c");
        b.insert(b.end(), 600, "d");
        const int headEdits = 800 - 2 * LcsLength(headA, headB);
        ASSERT_GT(headEdits, 128) << "round " << round << ": a cheap cut would find the head's script too";
        // The budget lasts some 300 rounds; the limit alone would cut later.
        const CutSearch search = SearchWithCut(a, b, 100000, 1000);
        ASSERT_TRUE(search.ended);
        EXPECT_TRUE(IsCommonSubsequence(search.matches, a, b)) << "round " << round;
        EXPECT_EQ(static_cast<int>(search.matches.size()), LcsLength(headA, headB)) << "round " << round;
    }
}

// Cut after very few rounds or with no budget at all, the search still
// ends with a common subsequence; with the cut never reached it is a
// longest one.
TEST(LineDiffTest, CutSplitsKeepACommonSubsequence)
{
    std::mt19937 random(43);
    auto randomText = [&](size_t count, int alphabet) {
        std::vector<std::string> lines;
        for (size_t i = 0; i < count; ++i) lines.push_back(std::string(1, static_cast<char>('a' + random() % alphabet)));
        return lines;
    };
    const struct {
        uint64_t budget;
        int costLimit;
        bool shortest;
    } rows[] = {
        {UINT64_MAX, 1, false},  {UINT64_MAX, 2, false}, {UINT64_MAX, 3, false}, {UINT64_MAX, 8, false},
        {0, 200, false},         {0, 1, false},          {5000, 100, false},     {UINT64_MAX, 1000, true},
    };
    for (int round = 0; round < test::Scaled(40); ++round) {
        const int alphabet = 2 + round % 5;
        const std::vector<std::string> a = randomText(random() % 300, alphabet), b = randomText(random() % 300, alphabet);
        for (const auto& row : rows) {
            const CutSearch search = SearchWithCut(a, b, row.budget, row.costLimit);
            const std::string label = "round " + std::to_string(round) + ", budget " + std::to_string(row.budget) +
                                      ", limit " + std::to_string(row.costLimit);
            ASSERT_TRUE(search.ended) << label;
            ASSERT_TRUE(IsCommonSubsequence(search.matches, a, b)) << label;
            if (row.shortest) {
                EXPECT_EQ(static_cast<int>(search.matches.size()), LcsLength(a, b)) << label;
            }
        }
    }
}

// The common first and last bytes, by each way of finding them, at every
// length and place of the first difference around the 4-, 8- and 16-byte
// steps, from starts off any alignment.
TEST(CompareBytesTest, CommonEndsByEveryWayAtEveryBoundary)
{
    // Asked first because the SSE2 functions are called directly below, past whatever choice
    // CommonPrefixLength and CommonSuffixLength make for themselves.
    EXPECT_TRUE(byte_compare_detail::CanUseSse2()) << "an x86-64 machine under Wine has it";
    std::vector<uint8_t> a(300);
    // 7 is odd, so the values repeat only after 256 bytes. Within a tested block no two bytes are
    // equal, and a comparison that is off by some bytes cannot match by chance.
    for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<uint8_t>(i * 7 + 1);
    for (size_t start = 0; start < 3; ++start) {
        for (size_t count = 0; count <= 150; ++count) {
            // The value differs == count stands for two equal blocks, so each length is also
            // tested with no difference in it. The largest start and length together need 152 of
            // the 300 bytes.
            for (size_t differs = 0; differs <= count; ++differs) {
                const uint8_t* x = a.data() + start;
                // The other block at another alignment.
                std::vector<uint8_t> room(count + 4);
                // The offset is 1, 2 or 3 for the starts 0, 1 and 2, so the two blocks are out of
                // step with each other by a byte. The four spare bytes hold that offset and also
                // keep the vector from being empty when count is 0.
                uint8_t* y = room.data() + (start + 1) % 4;
                std::copy(x, x + count, y);
                // Flipping a bit always changes the byte, whatever it was, so exactly one place
                // differs.
                if (differs < count) y[differs] ^= 0x80;
                const size_t prefix = differs;  // the first difference, or count
                EXPECT_EQ(byte_compare_detail::CommonPrefixLengthWords(x, y, count), prefix);
                EXPECT_EQ(byte_compare_detail::CommonPrefixLengthSse2(x, y, count), prefix);
                EXPECT_EQ(CommonPrefixLength(x, y, count), prefix);
                // Counted from the end: with count 10 and the difference at index 3, the 3 bytes
                // before it are the prefix and the 6 after it the suffix. The suffix functions are
                // given the ends of the blocks, not their starts.
                const size_t suffix = differs < count ? count - 1 - differs : count;
                EXPECT_EQ(byte_compare_detail::CommonSuffixLengthWords(x + count, y + count, count), suffix);
                EXPECT_EQ(byte_compare_detail::CommonSuffixLengthSse2(x + count, y + count, count), suffix);
                EXPECT_EQ(CommonSuffixLength(x + count, y + count, count), suffix);
                // The expectations above let the loop go on, and there are more than 34,000
                // combinations. Stopping at the first bad one keeps the report short, and the
                // message tells which it was.
                if (testing::Test::HasFailure()) FAIL() << "start " << start << " count " << count << " differs " << differs;
            }
        }
    }
}

TEST(CompareBytesTest, RangesMergeWhenCloserThanSixteenBytes)
{
    // Writes each range as offset:old length/new length with a blank after it, which is why the
    // expected texts end in a blank too.
    auto ranges = [](const std::string& a, const std::string& b) {
        std::string text;
        for (const ByteRange& r : CompareBytes(reinterpret_cast<const uint8_t*>(a.data()), static_cast<uint32_t>(a.size()),
                                               reinterpret_cast<const uint8_t*>(b.data()), static_cast<uint32_t>(b.size())))
            text += std::to_string(r.offset) + ":" + std::to_string(r.oldLength) + "/" + std::to_string(r.newLength) + " ";
        return text;
    };
    const std::string base(200, 'x');
    // Starts from 200 bytes of 'x', cut or padded to size, and puts 'y' at the given positions.
    // The resize comes first, so a position may lie past 200 but must be below size.
    auto with = [&](std::vector<size_t> positions, size_t size = 200) {
        std::string s = base;
        s.resize(size, 'x');
        for (size_t p : positions) s[p] = 'y';
        return s;
    };
    // The bytes past the shorter end join an earlier change by the same rule as any other change.
    // With a change at 190 only the 9 bytes 191 to 199 are equal before the tail, giving the
    // single range 190:10/20; with one at 180 there are 19, so the tail is a range of its own.
    const struct {
        std::string oldBytes, newBytes, ranges;
    } rows[] = {
        {base, base, ""},
        {"", "", ""},
        {base, with({0}), "0:1/1 "},
        {base, with({199}), "199:1/1 "},
        {base, with({100, 101, 102}), "100:3/3 "},
        // 15 equal bytes between two changes: one range; 16: two.
        {base, with({10, 26}), "10:17/17 "},
        {base, with({10, 27}), "10:1/1 27:1/1 "},
        // Past the shorter end everything differs.
        {base, with({}, 210), "200:0/10 "},
        {base, with({}, 150), "150:50/0 "},
        {base, with({190}, 210), "190:10/20 "},
        {base, with({180}, 210), "180:1/1 200:0/10 "},
        {"", "abc", "0:0/3 "},
        // Far apart changes in a longer block, one of them at the very end.
        {std::string(5000, 'x'), with({}, 5000).replace(64, 1, "y").replace(4999, 1, "y"), "64:1/1 4999:1/1 "},
    };
    for (const auto& row : rows) EXPECT_EQ(ranges(row.oldBytes, row.newBytes), row.ranges);
}

// Records for the capture tables.
struct RecordRow {
    const char* folder;
    const char* name;
    // In the tables 0 is an error or not-found record, 1 text, 2 binary and 3 Unicode, as the
    // shape names in the expected summaries show.
    int32_t kind;
    std::string body;  // lines separated by blanks, or the bytes
    int32_t mtime;
};

CCfgFileData* MakeRecord(const RecordRow& row)
{
    CCfgFileData* record = test::NewRecord(row.kind, test::Ansi(row.folder), test::Ansi(row.name));
    const std::string& body = row.body;
    if (row.kind == kCfgFileText || row.kind == kCfgFileError) {
        for (const std::string& line : Split(body)) test::WithLines(record, {test::Ansi(line.c_str())});
    } else {
        test::WithBytes(record, body);
        record->m_Status.m_size = static_cast<LONG>(body.size());
    }
    record->m_Status.m_mtime = CTime(row.mtime);
    record->m_Status.m_ctime = CTime(900000000);
    return record;
}

void Fill(CCfgFileList& list, const std::vector<RecordRow>& rows)
{
    // The rows keep their order in the list, and the expected summaries depend on it: pairing of
    // equal names and the order of the output both follow the captures.
    for (const RecordRow& row : rows) list.AddTail(MakeRecord(row));
}

// One line per shown record: change, folder\name, and what changed.
std::string Summary(const CaptureDiff& diff)
{
    std::string text = "unchanged " + std::to_string(diff.unchanged) + "\n";
    for (const RecordDiff& record : diff.records) {
        const char* change = record.change == RecordChange::kAdded ? "added" : record.change == RecordChange::kRemoved ? "removed" : "changed";
        text += std::string(change) + " " + test::Utf8FromAnsi(std::string(record.Record().m_strFolder.c_str()) + "\\" +
                                                               record.Record().m_strName.c_str());
        if (record.oldShape != record.newShape)
            text += std::string(" kind ") + ShapeName(record.oldShape) + ">" + ShapeName(record.newShape);
        if (record.renamed) text += " renamed";
        for (const StatusChange& status : record.status) text += std::string(" ") + StatusFieldName(status.field);
        if (record.lineEndsDiffer) text += " line-ends";
        if (!record.lines.hunks.empty())
            text += " +" + std::to_string(record.lines.added) + "-" + std::to_string(record.lines.removed);
        for (const ByteRange& range : record.ranges)
            text += " @" + std::to_string(range.offset) + ":" + std::to_string(range.oldLength) + "/" + std::to_string(range.newLength);
        text += "\n";
    }
    return text;
}

// The two times are 3,600 seconds apart. Giving one side T2 makes the modification time differ and
// leaves all else alone.
constexpr int32_t T1 = 1000000000, T2 = 1000003600;

TEST(CompareCapturesTest, PairsClassifiesAndOrders)
{
    const struct {
        const char* comment;
        std::vector<RecordRow> oldRows, newRows;
        const char* summary;
    } rows[] = {
        {"equal captures", {{"C:\\W", "a.ini", 1, "x y", T1}, {"C:\\W", "b.bin", 2, "abc", T1}},
         {{"C:\\W", "a.ini", 1, "x y", T1}, {"C:\\W", "b.bin", 2, "abc", T1}}, "unchanged 2\n"},
        {"names and folders pair without case, and a rename in letter case is said",
         {{"C:\\WINDOWS", "WIN.INI", 1, "x", T1}}, {{"c:\\windows", "win.ini", 1, "x", T1}},
         "unchanged 0\nchanged c:\\windows\\win.ini renamed\n"},
        {"a double-byte name is upper-cased whole: its trail byte is no letter",
         {{"C:\\W", "ヂ.ini", 1, "x", T1}}, {{"C:\\W", "ア.ini", 1, "x", T1}},
         "unchanged 0\nadded C:\\W\\ア.ini +1-0\nremoved C:\\W\\ヂ.ini +0-1\n"},
        {"full-width letters pair without case too",
         {{"C:\\ｄａｔａ", "a.ini", 1, "x", T1}}, {{"C:\\ＤＡＴＡ", "A.INI", 1, "x", T1}},
         "unchanged 0\nchanged C:\\ＤＡＴＡ\\A.INI renamed\n"},
        {"the new order, then what only the old capture holds",
         {{"C:\\W", "gone.ini", 1, "x", T1}, {"C:\\W", "b.ini", 1, "x", T1}, {"C:\\W", "a.ini", 1, "x", T1}},
         {{"C:\\W", "a.ini", 1, "y", T1}, {"C:\\W", "new.ini", 1, "n", T1}, {"C:\\W", "b.ini", 1, "y", T1}},
         "unchanged 0\nchanged C:\\W\\a.ini +1-1\nadded C:\\W\\new.ini +1-0\nchanged C:\\W\\b.ini +1-1\nremoved C:\\W\\gone.ini +0-1\n"},
        {"a folder written another way is the same folder (a stored capture of another registration)",
         {{"C:\\windows\\..\\windows", "win.ini", 1, "x", T1}, {"C:\\app\\", "x.ini", 1, "x", T1},
          {"C:/app/sub/.", "y.ini", 1, "x", T1}},
         {{"C:\\windows", "win.ini", 1, "x", T1}, {"C:\\app", "x.ini", 1, "x", T1}, {"C:\\app\\sub", "y.ini", 1, "x", T1}},
         "unchanged 3\n"},
        {"the same file in another folder is another file",
         {{"C:\\A", "x.ini", 1, "x", T1}}, {{"C:\\B", "x.ini", 1, "x", T1}},
         "unchanged 0\nadded C:\\B\\x.ini +1-0\nremoved C:\\A\\x.ini +0-1\n"},
        {"two registrations of one file pair in order",
         {{"C:\\W", "d.ini", 1, "one", T1}, {"C:\\W", "d.ini", 1, "two", T1}},
         {{"C:\\W", "d.ini", 1, "one", T1}, {"C:\\W", "d.ini", 1, "two", T1}, {"C:\\W", "d.ini", 1, "three", T1}},
         "unchanged 2\nadded C:\\W\\d.ini +1-0\n"},
        {"records spelt alike in the same places pair there; those after them still pair by name",
         {{"C:\\W", "a.ini", 1, "x", T1}, {"C:\\W", "b.ini", 1, "x", T1}, {"C:\\W", "C.INI", 1, "x", T1},
          {"C:\\W", "d.ini", 1, "x", T1}},
         {{"C:\\W", "a.ini", 1, "x", T1}, {"C:\\W", "b.ini", 1, "x", T1}, {"C:\\W", "d.ini", 1, "x", T1},
          {"C:\\W", "c.ini", 1, "y", T1}},
         "unchanged 3\nchanged C:\\W\\c.ini renamed +1-1\n"},
        {"a registration paired in place leaves its second one to pair by name after the records between",
         {{"C:\\W", "d.ini", 1, "one", T1}, {"C:\\W", "D.INI", 1, "two", T1}},
         {{"C:\\W", "d.ini", 1, "one", T1}, {"C:\\W", "e.ini", 1, "e", T1}, {"C:\\W", "d.ini", 1, "two", T1}},
         "unchanged 1\nadded C:\\W\\e.ini +1-0\nchanged C:\\W\\d.ini renamed\n"},
        {"one record more at the end of the new capture, the rest in place",
         {{"C:\\W", "a.ini", 1, "x", T1}}, {{"C:\\W", "a.ini", 1, "x", T1}, {"C:\\W", "A.INI", 1, "x", T1}},
         "unchanged 1\nadded C:\\W\\A.INI +1-0\n"},
        {"status alone", {{"C:\\W", "a.ini", 1, "x", T1}}, {{"C:\\W", "a.ini", 1, "x", T2}}, "unchanged 0\nchanged C:\\W\\a.ini mtime\n"},
        {"a file that vanished: the not-found line of a fresh capture",
         {{"C:\\W", "a.ini", 1, "x", T1}}, {{"C:\\W", "a.ini", 0, "ファイルが存在しません", 0}},
         "unchanged 0\nchanged C:\\W\\a.ini kind text>not found size attribute mtime ctime +0-1\n"},
        {"a file that appeared: its lines are one added hunk, its bytes one range",
         {{"C:\\W", "a.ini", 0, "ファイルが存在しません", 0}, {"C:\\W", "b.bin", 0, "read error", 0},
          {"C:\\W", "u.txt", 0, "", 0}},
         {{"C:\\W", "a.ini", 1, "x y", T1}, {"C:\\W", "b.bin", 2, "abc", T1}, {"C:\\W", "u.txt", 3, "p\r\nq", T1}},
         "unchanged 0\nchanged C:\\W\\a.ini kind not found>text size attribute mtime ctime +2-0\n"
         "changed C:\\W\\b.bin kind error>binary size attribute mtime ctime @0:0/3\n"
         "changed C:\\W\\u.txt kind error>unicode size attribute mtime ctime +2-0\n"},
        {"a file that became unreadable: its lines are one removed hunk",
         {{"C:\\W", "a.ini", 1, "x y", T1}}, {{"C:\\W", "a.ini", 0, "read error", 0}},
         "unchanged 0\nchanged C:\\W\\a.ini kind text>error size attribute mtime ctime +0-2\n"},
        {"an error record of a stored capture keeps no reason: equal to either error",
         {{"C:\\W", "a.ini", 0, "", 0}}, {{"C:\\W", "a.ini", 0, "ファイルが存在しません", 0}}, "unchanged 1\n"},
        {"a file that became unreadable", {{"C:\\W", "a.ini", 0, "ファイルが存在しません", 0}}, {{"C:\\W", "a.ini", 0, "read error", 0}},
         "unchanged 0\nchanged C:\\W\\a.ini kind not found>error\n"},
        {"binary bytes, size with them", {{"C:\\W", "b.bin", 2, "abcdef", T1}}, {{"C:\\W", "b.bin", 2, "abXdefgh", T1}},
         "unchanged 0\nchanged C:\\W\\b.bin size @2:4/6\n"},
        {"binary records added and removed", {{"C:\\W", "old.bin", 2, "ab", T1}}, {{"C:\\W", "new.bin", 2, "xyz", T1}},
         "unchanged 0\nadded C:\\W\\new.bin @0:0/3\nremoved C:\\W\\old.bin @0:2/0\n"},
        {"Unicode records compare decoded lines, whatever ends them",
         {{"C:\\W", "u.txt", 3, "a\r\nb\r\nc\r\n", T1}}, {{"C:\\W", "u.txt", 3, "a\nb\rX", T1}},
         "unchanged 0\nchanged C:\\W\\u.txt size +1-1\n"},
        {"UTF-16 little-endian decodes", {{"C:\\W", "u.txt", 3, "\xFF\xFE" "a\0\r\0\n\0"s, T1}},
         {{"C:\\W", "u.txt", 3, "\xFF\xFE" "b\0\r\0\n\0"s, T1}}, "unchanged 0\nchanged C:\\W\\u.txt +1-1\n"},
        {"UTF-8 with its byte-order mark decodes", {{"C:\\W", "u.txt", 3, "\xEF\xBB\xBF" "abc", T1}},
         {{"C:\\W", "u.txt", 3, "\xEF\xBB\xBF" "abd", T1}}, "unchanged 0\nchanged C:\\W\\u.txt +1-1\n"},
        {"a change after the text's NUL hides from the lines: its bytes tell it",
         {{"C:\\W", "u.txt", 3, "\xFF\xFE" "a\0\0\0b\0"s, T1}}, {{"C:\\W", "u.txt", 3, "\xFF\xFE" "a\0\0\0c\0"s, T1}},
         "unchanged 0\nchanged C:\\W\\u.txt @6:1/1\n"},
        {"text that became binary: the lines with CR-LF ends against the bytes",
         {{"C:\\W", "a.ini", 1, "x", T1}}, {{"C:\\W", "a.ini", 2, "x", T1}},
         "unchanged 0\nchanged C:\\W\\a.ini kind text>binary size @1:2/0\n"},
        {"a file registered again as binary whose content changed shows the change",
         {{"C:\\W", "a.ini", 1, "k=1 m=2", T1}}, {{"C:\\W", "a.ini", 2, "k=1\r\nm=3\r\n", T1}},
         "unchanged 0\nchanged C:\\W\\a.ini kind text>binary size @7:1/1\n"},
        {"and the other way, with the same content: no range",
         {{"C:\\W", "a.ini", 2, "k=1\r\nm=2\r\n", T1}}, {{"C:\\W", "a.ini", 1, "k=1 m=2", T1}},
         "unchanged 0\nchanged C:\\W\\a.ini kind binary>text size\n"},
        {"empty captures", {}, {}, "unchanged 0\n"},
    };
    for (const auto& row : rows) {
        CCfgFileList oldList, newList;
        Fill(oldList, row.oldRows);
        Fill(newList, row.newRows);
        EXPECT_EQ(Summary(CompareCaptures(oldList, newList)), test::Utf8FromAnsi(test::Ansi(row.summary))) << row.comment;
    }
}

std::string Utf16(const std::wstring& text, bool bigEndian)
{
    // The byte-order mark comes first, FE FF for big-endian and FF FE for little-endian, and tells
    // the decoder how to read the pairs that follow.
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const wchar_t unit : text) {
        // A wchar_t is 16 bits on Windows, so a character beyond the first 65,536 arrives here as
        // two surrogates. U+1F600 is D83D DE00, in little-endian bytes 3D D8 00 DE.
        const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

std::string Utf8(std::wstring_view wide)
{
    // Three bytes for each UTF-16 unit are enough: a single unit takes at most three in UTF-8, and
    // a surrogate pair takes four for its two units.
    std::string text(wide.size() * 3, '\0');
    // The call returns the number of bytes written and the string is cut to it. For an empty text
    // it returns 0, which leaves an empty string.
    text.resize(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &text[0],
                                                        static_cast<int>(text.size()), nullptr, nullptr)));
    return text;
}

// The hunks of one record's diff, its lines in UTF-8 whatever they were
// compared as.
std::string UnifiedUtf8(const RecordDiff& record)
{
    std::string text;
    for (const DiffHunk& hunk : record.lines.hunks) {
        text += "@@ -" + std::to_string(hunk.oldStart) + "," + std::to_string(hunk.oldCount) + " +" +
                std::to_string(hunk.newStart) + "," + std::to_string(hunk.newCount) + " @@\n";
        // How a line's text has to be read depends on its record: UTF-16 lines go through
        // WideLineText, others are bytes of the code page. Reading one as the other would garble
        // the output, so the choice is made from lineEncoding and not from the record's kind.
        for (const DiffLine& line : hunk.lines)
            text += line.op + (record.lineEncoding == LineEncoding::kUtf16 ? Utf8(WideLineText(line))
                                                                            : test::Utf8FromAnsi(std::string(line.text))) + "\n";
    }
    return text;
}

// A Unicode record's lines are compared as UTF-16: characters that the code
// page lacks (é and è are both "?" in code page 932) still differ.
TEST(CompareCapturesTest, UnicodeLinesCompareAsUtf16)
{
    const std::wstring cafe1 = L"[menu]\r\ncafé=1\r\ntea=2\r\n", cafe2 = L"[menu]\r\ncafè=1\r\ntea=2\r\n";
    const char* const changed = "@@ -1,3 +1,3 @@\n [menu]\n-café=1\n+cafè=1\n tea=2\n";
    // In the row with a text record on one side, the old lines "[menu]" and "ア=1" must match their
    // UTF-16 counterparts, so both are context and only the third line is added.
    const struct {
        const char* comment;
        RecordRow oldRow, newRow;
        const char* unified;
    } rows[] = {
        {"little-endian", {"C:\\W", "u.ini", 3, Utf16(cafe1, false), T1}, {"C:\\W", "u.ini", 3, Utf16(cafe2, false), T1}, changed},
        {"big-endian", {"C:\\W", "u.ini", 3, Utf16(cafe1, true), T1}, {"C:\\W", "u.ini", 3, Utf16(cafe2, true), T1}, changed},
        {"UTF-8 with its mark", {"C:\\W", "u.ini", 3, "\xEF\xBB\xBF" + Utf8(cafe1), T1},
         {"C:\\W", "u.ini", 3, "\xEF\xBB\xBF" + Utf8(cafe2), T1}, changed},
        {"beyond the Basic Multilingual Plane", {"C:\\W", "u.ini", 3, Utf16(L"\U0001F600\r\n", false), T1},
         {"C:\\W", "u.ini", 3, Utf16(L"\U0001F601\r\n", false), T1}, "@@ -1,1 +1,1 @@\n-\U0001F600\n+\U0001F601\n"},
        {"a text record that became Unicode: its lines widened from the code page",
         {"C:\\W", "u.ini", 1, "[menu] ア=1", T1}, {"C:\\W", "u.ini", 3, Utf16(L"[menu]\r\nア=1\r\ncafé=2\r\n", false), T1},
         "@@ -1,2 +1,3 @@\n [menu]\n ア=1\n+café=2\n"},
        {"equal Unicode texts", {"C:\\W", "u.ini", 3, Utf16(cafe1, false), T1}, {"C:\\W", "u.ini", 3, Utf16(cafe1, false), T1}, ""},
    };
    for (const auto& row : rows) {
        CCfgFileList oldList, newList;
        Fill(oldList, {row.oldRow});
        Fill(newList, {row.newRow});
        const CaptureDiff diff = CompareCaptures(oldList, newList);
        // An unchanged record isn't listed in the diff, so the row of equal texts has no record to
        // look at and compares as an empty string.
        const std::string unified = diff.records.empty() ? "" : UnifiedUtf8(diff.records[0]);
        EXPECT_EQ(unified, row.unified) << row.comment;
        if (!diff.records.empty()) {
            EXPECT_EQ(diff.records[0].lineEncoding, LineEncoding::kUtf16) << row.comment;
        }
    }

    // Added and removed Unicode records show every character too.
    CCfgFileList none, one;
    Fill(one, {{"C:\\W", "u.ini", 3, Utf16(L"café\r\n", false), T1}});
    // The same list serves as the new side and then as the old one, so both directions are checked
    // with one record.
    const CaptureDiff added = CompareCaptures(none, one), removed = CompareCaptures(one, none);
    ASSERT_EQ(added.records.size(), 1u);
    ASSERT_EQ(removed.records.size(), 1u);
    EXPECT_EQ(UnifiedUtf8(added.records[0]), "@@ -0,0 +1,1 @@\n+café\n");
    EXPECT_EQ(UnifiedUtf8(removed.records[0]), "@@ -1,1 +0,0 @@\n-café\n");
    // A copy of the diff views the same lines.
    const RecordDiff copy = added.records[0];
    // The diff it was copied from is still alive here. This shows that the copy's lines can be
    // read, not that the copy may outlive that diff.
    EXPECT_EQ(UnifiedUtf8(copy), "@@ -0,0 +1,1 @@\n+café\n");
}

TEST(CompareCapturesTest, StatusFieldsCarryOldAndNewValues)
{
    CCfgFileList oldList, newList;
    Fill(oldList, {{"C:\\W", "a.ini", 1, "x", T1}});
    Fill(newList, {{"C:\\W", "a.ini", 1, "x", T2}});
    POSITION position = newList.GetHeadPosition();
    // GetNext returns the record at the position and moves the position on. The reference leads
    // into newList itself, so the fields set below are what the comparison sees; they have to be
    // set before it runs.
    CCfgFileData& changed = *CCfgFileList::GetNext(position);
    changed.m_Status.m_size = 12;
    // Read-only is 0x01 and archive 0x20, together the 0x21 expected below.
    changed.m_Status.m_attribute = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE;
    changed.m_Status.m_ctime = CTime(900000001);
    changed.m_Status.m_atime = CTime(5);  // reading a file moves it: never a change

    const CaptureDiff diff = CompareCaptures(oldList, newList);
    ASSERT_EQ(diff.records.size(), 1u);
    const std::vector<StatusChange>& status = diff.records[0].status;
    // Four changes for five altered fields: the access time is the one left out. The count has to
    // be right before the loop, which indexes the four expected entries by the size of status.
    ASSERT_EQ(status.size(), 4u);
    // The fields are expected in this fixed order, whatever order the test set them in. The old
    // size and attribute are 0 because MakeRecord sets neither for a text record.
    const struct {
        StatusField field;
        int64_t oldValue, newValue;
    } expected[] = {{StatusField::kSize, 0, 12}, {StatusField::kAttribute, 0, 0x21}, {StatusField::kModified, T1, T2},
                    {StatusField::kCreated, 900000000, 900000001}};
    for (size_t i = 0; i < status.size(); ++i) {
        EXPECT_EQ(status[i].field, expected[i].field);
        EXPECT_EQ(status[i].oldValue, expected[i].oldValue);
        EXPECT_EQ(status[i].newValue, expected[i].newValue);
    }
}

// Everything a diff says, as text: what the output of each form is made of.
std::string Everything(const CaptureDiff& diff)
{
    std::string text = Summary(diff);
    for (const RecordDiff& record : diff.records) {
        text += std::string(record.Record().m_strName.c_str()) + (record.oldRecord ? " old" : "") + (record.newRecord ? " new" : "") + "\n";
        for (const StatusChange& status : record.status)
            text += "  " + std::to_string(status.oldValue) + ">" + std::to_string(status.newValue) + "\n";
        text += Unified(record.lines);
        for (const ByteRange& range : record.ranges) {
            // A text side beside a binary one is compared as its lines' bytes.
            const auto bytes = [&](bool oldSide, uint32_t length) {
                return std::string(ComparedBytes(record, oldSide).substr(range.offset, length));
            };
            text += "  [" + bytes(true, range.oldLength) + "|" + bytes(false, range.newLength) + "]\n";
        }
    }
    return text;
}

// A random capture, and a changed copy of it: lines over a few values (so
// that lines repeat, as in real files), some of them longer than the short
// length form holds; binary and Unicode bytes; error records; names that
// repeat or differ in case only; records added, removed, of another kind,
// with another status.
void RandomCaptures(std::mt19937& random, CCfgFileList& oldList, CCfgFileList& newList)
{
    // Gives a number from 0 to n - 1. n must not be 0, so callers that pass a size check first
    // that there is something to choose from.
    const auto below = [&random](uint32_t n) { return static_cast<uint32_t>(random() % n); };
    const auto line = [&]() {
        // One line in twenty has 255 to 554 characters. From 255 on a length no longer fits the
        // one-byte form, so these lines take the longer one when the capture is stored.
        if (below(20) == 0) return std::string(255 + below(300), static_cast<char>('a' + below(3)));
        return std::string(1 + below(3), static_cast<char>('a' + below(4)));
    };
    const auto lines = [&](uint32_t count) {
        std::string body;
        // The blank goes before each line but the first, and no generated line is empty or holds a
        // blank, so Split gives back exactly count lines.
        for (uint32_t i = 0; i < count; ++i) body += (i ? " " : "") + line();
        return body;
    };
    const auto bytes = [&](uint32_t count) {
        std::string body(count, '\0');
        // Only the values 0 to 3, so that equal stretches between two records are common and zero
        // bytes occur in the middle of a body.
        for (char& c : body) c = static_cast<char>(below(4));
        return body;
    };
    const int records = 1 + static_cast<int>(below(8));
    for (int r = 0; r < records; ++r) {
        const int32_t kind = static_cast<int32_t>(below(4));
        static const char* const kNames[] = {"a.ini", "b.ini", "c.ini", "d.ini", "e.ini"};
        // Five names for up to eight records make repeated names likely, so the pairing of
        // duplicates in order is exercised as well.
        const char* name = kNames[below(5)];
        const uint32_t size = below(4) == 0 ? 0 : below(400);
        RecordRow row{"C:\\W", name, kind, kind == kCfgFileText ? lines(size) : kind == kCfgFileError ? "" : bytes(size), T1};
        // Half of the Unicode bodies get the little-endian mark and the other half stay bare, so
        // both ways of decoding come up. The random bytes after the mark may also be odd in
        // number.
        if (kind == kCfgFileUnicode && below(2) == 0) row.body = "\xFF\xFE" + row.body;
        // Left out of the old list, the record counts as added. The next line does the same for
        // the new list, and a record may be left out of both and appear nowhere.
        if (below(10) != 0) oldList.AddTail(MakeRecord(row));
        if (below(10) == 0) continue;  // removed
        switch (below(7)) {
        case 6:
            // Rewritten wholesale: the edit script's split search, past
            // its direct search.
            if (row.kind == kCfgFileText) row.body = lines(size);
            break;
        case 0: row.mtime = T2; break;
        // Only the kind is drawn anew, possibly the same one; the body stays. MakeRecord then
        // reads the same characters as lines or as bytes, whichever the new kind calls for.
        case 1: row.kind = static_cast<int32_t>(below(4)); break;
        // Only a.ini changes its case. For the four other names the copy stays as it was and the
        // record is an unchanged one.
        case 2: row.name = std::string(name) == "a.ini" ? "A.INI" : name; break;
        default:
            if (row.kind == kCfgFileText) {
                std::vector<std::string> kept = Split(row.body);
                // Up to five edits, each with an equal chance of erasing, inserting or replacing a
                // line. Erasing may use up the last line, and the loop must then end, because
                // below(0) would divide by zero.
                for (uint32_t edit = below(6); edit > 0 && !kept.empty(); --edit) {
                    const size_t at = below(static_cast<uint32_t>(kept.size()));
                    if (below(3) == 0) kept.erase(kept.begin() + static_cast<ptrdiff_t>(at));
                    else if (below(2) == 0) kept.insert(kept.begin() + static_cast<ptrdiff_t>(at), line());
                    else kept[at] = line();
                }
                row.body.clear();
                for (size_t i = 0; i < kept.size(); ++i) row.body += (i ? " " : "") + kept[i];
            } else if (!row.body.empty()) {
                // Flips the lowest bit of one byte, so the body always differs and keeps its
                // length. In a Unicode body the byte may belong to the mark, which changes how the
                // whole text is decoded.
                row.body[below(static_cast<uint32_t>(row.body.size()))] ^= 1;
            }
        }
        newList.AddTail(MakeRecord(row));
    }
}

// A stored capture mapped and indexed where it lies.
struct MappedCapture {
    explicit MappedCapture(const std::string& path) : file(path.c_str(), CFile::modeRead | CFile::shareDenyWrite)
    {
        // Expectations and not assertions, since a Google Test assertion returns from the function
        // and cannot be used in a constructor. A capture that failed to map is thus reported while
        // the test runs on.
        EXPECT_TRUE(mapped.Map(file.GetHandle(), file.GetLength()));
        EXPECT_TRUE(IndexStoredCapture(mapped.Data(), mapped.Size(), records, lineMarks));
    }
    // The order of the members matters: the file is opened before it is mapped, and as members go
    // in reverse order, the mapping goes before the file is closed. Diffs made from records are
    // read only while this object lives, since the records view the mapped bytes.
    CFile file;
    MappedFile mapped;
    std::vector<RecordView> records;
    // Filled together with the records and kept beside them. The comparisons are handed only the
    // records, so the marks have to stay alive as long as those are used.
    std::vector<uint32_t> lineMarks;
};

// A stored capture's bytes mapped, not yet indexed.
struct MappedBytes {
    explicit MappedBytes(const std::string& path) : file(path.c_str(), CFile::modeRead | CFile::shareDenyWrite)
    {
        EXPECT_TRUE(mapped.Map(file.GetHandle(), file.GetLength()));
    }
    CFile file;
    MappedFile mapped;
};

// Two stored captures indexed and compared at once, as diff compares
// them, with `comparers` threads beside the two indexers: everything the
// comparison says, each side's stream complete.
std::string EverythingWhileIndexed(const std::string& oldPath, const std::string& newPath, int context, unsigned comparers)
{
    MappedBytes oldStored(oldPath), newStored(newPath);
    RecordStream oldStream, newStream;
    const CaptureDiff diff = CompareWhileIndexing(
        oldStream, newStream, [&] { oldStream.Index(oldStored.mapped.Data(), oldStored.mapped.Size()); },
        [&] { newStream.Index(newStored.mapped.Data(), newStored.mapped.Size()); }, context, comparers);
    EXPECT_TRUE(oldStream.Complete() && newStream.Complete());
    return Everything(diff);
}

int Load(const std::string& path, CCfgFileList& list)
{
    CFile file(path.c_str(), CFile::modeRead);
    // Declared after the file so that it is destroyed first, while the file it reads from is still
    // open.
    CArchive archive(&file, CArchive::load);
    return LoadCfgFileList(list, archive);
}

// The pieces the capture keeps of a long line join into the file's line
// where the record shows one cut: a piece of the full 1,023 bytes, or of
// 1,022 before a double-byte character that would have straddled the cut.
TEST(FileLinesTest, CutPiecesJoinIntoTheFileLines)
{
    const std::string a1023(1023, 'a'), a1022(1022, 'a'), a1021(1021, 'a');
    const std::string lead = test::Ansi("あ");  // a lead byte and its trail under 932
    ASSERT_EQ(lead.size(), 2u);
    const struct {
        const char* comment;
        std::vector<std::string> pieces;
        std::vector<std::string> fileLines;
    } rows[] = {
        {"short lines stay", {"a", "", "b"}, {"a", "", "b"}},
        {"a full piece goes on in the next", {"x", a1023, "tail", "y"}, {"x", a1023 + "tail", "y"}},
        {"three pieces of a 3,000-byte line", {a1023, a1023, std::string(954, 'a')}, {std::string(3000, 'a')}},
        {"a full piece last in the record is a whole line", {"x", a1023}, {"x", a1023}},
        {"one byte short, before a line of ASCII: two lines", {a1022, "b"}, {a1022, "b"}},
        {"one byte short, before the character the cut would have split",
         {a1022, lead + "b"}, {a1022 + lead + "b"}},
        {"...also when it stands last in its line", {a1022, lead}, {a1022 + lead}},
        {"...but not before a lone lead byte, which the cut would have taken along", {a1022, lead.substr(0, 1)},
         {a1022, lead.substr(0, 1)}},
        {"a full piece ending in a lone lead byte had its line end there", {a1022 + lead.substr(0, 1), "b"},
         {a1022 + lead.substr(0, 1), "b"}},
        {"...unless a NUL followed the lead byte", {a1022 + lead.substr(0, 1), std::string("\0b", 2)},
         {a1022 + lead.substr(0, 1) + std::string("\0b", 2)}},
        {"a piece whose last character is whole was not cut before it", {a1021 + lead, "b"}, {a1021 + lead + "b"}},
        {"a longer line another writer stored whole is a line", {std::string(2000, 'a'), "b"}, {std::string(2000, 'a'), "b"}},
    };
    for (const auto& row : rows) {
        const std::vector<std::string_view> pieces = Views(row.pieces);
        const FileLines file = JoinCutPieces(pieces);
        EXPECT_EQ(std::vector<std::string>(file.lines.begin(), file.lines.end()), row.fileLines) << row.comment;
        EXPECT_EQ(file.joined != nullptr, row.fileLines.size() != row.pieces.size()) << row.comment;
    }
}

// The rule that joins agrees with the capture that cut: a double-byte
// character at every place around the cut, in lines of one, two and three
// pieces, gives back the file's lines (but for a line whose last piece has
// the full length, which reads as cut; none is written here).
TEST(FileLinesTest, CapturedPiecesJoinIntoTheLinesWritten)
{
    test::ScratchDir dir;
    const std::string wide = test::Ansi("漢");
    std::vector<std::string> lines;
    for (const size_t at : {1019u, 1020u, 1021u, 1022u, 1023u, 2043u, 2044u, 2045u, 2046u})
        for (const size_t after : {0u, 1u, 2u, 7u}) {
            const std::string line = std::string(at, 'a') + wide + std::string(after, 'b');
            // A last piece of the full length reads as cut: none here.
            if (line.size() != 1022 && line.size() != 1023 && line.size() != 2046) lines.push_back(line);
            lines.push_back("k=" + std::to_string(at));
        }
    lines.push_back(std::string(1023, 'z'));  // last: a whole line
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    test::WriteFileBytes(dir.File("dbcs.ini"), bytes);
    const std::unique_ptr<CCfgFileData> record = CaptureCandidate(CString(dir.File("dbcs.ini").c_str()));
    std::vector<std::string_view> pieces;
    for (int i = 0; i < record->m_saLines.GetSize(); ++i)
        pieces.emplace_back(record->m_saLines[i].c_str(), static_cast<size_t>(record->m_saLines[i].GetLength()));
    ASSERT_GT(pieces.size(), lines.size()) << "long lines are kept as pieces";
    const FileLines file = JoinCutPieces(pieces);
    EXPECT_EQ(std::vector<std::string>(file.lines.begin(), file.lines.end()), lines);
}

// A captured file with a line over 1,023 bytes: the hunks count the file's
// lines, as GNU diff does, and hold the long line whole, so that they apply
// to the real file; the same from lists in memory and from stored captures.
TEST(CompareCapturesTest, HunksCountTheFileLinesOfCapturedLongLines)
{
    test::ScratchDir dir;
    std::vector<std::string> oldLines = {"[a]", "k1=1", "k2=2", "k3=3", "k4=4", "L=" + std::string(2998, 'h'),
                                         "k6=6", "k7=7", "k8=8", "k9=9", "k10=10", "k11=11", "k12=12", "k13=13",
                                         "k14=14", "k15=15", "k16=16"};
    std::vector<std::string> newLines = oldLines;
    newLines[5][1500] = 'X';
    newLines[15] = "k15=fifteen";
    const auto capture = [&](const std::vector<std::string>& lines, const char* name, CCfgFileList& list) {
        std::string bytes;
        for (const std::string& line : lines) bytes += line + "\r\n";
        test::WriteFileBytes(dir.File(name), bytes);
        CCfgFileData* record = CaptureCandidate(CString(dir.File(name).c_str())).release();
        record->m_strName = "a.ini";
        list.AddTail(record);
        return record;
    };
    CCfgFileList oldList, newList;
    ASSERT_EQ(capture(oldLines, "old.ini", oldList)->m_saLines.GetSize(), 19) << "the long line is kept as three pieces";
    capture(newLines, "new.ini", newList);
    const std::string expected =
        "@@ -3,7 +3,7 @@\n k2=2\n k3=3\n k4=4\n-" + oldLines[5] + "\n+" + newLines[5] + "\n k6=6\n k7=7\n k8=8\n"
        "@@ -13,5 +13,5 @@\n k12=12\n k13=13\n k14=14\n-k15=15\n+k15=fifteen\n k16=16\n";
    const CaptureDiff inMemory = CompareCaptures(oldList, newList, 3);
    ASSERT_EQ(inMemory.records.size(), 1u);
    EXPECT_EQ(Unified(inMemory.records[0].lines), expected);

    const std::string oldPath = dir.File("old.vsk"), newPath = dir.File("new.vsk");
    ASSERT_EQ(StoreCfgFileList(oldList, oldPath.c_str()), 1);
    ASSERT_EQ(StoreCfgFileList(newList, newPath.c_str()), 1);
    MappedCapture oldStored(oldPath), newStored(newPath);
    EXPECT_TRUE(oldStored.records[0].mayHoldCutPieces);
    for (const unsigned threads : {1u, 2u}) {
        const CaptureDiff stored = CompareCaptures(oldStored.records, newStored.records, 3, threads);
        ASSERT_EQ(stored.records.size(), 1u);
        EXPECT_EQ(Unified(stored.records[0].lines), expected) << threads;
    }
    // A file that appears beside nothing: its file lines as one hunk.
    CCfgFileList none;
    const CaptureDiff added = CompareCaptures(none, newList, 3);
    ASSERT_EQ(added.records.size(), 1u);
    EXPECT_EQ(added.records[0].lines.hunks.at(0).newCount, 17);
}

// Lines that are all equal in records of another size: the line ends (or
// the cut of a long line) changed, which the record does not keep; at the
// same size nothing can be seen.
TEST(CompareCapturesTest, EqualLinesOfAnotherSizeSayTheLineEnds)
{
    const struct {
        const char* comment;
        LONG oldSize, newSize;
        const char* newLines;
        bool changed, lineEnds;
    } rows[] = {
        {"CR-LF to LF", 9, 7, "a=1 b=2", true, true},
        {"the last line end dropped", 9, 8, "a=1 b=2", true, true},
        {"a line changed as well: the hunks say it", 9, 8, "a=1 b=3", true, false},
        {"line ends alone at the same size cannot be seen", 9, 9, "a=1 b=2", false, false},
    };
    for (const auto& row : rows) {
        for (const bool stored : {false, true}) {
            CCfgFileList oldList, newList;
            CCfgFileData* oldRecord = MakeRecord({"C:\\W", "a.ini", 1, "a=1 b=2", T1});
            CCfgFileData* newRecord = MakeRecord({"C:\\W", "a.ini", 1, row.newLines, T1});
            oldRecord->m_Status.m_size = row.oldSize;
            newRecord->m_Status.m_size = row.newSize;
            oldList.AddTail(oldRecord);
            newList.AddTail(newRecord);
            CaptureDiff diff;
            test::ScratchDir dir;
            std::unique_ptr<MappedCapture> oldStored, newStored;
            if (stored) {
                ASSERT_EQ(StoreCfgFileList(oldList, dir.File("old.vsk").c_str()), 1);
                ASSERT_EQ(StoreCfgFileList(newList, dir.File("new.vsk").c_str()), 1);
                oldStored = std::make_unique<MappedCapture>(dir.File("old.vsk"));
                newStored = std::make_unique<MappedCapture>(dir.File("new.vsk"));
                diff = CompareCaptures(oldStored->records, newStored->records);
            } else {
                diff = CompareCaptures(oldList, newList);
            }
            ASSERT_EQ(diff.records.size(), row.changed ? 1u : 0u) << row.comment;
            if (row.changed) {
                EXPECT_EQ(diff.records[0].lineEndsDiffer, row.lineEnds) << row.comment << (stored ? ", stored" : "");
            }
        }
    }
}

// A file beside an error record: the file's status against none.
TEST(CompareCapturesTest, AFileBesideAnErrorRecordHasItsStatusAlone)
{
    CCfgFileList oldList, newList;
    Fill(oldList, {{"C:\\W", "a.ini", 0, "", 0}});
    CCfgFileData* file = MakeRecord({"C:\\W", "a.ini", 1, "x", T1});
    file->m_Status.m_size = 3;
    newList.AddTail(file);
    for (const bool forward : {true, false}) {
        const CaptureDiff diff = forward ? CompareCaptures(oldList, newList) : CompareCaptures(newList, oldList);
        ASSERT_EQ(diff.records.size(), 1u);
        const std::vector<StatusChange>& status = diff.records[0].status;
        ASSERT_EQ(status.size(), 4u);
        EXPECT_EQ(status[0].field, StatusField::kSize);
        EXPECT_EQ(forward ? status[0].newValue : status[0].oldValue, 3);
        EXPECT_EQ(forward ? status[2].newValue : status[2].oldValue, T1);
        for (const StatusChange& change : status) {
            EXPECT_EQ(change.oldKnown, !forward);
            EXPECT_EQ(change.newKnown, forward);
        }
    }
}

// The comparison of stored captures where they lie says what the
// comparison of the loaded lists says, on one thread or on several, and
// so does a stored capture against a list in memory (a fresh capture).
TEST(CompareCapturesTest, StoredViewsCompareAsLoadedLists)
{
    test::ScratchDir dir;
    const std::string oldPath = dir.File("old.vsk"), newPath = dir.File("new.vsk");
    std::mt19937 random(7);
    for (int round = 0; round < test::Scaled(300); ++round) {
        CCfgFileList oldList, newList;
        RandomCaptures(random, oldList, newList);
        ASSERT_EQ(StoreCfgFileList(oldList, oldPath.c_str()), 1);
        ASSERT_EQ(StoreCfgFileList(newList, newPath.c_str()), 1);
        CCfgFileList oldLoaded, newLoaded;
        ASSERT_EQ(Load(oldPath, oldLoaded), 1);
        ASSERT_EQ(Load(newPath, newLoaded), 1);
        const int context = static_cast<int>(random() % 4);
        const std::string expected = Everything(CompareCaptures(oldLoaded, newLoaded, context));
        MappedCapture oldStored(oldPath), newStored(newPath);
        EXPECT_EQ(Everything(CompareCaptures(oldStored.records, newStored.records, context, 1)), expected) << round;
        EXPECT_EQ(Everything(CompareCaptures(oldStored.records, newStored.records, context, 4)), expected) << round;
        EXPECT_EQ(Everything(CompareCaptures(oldStored.records, ViewsOfList(newLoaded), context)), expected) << round;
        EXPECT_EQ(EverythingWhileIndexed(oldPath, newPath, context, 1), expected) << round;
        EXPECT_EQ(EverythingWhileIndexed(oldPath, newPath, context, 3), expected) << round;
    }
}

// A capture indexed into a stream holds what the index of the same bytes
// holds, marks included (the third record's marks move into a larger block
// while it is indexed); one damaged part-way ends its stream incomplete,
// and the comparison while it is indexed then gives nothing (the caller
// says why), whichever side it is.
TEST(CompareCapturesTest, StreamsHoldTheIndexAndEndAtDamage)
{
    const auto le32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    constexpr uint32_t kLines = 400000;  // 6,250 marks each
    std::string whole = le32(3);
    for (const char* name : {"a.ini", "b.ini", "c.ini"}) {
        whole += std::string("\x05") + name + "\x04" "C:\\W" + le32(kCfgFileText) + le32(0) + "\xFF\xFF" + le32(kLines);
        for (uint32_t i = 0; i < kLines; ++i) whole += i % 3 == 0 ? std::string("\x01x") : std::string(1, '\0');
        whole += le32(1) + le32(2) + le32(3) + le32(4) + std::string(1, '\0');
    }
    std::vector<RecordView> indexed;
    std::vector<uint32_t> marks;
    ASSERT_TRUE(IndexStoredCapture(reinterpret_cast<const uint8_t*>(whole.data()), whole.size(), indexed, marks));
    RecordStream stream;
    ASSERT_TRUE(stream.Index(reinterpret_cast<const uint8_t*>(whole.data()), whole.size()));
    ASSERT_TRUE(stream.Complete());
    ASSERT_EQ(stream.Records().size(), 3u);
    EXPECT_EQ(stream.Wait(3), nullptr);  // past the end: no wait
    for (size_t i = 0; i < 3; ++i) {
        const RecordView& view = *stream.Wait(i);
        EXPECT_EQ(view.name, indexed[i].name);
        EXPECT_EQ(view.content, indexed[i].content);
        ASSERT_EQ(view.lineMarkCount, indexed[i].lineMarkCount);
        EXPECT_TRUE(std::equal(view.lineMarks, view.lineMarks + view.lineMarkCount, indexed[i].lineMarks)) << i;
        EXPECT_EQ(stream.Records()[i].lineMarks, view.lineMarks);
    }
    test::ScratchDir dir;
    const std::string path = dir.File("whole.vsk");
    test::WriteFileBytes(path, whole);

    // Cut inside the last record: the first two are published, the stream fails.
    const std::string cut = whole.substr(0, whole.size() - 100);
    RecordStream cutStream;
    CfgFileLoadError failure = {};
    EXPECT_FALSE(cutStream.Index(reinterpret_cast<const uint8_t*>(cut.data()), cut.size(), &failure));
    EXPECT_EQ(failure.cause, CFileException::endOfFile);
    EXPECT_FALSE(cutStream.Complete());
    EXPECT_EQ(cutStream.Wait(0), nullptr);
    EXPECT_TRUE(cutStream.Records().empty());

    const std::string cutPath = dir.File("cut.vsk");
    test::WriteFileBytes(cutPath, cut);
    for (const bool oldCut : {true, false}) {
        MappedBytes oldStored(oldCut ? cutPath : path), newStored(oldCut ? path : cutPath);
        RecordStream oldStream, newStream;
        const CaptureDiff diff = CompareWhileIndexing(
            oldStream, newStream, [&] { oldStream.Index(oldStored.mapped.Data(), oldStored.mapped.Size()); },
            [&] { newStream.Index(newStored.mapped.Data(), newStored.mapped.Size()); }, kDefaultDiffContext, 2);
        EXPECT_EQ(oldStream.Complete(), !oldCut);
        EXPECT_EQ(newStream.Complete(), oldCut);
        EXPECT_TRUE(diff.records.empty() && diff.unchanged == 0);
    }
}

// The same text may be stored with a longer length form than the writer
// uses (the reader takes both): its lines are still equal, where their
// bytes are not.
TEST(CompareCapturesTest, EqualLinesInAnotherStoredFormAreEqual)
{
    // Copies the number as it lies in memory, which gives little-endian bytes on the x86 machines
    // these tests run on.
    const auto le32 = [](int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    const auto capture = [&](const std::string& lines, int count) {
        // The literals are split after each length because a hex escape takes in every hex digit
        // that follows: "\x05a.ini" would begin with the single character 0x5A. The numbers after
        // the lines are the same in both captures, so only the lines can make the records differ.
        // The count is written as one byte and a zero, so it must stay below 256.
        return le32(1) + "\x05" "a.ini" "\x04" "C:\\W" + le32(kCfgFileText) + le32(0) + std::string(1, static_cast<char>(count)) +
               std::string(1, '\0') + lines + le32(1) + le32(2) + le32(3) + le32(4) + std::string(1, '\0');
    };
    const std::string shortForm = "\x01" "a" "\x01" "b" "\x01" "c" "\x01" "d";
    // The second line has its length as FF 01 00 instead of 01. The zero byte would end a plain
    // literal, so the length is given: 2 + 4 + 2 + 2 = 10 bytes.
    const std::string longForm = std::string("\x01" "a" "\xFF\x01\x00" "b" "\x01" "c" "\x01" "d", 10);
    const std::string changed = std::string("\x01" "a" "\xFF\x01\x00" "b" "\x01" "X" "\x01" "d", 10);
    // Inside the part the edit script searches: a, then changes around c.
    const std::string six = "\x01" "a" "\x01" "b" "\x01" "c" "\x01" "d" "\x01" "e" "\x01" "f";
    const std::string sixChanged = std::string("\x01" "a" "\x01" "X" "\xFF\x01\x00" "c" "\x01" "d" "\x01" "Y" "\x01" "f", 14);
    test::ScratchDir dir;
    const struct {
        std::string oldLines, newLines;
        const char* unified;
    } rows[] = {
        {shortForm, longForm, ""},
        {longForm, shortForm, ""},
        {shortForm, changed, "@@ -2,3 +2,3 @@\n b\n-c\n+X\n d\n"},
        {six, sixChanged, "@@ -1,6 +1,6 @@\n a\n-b\n+X\n c\n d\n-e\n+Y\n f\n"},
    };
    for (const auto& row : rows) {
        const int count = row.oldLines == six ? 6 : 4;
        test::WriteFileBytes(dir.File("old.vsk"), capture(row.oldLines, count));
        test::WriteFileBytes(dir.File("new.vsk"), capture(row.newLines, count));
        MappedCapture oldStored(dir.File("old.vsk")), newStored(dir.File("new.vsk"));
        const CaptureDiff diff = CompareCaptures(oldStored.records, newStored.records, 1);
        // An empty expected text means that the records are equal, in which case the diff counts
        // one unchanged record and lists none.
        EXPECT_EQ(diff.unchanged, row.unified[0] ? 0 : 1);
        EXPECT_EQ(diff.records.empty() ? std::string() : Unified(diff.records[0].lines), row.unified);
    }
}

// One stored text record, its lines written in the short length form but
// where longForm asks for the long one (FF and 16 bits), as another writer
// may store them.
std::string StoredTextCapture(const std::vector<std::string>& lines, const std::function<bool(size_t)>& longForm)
{
    const auto le16 = [](uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
    const auto le32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    std::string bytes = le32(1) + "\x05" "a.ini" "\x04" "C:\\W" + le32(kCfgFileText) + le32(0);
    // Up to 65,534 lines the count takes 16 bits. The value FFFF is no count but says that 32 bits
    // follow.
    bytes += lines.size() < 0xFFFF ? le16(static_cast<uint16_t>(lines.size())) : le16(0xFFFF) + le32(static_cast<uint32_t>(lines.size()));
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        // The one-byte length holds at most 254, as FF announces the long form. A line of 255 or
        // more takes the long form whatever longForm says, and 16 bits limit it to 65,535
        // characters.
        if (line.size() < 255 && !longForm(i)) bytes += static_cast<char>(line.size());
        else bytes += "\xFF" + le16(static_cast<uint16_t>(line.size()));
        bytes += line;
    }
    return bytes + le32(1) + le32(2) + le32(3) + le32(4) + std::string(1, '\0');
}

// Two long stored texts compared where they lie give the hunks their
// lines' views give (the answer for a capture in memory), at the marks
// that find a line by number, with the same texts in other length forms,
// and where the in-place search gives way to the views.
TEST(StoredLineDiffTest, InPlaceHunksAreTheViewsHunks)
{
    const auto numbered = [](int count, const char* prefix = "line ") {
        std::vector<std::string> lines;
        for (int i = 0; i < count; ++i) lines.push_back(prefix + std::to_string(i));
        return lines;
    };
    const auto changed = [&](std::vector<std::string> lines, std::vector<int> at) {
        for (int i : at) lines[static_cast<size_t>(i)] = "changed " + std::to_string(i);
        return lines;
    };
    const auto erased = [](std::vector<std::string> lines, int at, int count) {
        lines.erase(lines.begin() + at, lines.begin() + at + count);
        return lines;
    };
    const auto inserted = [](std::vector<std::string> lines, int at, int count) {
        for (int i = 0; i < count; ++i) lines.insert(lines.begin() + at, "new " + std::to_string(i));
        return lines;
    };
    std::mt19937 random(5);
    const auto overTwoValues = [&random](int count) {
        std::vector<std::string> lines;
        for (int i = 0; i < count; ++i) lines.push_back(random() % 2 ? "a" : "b");
        return lines;
    };
    const auto never = [](size_t) { return false; };
    const int step = static_cast<int>(kLineMarkStep);
    const std::vector<std::string> base = numbered(3000);
    const std::vector<std::string> twoValues = overTwoValues(3000);
    const struct {
        const char* comment;
        std::vector<std::string> oldLines, newLines;
        std::function<bool(size_t)> oldLong, newLong;
        bool inPlace;  // false: the views serve
    } rows[] = {
        {"equal", base, base, never, never, true},
        {"first line", base, changed(base, {0}), never, never, true},
        {"last line", base, changed(base, {2999}), never, never, true},
        {"around the first mark", base, changed(base, {step - 1, step, step + 1}), never, never, true},
        {"on the marks", base, changed(base, {step, 4 * step, 9 * step}), never, never, true},
        {"before and after marks", base, changed(base, {3, step - 2, step + 2, 2 * step - 2, 2 * step + 1, 2900}), never,
         never, true},
        {"lines taken out across a mark", base, erased(base, step - 6, 10), never, never, true},
        {"lines put in at a mark", base, inserted(base, 2 * step, 7), never, never, true},
        {"lines taken out at the end", base, erased(base, 2990, 10), never, never, true},
        {"lines put in at the start", base, inserted(base, 0, 300), never, never, true},
        {"a new text: too many changes for one pass", base, numbered(700, "other "), never, never, false},
        {"emptied", base, {}, never, never, true},
        {"from empty", {}, base, never, never, true},
        {"every other line in a long form, the last changed", base, changed(base, {2999}),
         [](size_t i) { return i % 2 == 0; }, never, true},
        {"the new text's last 100 lines in other forms, a change before them", base, changed(base, {2850}), never,
         [](size_t i) { return i >= 2900; }, true},
        {"the old text's last 1,500 lines in other forms, a change among them", base, changed(base, {10, 2000}),
         [](size_t i) { return i >= 1500; }, never, true},
        {"the last 2,989 lines equal, 1,500 of them in other forms", base, changed(base, {10}),
         [](size_t i) { return i >= 1500; }, never, false},
        {"too many changes for one pass", twoValues, overTwoValues(3000), never, never, false},
    };
    test::ScratchDir dir;
    for (const auto& row : rows) {
        const std::string oldBytes = StoredTextCapture(row.oldLines, row.oldLong);
        const std::string newBytes = StoredTextCapture(row.newLines, row.newLong);
        std::vector<RecordView> oldRecords, newRecords;
        std::vector<uint32_t> oldMarks, newMarks;
        ASSERT_TRUE(IndexStoredCapture(reinterpret_cast<const uint8_t*>(oldBytes.data()), oldBytes.size(), oldRecords, oldMarks));
        ASSERT_TRUE(IndexStoredCapture(reinterpret_cast<const uint8_t*>(newBytes.data()), newBytes.size(), newRecords, newMarks));
        for (const int context : {0, 3, 300}) {
            const std::string expected = Unified(DiffLines(Views(row.oldLines), Views(row.newLines), context));
            LineDiff inPlace;
            EXPECT_EQ(DiffStoredLines(oldRecords[0], newRecords[0], context, inPlace), row.inPlace) << row.comment;
            if (row.inPlace) {
                EXPECT_EQ(Unified(inPlace), expected) << row.comment << ", context " << context;
            }
            // The comparison of the stored captures, either way.
            test::WriteFileBytes(dir.File("old.vsk"), oldBytes);
            test::WriteFileBytes(dir.File("new.vsk"), newBytes);
            MappedCapture oldStored(dir.File("old.vsk")), newStored(dir.File("new.vsk"));
            const CaptureDiff diff = CompareCaptures(oldStored.records, newStored.records, context);
            EXPECT_EQ(diff.records.empty() ? std::string() : Unified(diff.records[0].lines), expected)
                << row.comment << ", context " << context;
        }
    }
}

// Two texts whose stored bytes end alike while their lines do not: "\x02"
// and "X" (stored 01 02 01 58) against "\x01X" (stored 02 01 58). The
// common last bytes hold a whole line of the old text but none of the new
// one: lines are equal only where they start at the same distance from
// the end. Random lines before them make the edit script split its search,
// which looks for equal lines from the end too.
TEST(CompareCapturesTest, LinesEndingInTheSameBytesAreNotEqualForIt)
{
    std::mt19937 random(11);
    const auto randomLines = [&random]() {
        std::vector<std::string> lines;
        for (int i = 0; i < 400; ++i) lines.push_back(random() % 2 ? "a" : "b");
        return lines;
    };
    std::vector<std::string> oldLines = randomLines(), newLines = randomLines();
    oldLines.push_back("\x02");
    oldLines.push_back("X");
    newLines.push_back("\x01X");
    // Sets the lines directly instead of going through MakeRecord, which would take them as one
    // string joined by blanks.
    const auto record = [](const std::vector<std::string>& lines) {
        auto* text = new CCfgFileData;
        text->m_strFolder = "C:\\W";
        text->m_strName = "a.ini";
        text->m_nKind = kCfgFileText;
        for (const std::string& line : lines) text->m_saLines.Add(CString(line.c_str()));
        return text;
    };
    CCfgFileList oldList, newList;
    oldList.AddTail(record(oldLines));
    newList.AddTail(record(newLines));
    test::ScratchDir dir;
    ASSERT_EQ(StoreCfgFileList(oldList, dir.File("old.vsk").c_str()), 1);
    ASSERT_EQ(StoreCfgFileList(newList, dir.File("new.vsk").c_str()), 1);
    MappedCapture oldStored(dir.File("old.vsk")), newStored(dir.File("new.vsk"));
    // Without context the last hunk ends at the last change, so its final line can be checked
    // below without any equal lines after it.
    const CaptureDiff stored = CompareCaptures(oldStored.records, newStored.records, 0);
    ASSERT_EQ(stored.records.size(), 1u);
    // The lists in memory don't share the stored form, so their diff cannot be misled by equal
    // bytes at the end and serves as the reference.
    EXPECT_EQ(Everything(stored), Everything(CompareCaptures(oldList, newList, 0)));
    const std::vector<DiffHunk>& hunks = stored.records[0].lines.hunks;
    ASSERT_FALSE(hunks.empty());
    const std::vector<DiffLine>& last = hunks.back().lines;
    // The old text ends in two lines that the new one lacks and the new text in one that the old
    // one lacks. The last hunk thus holds at least two removals and an addition, and as removed
    // lines come first, the addition is the last line.
    ASSERT_GE(last.size(), 3u);
    EXPECT_EQ(last[last.size() - 1].op, '+');
    EXPECT_EQ(last[last.size() - 1].text, "\x01X");
}

}  // namespace
