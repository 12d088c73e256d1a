// The report text of captures: layout, wrapping, labels and the notices.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cfgfile/cfg_file_report.h"
#include "tests/support/record_builder.h"
#include "tests/support/test_support.h"

namespace {

// Copies each line by its stored length and not up to a NUL, so a stray NUL in a rendered line
// would show up as a difference.
std::vector<std::string> Lines(const CStringArray& array)
{
    std::vector<std::string> lines;
    for (int i = 0; i < array.GetSize(); ++i) lines.emplace_back(array[i].c_str(), static_cast<size_t>(array[i].GetLength()));
    return lines;
}

// Runs AppendLabeledText on an array of its own. W is one more than the widest line allowed: 80
// gives lines of at most 79 bytes.
std::vector<std::string> Labeled(const std::string& text, const std::string& label, int W, int escape = 0)
{
    CStringArray lines;
    AppendLabeledText(lines, CString(text.c_str(), static_cast<int>(text.size())), label.c_str(), W, escape);
    return Lines(lines);
}

// The caller owns the returned record; the tests put it into a unique_ptr at once. The default
// time is not zero, so Render adds a date line, which DateLine spells out for the expected text.
CCfgFileData* TextRecord(const char* name, std::vector<std::string> lines, CTime modified = CTime(1000000000))
{
    CCfgFileData* record = test::WithLines(test::NewRecord(kCfgFileText, "", name), lines);
    record->m_Status.m_mtime = modified;
    return record;
}

// Formats in local time, as CTime::Format does, so the expected text follows the zone of the
// machine running the test instead of naming a fixed hour.
std::string DateLine(CTime time)
{
    return "  : " + test::Ansi("< ファイル日付：") + std::string(time.Format("%Y/%m/%d %H:%M:%S")) + " >";
}

// An empty list still renders one line, the notice that nothing was captured, indented by four
// blanks.
TEST(ReportTest, EmptyList)
{
    CCfgFileList list;
    CStringArray lines;
    list.Render(lines, 84);
    EXPECT_EQ(Lines(lines), std::vector<std::string>{"    " + test::Ansi("情報は取得されていません。")});
}

// Numbers start at 0000 and count empty lines too. An empty line is shown as one blank after the
// label's ": ", which is why "0001 :  " ends in two blanks. The block closes with an empty line.
TEST(ReportTest, TextRecordShowsEveryLineFromZero)
{
    std::unique_ptr<CCfgFileData> record(TextRecord("system.ini", {"[boot]", "", "shell=Explorer.exe"}));
    CStringArray lines;
    record->Render(lines, 84);
    const std::vector<std::string> expected = {"[system.ini]", DateLine(CTime(1000000000)), "0000 : [boot]",
                                               "0001 :  ", "0002 : shell=Explorer.exe", ""};
    EXPECT_EQ(Lines(lines), expected);
}

// The kind is left at its initial value, which renders as an error record. The last stored line is
// the reason and stands under five blanks, the width of "0000 "; lines before it keep their
// numbers. With no time set there is no date line, and the folder does not appear in the heading.
TEST(ReportTest, ErrorRecordShowsWhyUnderBlanks)
{
    auto record = std::make_unique<CCfgFileData>();
    record->m_strName = "config.sys";
    record->m_strFolder = "c:";
    record->m_saLines.Add(CString(test::Ansi("ファイルが存在しません").c_str()));
    CStringArray lines;
    record->Render(lines, 84);
    EXPECT_EQ(Lines(lines), (std::vector<std::string>{"[config.sys]", "     : " + test::Ansi("ファイルが存在しません"), ""}));

    // Lines read before a failure come first, as text lines.
    auto partial = std::make_unique<CCfgFileData>();
    partial->m_strName = "hosts";
    partial->m_saLines.Add(CString("127.0.0.1 localhost"));
    partial->m_saLines.Add(CString("CFGFILE : File Read Error"));
    CStringArray more;
    partial->Render(more, 84);
    EXPECT_EQ(Lines(more), (std::vector<std::string>{"[hosts]", "0000 : 127.0.0.1 localhost",
                                                     "     : CFGFILE : File Read Error", ""}));
}

// A binary record shows a notice in place of its body, even without bytes. For a Unicode record
// the first bytes decide: FE FF and EF BB BF give a notice, FF FE is decoded as UTF-16LE, and a
// body with no mark is shown as plain text.
TEST(ReportTest, BinaryAndUnicodeBodies)
{
    auto binary = std::make_unique<CCfgFileData>();
    binary->m_strName = "data.bin";
    binary->m_nKind = kCfgFileBinary;
    binary->m_Status.m_mtime = CTime(1000000000);
    CStringArray lines;
    binary->Render(lines, 84);
    EXPECT_EQ(Lines(lines), (std::vector<std::string>{"[data.bin]", DateLine(CTime(1000000000)),
                                                      "    : " + test::Ansi("バイナリファイルのため表示できません"), ""}));

    // Rows with zero bytes pass their length, as the string would otherwise end at the first zero:
    // the first FF FE row is a 2-byte mark and six 2-byte units, 14 in all. The notices for
    // unreadable encodings take line number 0000, unlike the binary notice, which has no number.
    const struct {
        std::string bytes;
        std::vector<std::string> body;
    } rows[] = {
        {std::string("\xFE\xFF\x00\x41", 4),
         {"0000 : " + test::Ansi("このファイルは UNICODE Big Endian で保存されているため、表示できません。")}},
        {"\xEF\xBB\xBF" "abc", {"0000 : " + test::Ansi("このファイルは UTF-8 で保存されているため、表示できません。")}},
        {std::string("\xFF\xFE" "a\0\r\0\n\0\r\0\n\0b\0", 14), {"0000 : a", "0001 :  ", "0002 : b"}},
        {std::string("\xFF\xFE" "a\0\n\0b\0\r\0c\0", 12), {"0000 : a", "0001 : b", "0002 : c"}},
        {std::string("one\r\ntwo\r\n\0junk", 15), {"0000 : one", "0001 : two"}},  // no mark: up to the NUL
        {"one\ntwo", {"0000 : one", "0001 : two"}},
    };
    for (const auto& row : rows) {
        auto record = std::make_unique<CCfgFileData>();
        record->m_strName = "u.txt";
        record->m_nKind = kCfgFileUnicode;
        record->m_Status.m_mtime = CTime(1000000000);
        // The body is copied into a buffer from AllocateBytes because the record keeps the buffer
        // it is given; nothing here frees it.
        uint8_t* bytes = CCfgFileData::AllocateBytes(static_cast<int32_t>(row.bytes.size()));
        std::memcpy(bytes, row.bytes.data(), row.bytes.size());
        record->SetBytes(bytes, static_cast<int32_t>(row.bytes.size()));
        CStringArray out;
        record->Render(out, 84);
        std::vector<std::string> expected = {"[u.txt]", DateLine(CTime(1000000000))};
        expected.insert(expected.end(), row.body.begin(), row.body.end());
        expected.push_back("");
        EXPECT_EQ(Lines(out), expected);
    }

    // Without bytes, a Unicode record shows its header alone; its date
    // decides only the date line (a file dated 1970 still shows its lines).
    auto undated = std::make_unique<CCfgFileData>();
    undated->m_strName = "u.txt";
    undated->m_nKind = kCfgFileUnicode;
    CStringArray out;
    undated->Render(out, 84);
    EXPECT_EQ(Lines(out), (std::vector<std::string>{"[u.txt]", ""}));
    const std::string body("\xFF\xFE" "a\0\r\0\n\0b\0", 10);
    uint8_t* bytes = CCfgFileData::AllocateBytes(static_cast<int32_t>(body.size()));
    std::memcpy(bytes, body.data(), body.size());
    undated->SetBytes(bytes, static_cast<int32_t>(body.size()));
    // Empties the array so that the next comparison sees the second rendering alone.
    out.RemoveAll();
    undated->Render(out, 84);
    EXPECT_EQ(Lines(out), (std::vector<std::string>{"[u.txt]", "0000 : a", "0001 : b", ""}));
}

TEST(ReportTest, UnicodeRecordsOfJapaneseText)
{
    if (GetACP() != 932) GTEST_SKIP() << "needs code page 932";
    // 日本語 CR-LF テスト in UTF-16LE after its mark.
    const std::wstring text = L"\xFEFF\x65E5\x672C\x8A9E\r\n\x30C6\x30B9\x30C8";
    auto record = std::make_unique<CCfgFileData>();
    record->m_strName = "u.txt";
    record->m_nKind = kCfgFileUnicode;
    record->m_Status.m_mtime = CTime(1000000000);
    // Two bytes for each wchar_t, as on Windows, with the mark counted and no terminator: 1 + 3 +
    // 2 + 3 = 9 units, 18 bytes. U+FEFF lies in memory as FF FE, the mark the renderer looks for.
    const int32_t count = static_cast<int32_t>(text.size() * 2);
    uint8_t* bytes = CCfgFileData::AllocateBytes(count);
    std::memcpy(bytes, text.data(), static_cast<size_t>(count));
    record->SetBytes(bytes, count);
    CStringArray out;
    record->Render(out, 84);
    EXPECT_EQ(Lines(out), (std::vector<std::string>{"[u.txt]", DateLine(CTime(1000000000)), "0000 : " + test::Ansi("日本語"),
                                                    "0001 : " + test::Ansi("テスト"), ""}));
}

// CR-LF, a lone CR and a lone LF each end one line, and an end at the very end of the body opens
// no further line: "\n\n" gives two empty lines, not three. In the last row, a lead byte that took
// the CR as its trail would leave "abc\x81\r" as the first line.
TEST(ReportTest, BodyLinesEndAtEveryLineEnd)
{
    const struct {
        std::string body;
        std::vector<std::string> lines;
    } rows[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\nb\rc", {"a", "b", "c"}},
        {"a\r\n", {"a"}},                       // nothing after the last end
        {"\r\n", {""}},
        {"\n\n", {"", ""}},
        {"a\r\r\nb", {"a", "", "b"}},          // a lone CR, then CR-LF
        {"a\n\rb", {"a", "", "b"}},             // LF-CR is two ends
        {"abc\x81\r\nd\x81", {"abc\x81", "d\x81"}},  // a lone lead byte hides no line end
    };
    for (const auto& row : rows) {
        std::vector<std::string> lines;
        for (const CString& line : SplitBodyLines(CString(row.body.c_str(), static_cast<int>(row.body.size()))))
            lines.emplace_back(line.c_str(), static_cast<size_t>(line.GetLength()));
        EXPECT_EQ(lines, row.lines) << row.body;
    }
}

// With no lines there is no reason to show, so Render puts a fixed notice in its place, under the
// same five blanks.
TEST(ReportTest, StoredErrorRecordSaysItWasNotCaptured)
{
    // The stored form keeps no lines of an error record.
    auto record = std::make_unique<CCfgFileData>();
    record->m_strName = "hosts";
    CStringArray lines;
    record->Render(lines, 84);
    EXPECT_EQ(Lines(lines), (std::vector<std::string>{"[hosts]", "     : " + test::Ansi("このファイルは取得できませんでした。"), ""}));
}

TEST(ReportTest, ALoneLeadByteIsOneCharacter)
{
    if (GetACP() != 932) GTEST_SKIP() << "needs code page 932";
    // Last in the line, before a CR-LF and at a break: one byte each time,
    // so no line loses its end or grows past its width.
    EXPECT_EQ(Labeled("abc\x81", "0000 ", 80), std::vector<std::string>{"0000 : abc\x81"});
    // Had the lead byte swallowed the CR, the pair would no longer be found and could not be
    // written as "\n".
    EXPECT_EQ(Labeled("abc\x81\r\nd", "0000 ", 80), std::vector<std::string>{"0000 : abc\x81\\nd"});
    CStringArray pieces;
    // 78 + 1 = 79 bytes just fill a line of W = 80. Counted as two bytes, the lone lead byte would
    // no longer fit and a second piece would appear.
    EXPECT_EQ(SplitTextByWidth(pieces, CString((std::string(78, 'p') + "\x81").c_str()), 80), 1);
    EXPECT_EQ(pieces[0].GetLength(), 79);

    std::unique_ptr<CCfgFileData> record(TextRecord("lead.txt", {"abc\x81", "second"}));
    CStringArray lines;
    record->Render(lines, 84);
    EXPECT_EQ(Lines(lines), (std::vector<std::string>{"[lead.txt]", DateLine(CTime(1000000000)), "0000 : abc\x81",
                                                      "0001 : second", ""}));
}

TEST(ReportTest, WrappingUnderLabels)
{
    // W = 80: 72 characters after a five-byte label.
    const std::string text(150, 'x');
    // A line holds 79 bytes; "0001 " and ": " take 7 and leave 72, so 150 splits into 72 + 72 + 6.
    // Later lines replace the label by blanks of the same width, which keeps the colons in one
    // column.
    EXPECT_EQ(Labeled(text, "0001 ", 80),
              (std::vector<std::string>{"0001 : " + std::string(72, 'x'), "     : " + std::string(72, 'x'),
                                        "     : " + std::string(6, 'x')}));
    // An empty text gives the label alone, without a colon, and an empty label with an empty text
    // still gives one line.
    EXPECT_EQ(Labeled("", "  ", 80), std::vector<std::string>{"  "});
    EXPECT_EQ(Labeled("", "", 80), std::vector<std::string>{""});
    EXPECT_EQ(Labeled("a\r\nb", "", 80), std::vector<std::string>{"a\\nb"});
    // With escape 1 a written "\n" breaks the line and a doubled backslash becomes one. With
    // escape 0 it is the other way round: a real CR-LF is written out as "\n", as in the row
    // above.
    EXPECT_EQ(Labeled("a\\nb\\\\c", "L", 80, 1), (std::vector<std::string>{"L: a ", " :  b\\c"}));  // later lines: the indent
    // Every full line is W - 1 wide.
    for (const std::string& line : Labeled(std::string(500, 'y'), "0002 ", 80))
        EXPECT_LE(line.size(), 79u);
}

// A label too long for one line is cut by the same rule as SplitTextByWidth: the first piece takes
// W - 1 = 79 bytes, later ones W - 2 = 78. So 200 gives 79 + 78 + 43, and the text follows the
// last piece.
TEST(ReportTest, LongLabelsAreCut)
{
    const std::string label100(100, 'L'), label200(200, 'M');
    EXPECT_EQ(Labeled("t", label100, 80),
              (std::vector<std::string>{std::string(79, 'L'), std::string(21, 'L') + ": t"}));
    EXPECT_EQ(Labeled("t", label200, 80),
              (std::vector<std::string>{std::string(79, 'M'), std::string(78, 'M'), std::string(43, 'M') + ": t"}));
    CStringArray pieces;
    EXPECT_EQ(SplitTextByWidth(pieces, CString(std::string(200, 'p').c_str()), 80), 3);
    EXPECT_EQ(pieces[0].GetLength(), 79);
    EXPECT_EQ(pieces[1].GetLength(), 78);
    EXPECT_EQ(pieces[2].GetLength(), 43);
    // An empty text has no pieces at all, whereas AppendLabeledText gives one line for it.
    EXPECT_EQ(SplitTextByWidth(pieces, CString(), 80), 0);
}

TEST(ReportTest, DoubleByteCharactersAreNeverSplit)
{
    if (GetACP() != 932) GTEST_SKIP() << "needs code page 932";
    // The break after 72 bytes falls on the trail byte of the 37th "ソ" when
    // one ASCII byte comes first: that piece is one byte shorter.
    const std::string text = "a" + [] {
        // Each "ソ" is two bytes in code page 932 and its trail byte is 0x5C, a backslash, so this
        // text also shows that the trail is not read as an escape.
        std::string s;
        for (int i = 0; i < 60; ++i) s += test::Ansi("ソ");
        return s;
    }();
    const std::vector<std::string> lines = Labeled(text, "0001 ", 80);
    ASSERT_EQ(lines.size(), 2u);
    // The "a" and 35 characters make 71 bytes; one more would need 73 of the 72 there are. The
    // other 25 characters, 50 bytes, go to the second line.
    EXPECT_EQ(lines[0].size(), 7u + 71u);
    EXPECT_EQ(lines[1].size(), 7u + 50u);
}

// A report of width N holds at most N - 5 bytes a line at every line
// number: a number too wide to leave room for one double-byte character
// beside it stands on a line of its own, its text beneath.
TEST(ReportTest, NarrowWidthsHoldAtEveryLineNumber)
{
    const std::string wide = test::Ansi("あい");
    for (const int width : {14, 15, 16, 17, 20}) {
        // With the blank after it, the label is 5 bytes for 9999, 6 for the five-digit numbers, 7
        // for 100000 and 8 for 1000000, since %04d pads short numbers but does not cut long ones.
        for (const int number : {9999, 10000, 99999, 100000, 1000000}) {
            for (const std::string& text : {std::string("xy"), wide, std::string("abcdefghijklmnop")}) {
                CString label;
                label.Format("%04d ", number);
                // The record's own width is four more than the W that the labelled text is given:
                // width 14 means W = 10 and lines of at most 9 bytes.
                const std::vector<std::string> lines = Labeled(text, label.c_str(), width - 4);
                std::string rebuilt;
                for (const std::string& line : lines) {
                    EXPECT_LE(line.size(), static_cast<size_t>(width - 5)) << width << " " << number << " " << line;
                    // A number standing on its own line has no ": " and so adds nothing to the
                    // rebuilt text.
                    const size_t colon = line.find(": ");
                    if (colon != std::string::npos) rebuilt += line.substr(colon + 2);
                }
                EXPECT_EQ(rebuilt, text) << width << " " << number;
            }
        }
    }
    // At W = 10 a line holds 9 bytes. "9999 : " takes 7 and leaves the two that one double-byte
    // character needs. "10000 : " would leave only one, so the number stands alone and the text
    // goes under five blanks. At W = 11 there are 10 bytes and "10000 : xy" fits exactly.
    EXPECT_EQ(Labeled("xy", "9999 ", 10), std::vector<std::string>{"9999 : xy"});
    EXPECT_EQ(Labeled("xy", "10000 ", 10), (std::vector<std::string>{"10000 ", "     : xy"}));
    EXPECT_EQ(Labeled("xyz", "1000000 ", 10), (std::vector<std::string>{"1000000 ", "     : xy", "     : z"}));
    EXPECT_EQ(Labeled("xy", "10000 ", 11), std::vector<std::string>{"10000 : xy"});

    // Through the record's own numbering.
    std::vector<std::string> many(10001, "xy");
    std::unique_ptr<CCfgFileData> record(TextRecord("many.ini", many));
    CStringArray rendered;
    record->Render(rendered, 14);
    const std::vector<std::string> lines = Lines(rendered);
    for (const std::string& line : lines) ASSERT_LE(line.size(), 9u) << line;
    // Must hold before the next statement, which steps four lines back from the end.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()),
              (std::vector<std::string>{"9999 : xy", "10000 ", "     : xy", ""}));
}

// Widths from 0 up leave no room for a label or even for one character. Rendering must still move
// forward through the text: a step of zero bytes would loop without end. Only the end and a
// minimum of three lines are checked, not the layout.
TEST(ReportTest, TinyWidthsStillEnd)
{
    for (int width = 0; width <= 20; ++width) {
        std::unique_ptr<CCfgFileData> record(TextRecord("a-rather-long-name.ini", {std::string(50, 'z'), ""}));
        CStringArray lines;
        record->Render(lines, width);
        EXPECT_GT(lines.GetSize(), 2) << width;
    }
}

// The block handed out in slices joins to the block made at once, whatever
// the slice size, for text, error and Unicode records.
TEST(ReportTest, SlicesJoinToTheWholeBlock)
{
    std::vector<std::unique_ptr<CCfgFileData>> records;
    std::vector<std::string> many;
    // Every seventh line is empty and the others grow. The longest, for i = 39, has 6 + 117 = 123
    // bytes; at width 40 a line holds 35, of which the label takes 7, so it wraps into five pieces
    // of up to 28.
    for (int i = 0; i < 40; ++i) many.push_back(i % 7 ? "key" + std::to_string(i) + "=" + std::string(i * 3, 'v') : "");
    records.emplace_back(TextRecord("many.ini", many));
    records.emplace_back(TextRecord("error.ini", {"read", "CFGFILE : File Read Error"}));
    // Turns the text record into an error record whose last line is the reason and whose first
    // line stays numbered.
    records.back()->m_nKind = kCfgFileError;
    records.emplace_back(TextRecord("utf.txt", {}));
    records.back()->m_nKind = kCfgFileUnicode;
    const uint8_t body[] = {0xFF, 0xFE, 'a', 0, '\r', 0, '\n', 0, 'b', 0, '\n', 0, 'c', 0};
    uint8_t* bytes = CCfgFileData::AllocateBytes(sizeof body);
    std::memcpy(bytes, body, sizeof body);
    records.back()->SetBytes(bytes, sizeof body);
    for (const auto& record : records) {
        CStringArray whole;
        record->Render(whole, 40);
        // One line at a time, a few lines, and a size no block here reaches, so that slices close
        // in different places.
        for (int slice : {1, 3, 1000}) {
            std::vector<std::string> joined;
            std::vector<int> sizes;
            // The callback captures nothing and gets its state through the void pointer, so both
            // result vectors travel in this struct. It must outlive the call, as must the vectors
            // it points to.
            struct Sink {
                std::vector<std::string>* joined;
                std::vector<int>* sizes;
            } sink{&joined, &sizes};
            RenderCfgFileDataInSlices(*record, 40, slice, [](CStringArray& lines, void* context) {
                auto* to = static_cast<Sink*>(context);
                to->sizes->push_back(lines.GetSize());
                for (const std::string& line : Lines(lines)) to->joined->push_back(line);
            }, &sink);
            EXPECT_EQ(joined, Lines(whole)) << record->m_strName.c_str() << " in slices of " << slice;
            // A slice closes after the line that fills it: the heading and
            // one line's wrapped pieces (five at most here) may go over.
            for (int size : sizes) EXPECT_LT(size, slice + 7) << record->m_strName.c_str();
            if (slice == 1000) {
                // A block that does not fill a slice arrives in one call, with no empty slice
                // after it.
                EXPECT_EQ(sizes.size(), 1u);
            }
        }
    }
}

}  // namespace
