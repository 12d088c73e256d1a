// The double-byte-aware string helpers and the rule of a foreign text's
// characters: the documented cases as tables, and properties over random
// Shift-JIS texts. Runs under code page 932 and 1252.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "classlib/file_names.h"
#include "tests/support/guarded_buffer.h"
#include "tests/support/test_support.h"
#include "util/dbcs_string.h"
#include "util/number_parsing.h"
#include "util/text_chars.h"
#include "util/text_layout.h"
#include "util/text_lists.h"

namespace {

bool ShiftJis() { return GetACP() == 932; }

#define REQUIRE_SHIFT_JIS()                        \
    do {                                           \
        if (!ShiftJis()) {                         \
            GTEST_SKIP() << "needs code page 932"; \
        }                                          \
    } while (0)

std::string Copied(int (*call)(const char*, char*, int), const char* text, int size = 256)
{
    std::vector<char> buffer(static_cast<size_t>(size));
    call(text, buffer.data(), size);
    return buffer.data();
}

// ---- documented cases ----

TEST(DbcsStringTest, FindLastBackslashStepsOverTrailBytes)
{
    REQUIRE_SHIFT_JIS();
    // "c:\表\ソ": both characters end in 0x5C.
    const std::string path = test::Ansi("c:\\表\\ソ");
    EXPECT_EQ(FindLastBackslash(path.c_str()), 5);
    EXPECT_EQ(FindLastBackslash(test::Ansi("ソ").c_str()), -1);
    EXPECT_EQ(FindLastBackslash(test::Ansi("a\\ポ|").c_str()), 1);
    // A lead byte that stands last does not swallow the NUL.
    EXPECT_EQ(FindLastBackslash("a\\\x83"), 1);
}

TEST(DbcsStringTest, FindLastBackslashPlainBytes)
{
    const struct {
        const char* text;
        int position;
    } rows[] = {
        {"", -1}, {"abc", -1}, {"\\", 0}, {"c:\\windows\\win.ini", 10}, {"a\\\\", 2},
    };
    for (const auto& row : rows) EXPECT_EQ(FindLastBackslash(row.text), row.position) << row.text;
}

// One table through both: ReplaceAll, and ReplaceText into a buffer.
TEST(DbcsStringTest, ReplaceTable)
{
    const struct {
        const char* text;
        const char* find;
        const char* replacement;
        const char* expected;
    } rows[] = {
        {"a\\\\\\\\\\b", "\\\\", "\\", "a\\\\\\b"},  // five backslashes leave three
        {"\\\\\\", "\\\\", "\\", "\\\\"},          // three become two
        {"\\\\\\\\", "\\\\", "\\", "\\\\"},        // four become two
        {"c:\\\\win\\\\x", "\\\\", "\\", "c:\\win\\x"},
        {"aXbXc", "X", "--", "a--b--c"},         // a longer replacement
        {"abc", "", "x", "abc"},                  // empty find: unchanged
        {"abc", "z", "x", "abc"},
        {"aaa", "a", "", ""},
        {"aaaa", "aa", "a", "aa"},                // without overlaps
        {"xax", "a", "aa", "xaax"},               // the replacement is not searched again
    };
    for (const auto& row : rows) {
        EXPECT_STREQ(ReplaceAll(row.text, row.find, row.replacement), row.expected) << row.text;
        char buffer[64];
        EXPECT_EQ(ReplaceText(row.text, row.find, row.replacement, buffer, sizeof buffer), 1) << row.text;
        EXPECT_STREQ(buffer, row.expected) << row.text;
    }
    char small[4];
    ReplaceText("abcdef", "z", "", small, sizeof small);
    EXPECT_STREQ(small, "abc");
}

TEST(DbcsStringTest, ReplaceTextNeverMatchesAtATrailByte)
{
    REQUIRE_SHIFT_JIS();
    char buffer[64];
    const std::string text = test::Ansi("ソ\\x");  // 83 5C 5C 78
    ReplaceText(text.c_str(), "\\\\", "/", buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer), text);  // the only pair starts on a trail byte
}

int Piece(int (*split)(const char*, const char*, int, char*, int), const char* text, int index, std::string& piece)
{
    char buffer[64] = "sentinel";
    const int result = split(text, ",", index, buffer, sizeof buffer);
    piece = buffer;
    return result;
}

TEST(DbcsStringTest, SplitByDelimiter)
{
    std::string piece;
    EXPECT_EQ(Piece(SplitByDelimiter, "a, b,,c,", -1, piece), 4);
    const char* expected[] = {"a", "b", "", "c"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Piece(SplitByDelimiter, "a, b,,c,", i, piece), 4);
        EXPECT_EQ(piece, expected[i]);
    }
    EXPECT_EQ(Piece(SplitByDelimiter, "a, b,,c,", 4, piece), 4);  // beyond: the count, no copy
    EXPECT_EQ(piece, "sentinel");
    EXPECT_EQ(Piece(SplitByDelimiter, "", 0, piece), -1);
    EXPECT_EQ(Piece(SplitByDelimiter, "  solo  ", 0, piece), 1);
    EXPECT_EQ(piece, "solo");
    char none[1];
    EXPECT_EQ(SplitByDelimiter("a,b", ",", 0, nullptr, 0), -2);
    EXPECT_EQ(SplitByDelimiter("a,b", ",", 1, none, 1), 2);
}

TEST(DbcsStringTest, SplitQuoted)
{
    std::string piece;
    auto quoted = [](const char* text, const char* delimiter, int index, char* buffer, int size) {
        return SplitQuoted(text, delimiter, "\"", index, buffer, size);
    };
    EXPECT_EQ(Piece(quoted, "\"a,b\",c", 0, piece), 2);
    EXPECT_EQ(piece, "a,b");
    EXPECT_EQ(Piece(quoted, "\"a,b\",c", 1, piece), 2);
    EXPECT_EQ(piece, "c");
    EXPECT_EQ(Piece(quoted, "x\"a,b\"y, z", 0, piece), 2);
    EXPECT_EQ(piece, "xa,by");
    EXPECT_EQ(Piece(quoted, "\"open,end", 0, piece), 1);  // no closing quote: the rest
    EXPECT_EQ(piece, "open,end");
    EXPECT_EQ(Piece(quoted, "a,\"b\"", 1, piece), 2);      // no delimiter after: the quotes stay
    EXPECT_EQ(piece, "\"b\"");
    EXPECT_EQ(Piece(quoted, "plain \"q\"", 0, piece), 1);  // no delimiter: quotes stay
    EXPECT_EQ(piece, "plain \"q\"");
    EXPECT_EQ(Piece(quoted, "", 0, piece), -1);
    EXPECT_EQ(Piece(quoted, "a,b", 5, piece), 2);
}

// A piece never searches the whole rest of a list for its quote: only a
// quote that opens at or before the next delimiter decides, so a list of
// thousands of pieces splits in one pass, and the pieces are the same.
TEST(DbcsStringTest, SplitQuotedOfManyPiecesAndAQuoteOfItsOwn)
{
    std::string list;
    for (int i = 0; i < 3000; ++i) list += "p" + std::to_string(i) + ",";
    list += "<<a,b>>,tail";
    char buffer[64];
    EXPECT_EQ(SplitQuoted(list.c_str(), ",", "<<", -1, buffer, sizeof buffer), 3001);
    EXPECT_EQ(SplitQuoted(list.c_str(), ",", "<<", 2999, buffer, sizeof buffer), 3001);
    EXPECT_STREQ(buffer, "p2999");
    // The quote "<<" closes at the next "<<" only: there is none, so the
    // rest is the last piece.
    EXPECT_EQ(SplitQuoted(list.c_str(), ",", "<<", 3000, buffer, sizeof buffer), 3001);
    EXPECT_STREQ(buffer, "a,b>>,tail");
    // A long quote that never opens: sought only where a piece could open
    // it, never the quote's length beyond each delimiter.
    const std::string longQuote(2000, '\x18');
    EXPECT_EQ(SplitQuoted(list.c_str(), ",", longQuote.c_str(), -1, buffer, sizeof buffer), 3003);
    EXPECT_EQ(SplitQuoted(list.c_str(), ",", longQuote.c_str(), 3000, buffer, sizeof buffer), 3003);
    EXPECT_STREQ(buffer, "<<a");
    // A delimiter that is also the quote opens a quote where both start.
    EXPECT_EQ(SplitQuoted("a\"b\"c", "\"", "\"", 0, buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "abc");
}

TEST(DbcsStringTest, GetQuotedText)
{
    char buffer[32];
    EXPECT_EQ(GetQuotedText("say \"hi\" and \"\" \"x", 0, buffer, sizeof buffer), 2);
    EXPECT_STREQ(buffer, "hi");
    EXPECT_EQ(GetQuotedText("say \"hi\" and \"\" \"x", 1, buffer, sizeof buffer), 2);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(GetQuotedText("\"only\"", 1, buffer, sizeof buffer), -1);
    EXPECT_EQ(GetQuotedText("\"only\"", -1, buffer, sizeof buffer), 1);
    EXPECT_EQ(GetQuotedText("", 0, buffer, sizeof buffer), -1);
}

TEST(DbcsStringTest, GetOptionValue)
{
    const struct {
        const char* text;
        const char* name;
        int result;
        const char* value;
    } rows[] = {
        {"x/D:1", "/D", 0, ""},                 // not after a blank
        {"x /D:1", "/D", 1, "1"},
        {"/D:C:\\Q /S", "/D", 1, "C:\\Q"},
        {"/S /D: \"a b\" /X", "/D", 1, "a b"},
        {"/D", "/D", 0, ""},                    // bare name
        {"/D:   /S", "/D", 0, ""},              // empty value
        {"/DX:1", "/D", 0, ""},                 // no colon after the name
        {"/D:\"a/b\"", "/D", 1, "\"a"},         // cut at the slash, inside quotes too
    };
    for (const auto& row : rows) {
        char buffer[64] = "";
        EXPECT_EQ(GetOptionValue(row.text, row.name, buffer, sizeof buffer), row.result) << row.text;
        if (row.result) {
            EXPECT_STREQ(buffer, row.value) << row.text;
        }
    }
    char buffer[8];
    EXPECT_EQ(GetOptionValue(nullptr, "/D", buffer, sizeof buffer), 0);
    EXPECT_EQ(GetOptionValue("/D:1", "/D", buffer, 0), 0);
}

TEST(DbcsStringTest, MatchPattern)
{
    const struct {
        const char* a;
        const char* b;
        int match;
    } rows[] = {
        {"1.3", "123", 1}, {"12", "123", 0}, {"12*", "1234", 1}, {"AB*", "A", 1}, {"AB*", "ABC", 1},
        {"abc", "ABC", 0}, {"", "x", 0},     {"x", "", 0},       {"*", "anything", 1}, {"a.c", "a.c", 1},
    };
    for (const auto& row : rows) EXPECT_EQ(MatchPattern(row.a, row.b), row.match) << row.a << " ~ " << row.b;
}

TEST(DbcsStringTest, HexadecimalHelpers)
{
    EXPECT_EQ(HexToByte("7f"), 0x7F);
    EXPECT_EQ(HexToByte("7"), 0);
    EXPECT_EQ(HexToByte("G1"), 0x01);  // a non-digit counts as 0
    EXPECT_EQ(HexToWord("1"), 1);
    EXPECT_EQ(HexToWord("abcd"), 0xABCD);
    EXPECT_EQ(HexToWord("12345"), 0);
    EXPECT_EQ(HexToDword("DeadBeef"), 0xDEADBEEFu);
    EXPECT_EQ(HexToDword("123456789"), 0u);
    EXPECT_EQ(HexToDword(""), 0u);

    BYTE bytes[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(HexToBytes("abc", bytes, 2), 2);  // odd: a 0 in front
    EXPECT_EQ(bytes[0], 0x0A);
    EXPECT_EQ(bytes[1], 0xBC);
    EXPECT_EQ(bytes[2], 0xEE);
    EXPECT_EQ(HexToBytes("112233", bytes, 2), -1);

    BYTE dword[5] = {0, 0, 0, 0, 0xEE};
    HexToDwordBytes("12345678", dword);
    EXPECT_EQ(std::memcmp(dword, "\x78\x56\x34\x12\xEE", 5), 0);
    BYTE untouched[4] = {1, 2, 3, 4};
    HexToDwordBytes("1234567", untouched);
    EXPECT_EQ(untouched[0], 1);
}

TEST(DbcsStringTest, ParseNumber)
{
    const struct {
        const char* text;
        LONG value;
    } rows[] = {
        {"0x1A", 26}, {"0X1a", 26}, {"0X", 0}, {"-5", -5}, {"  42abc", 42}, {"+7", 7}, {"abc", 0},
        {"0xFFFFFFFF", -1}, {"99999999999", 2147483647},
    };
    for (const auto& row : rows) EXPECT_EQ(ParseNumber(row.text), row.value) << row.text;
}

TEST(DbcsStringTest, MultiStrings)
{
    const char list[] = "one\0two\0three\0";
    EXPECT_STREQ(GetMultiString(list, 0), "one");
    EXPECT_STREQ(GetMultiString(list, 2), "three");
    EXPECT_EQ(GetMultiString(list, 3), nullptr);
    EXPECT_EQ(GetMultiString(list, -1), nullptr);

    const char buffer[] = {'a', '\0', 'b', 'c', '\0', 'd'};  // no terminator after d
    EXPECT_STREQ(GetMultiStringN(buffer, 1, 6), "bc");
    EXPECT_EQ(GetMultiStringN(buffer, 2, 6)[0], 'd');
    EXPECT_EQ(GetMultiStringN(buffer, 3, 6), nullptr);
    EXPECT_EQ(GetMultiStringN(buffer, 2, 5), nullptr);  // would begin at the end

    const wchar_t wide[] = L"alpha\0beta\0";
    char out[8] = "x";
    EXPECT_EQ(GetMultiStringW(wide, 1, out, sizeof out), 1);
    EXPECT_STREQ(out, "beta");
    EXPECT_EQ(GetMultiStringW(wide, 0, out, 4), 1);
    EXPECT_STREQ(out, "alp");
    EXPECT_EQ(GetMultiStringW(wide, 2, out, sizeof out), 0);
    EXPECT_STREQ(out, "");
}

TEST(DbcsStringTest, FindBytes)
{
    const char data[] = "abcabd";
    EXPECT_EQ(FindBytes(data, "abd", 4, 3), data + 3);
    EXPECT_EQ(FindBytes(data, "abd", 3, 3), nullptr);  // start positions 0 to 2 only
    EXPECT_EQ(FindBytes(data, "a", 1, 1), data);
}

TEST(DbcsStringTest, CenterText)
{
    char buffer[128];
    EXPECT_EQ(CenterText("123456789", buffer, 0, sizeof buffer), 44);
    EXPECT_EQ(std::string(buffer), std::string(35, ' ') + "123456789");
    const std::string wide(78, 'w');
    EXPECT_EQ(CenterText(wide.c_str(), buffer, 0, sizeof buffer), 78);
    char small[10];
    EXPECT_EQ(CenterText("abc", small, 0, sizeof small), 9);
    EXPECT_EQ(std::string(small), std::string(9, ' '));
}

TEST(DbcsStringTest, EscapeXmlText)
{
    EXPECT_EQ(Copied(EscapeXmlText, "<a & b>"), "&lt;a &amp; b&gt;");
    EXPECT_EQ(Copied(EscapeXmlText, "'q' \"d\""), "&apos;q&apos; &quot;d&quot;");
    EXPECT_EQ(Copied(EscapeXmlText, "a\tb\x01"), "a b ");
    // Stops while a whole step and the NUL still fit: 7 bytes free.
    EXPECT_EQ(Copied(EscapeXmlText, "abcdefgh", 8), "ab");
    EXPECT_EQ(Copied(EscapeXmlText, "abc", 6), "");
}

TEST(DbcsStringTest, EscapeXmlTextDoubleByte)
{
    REQUIRE_SHIFT_JIS();
    const std::string kanji = test::Ansi("表<");
    EXPECT_EQ(Copied(EscapeXmlText, kanji.c_str()), test::Ansi("表&lt;"));
    EXPECT_EQ(Copied(EscapeXmlText, "\xB1x"), " x");  // single-byte katakana
    EXPECT_EQ(Copied(EscapeXmlText, "x\x83"), "x ");  // a lead byte without its trail
}

TEST(DbcsStringTest, TrimNeverTakesADoubleByteCharacterForSpace)
{
    REQUIRE_SHIFT_JIS();
    const std::string ideographicSpace = test::Ansi("　");  // 81 40
    EXPECT_EQ(DbcsTrim(" \t" + ideographicSpace + " \r\n"), ideographicSpace);
    EXPECT_EQ(DbcsTrimStart(" \t" + ideographicSpace + " "), ideographicSpace + " ");
    EXPECT_EQ(DbcsTrimEnd(" " + ideographicSpace + " \r\n"), " " + ideographicSpace);
    // Told by walking from the start: after the character 82 82 the blank is
    // one of its own; after a lone lead byte it is that byte's trail.
    EXPECT_EQ(DbcsTrimEnd("\x82\x82 "), "\x82\x82");
    EXPECT_EQ(DbcsTrimEnd("\x82 "), "\x82 ");
}

// ---- properties over random texts ----

// Characters that matter to the helpers, and double-byte ones whose trail
// byte is a backslash, a bar or a letter.
const char* const kAlphabet[] = {"a", "Z", "0", "7", "f", "\\", ",", "\"", "/", ":", " ", "\t", "*", ".", "<", "&",
                                 "\x83\x5C", "\x95\x5C", "\x83\x7C", "\x82\xA0", "\x81\x40", "\x88\x9F", "\xB1"};

// Up to maxChars characters of the alphabet, each as it was picked.
std::vector<std::string> RandomCharacters(std::mt19937& random, size_t maxChars)
{
    std::uniform_int_distribution<size_t> length(0, maxChars);
    std::uniform_int_distribution<size_t> pick(0, std::size(kAlphabet) - 1);
    std::vector<std::string> characters;
    for (size_t n = length(random); n > 0; --n) characters.push_back(kAlphabet[pick(random)]);
    return characters;
}

std::string Joined(const std::vector<std::string>& characters)
{
    std::string text;
    for (const std::string& character : characters) text += character;
    return text;
}

std::string RandomText(std::mt19937& random, size_t maxChars) { return Joined(RandomCharacters(random, maxChars)); }

// The text ends on a character boundary: no lead byte stands last.
bool EndsWhole(const std::string& text)
{
    size_t i = 0;
    while (i < text.size()) {
        if (IsDBCSLeadByte(static_cast<BYTE>(text[i])) && i + 1 == text.size()) return false;
        i += DbcsCharLength(text.c_str() + i);
    }
    return true;
}

// ---- the characters of a foreign text ----

std::string ClassOf(const TextChar& c)
{
    const char* what = c.what == CharClass::kPrintable ? "char" : c.what == CharClass::kControl ? "control" : "none";
    char text[32];
    std::snprintf(text, sizeof text, "%s %u %02X", what, c.length, c.what == CharClass::kPrintable ? 0u : c.shown);
    return text;
}

// What the running code page makes of a byte, asked of the code page: a
// lead byte is a character only with a trail byte of its own, and the
// byte after it is the next character's when it is none.
TEST(TextCharsTest, CodePageCharacters)
{
    const struct {
        UINT codePage;  // 0 for every one
        std::string text;
        const char* found;
        std::wstring wide;  // of AnsiToWide
    } rows[] = {
        {0, "a", "char 1 00", L"a"},
        {0, "\x1B", "control 1 1B", L"\x1B"},
        {0, std::string("\0", 1), "control 1 00", std::wstring(L"\0", 1)},
        {0, "\t", "char 1 00", L"\t"},
        {932, "\x82\xA0", "char 2 00", L"\x3042"},
        {932, "\xE9\"", "none 1 E9", L"\\xE9\""},
        {932, "\x82", "none 1 82", L"\\x82"},
        {932, "\x82.", "none 1 82", L"\\x82."},
        {932, "\x82\xFD", "none 1 82", L"\\x82\\xFD"},
        {932, "\x85\x40", "none 1 85", L"\\x85@"},
        {932, "\x80", "control 1 80", L"\x80"},
        {932, "\x95\x5C", "char 2 00", L"\x8868"},  // 表: a trail byte 0x5C
        {1252, "\xE9\"", "char 1 00", L"\xE9\""},
        {1252, "\x80", "char 1 00", L"\x20AC"},
        {1252, "\x81", "control 1 81", L"\x81"},
    };
    for (const auto& row : rows) {
        if (row.codePage != 0 && row.codePage != GetACP()) continue;
        const char* end = row.text.data() + row.text.size();
        EXPECT_EQ(ClassOf(AnsiCharAt(row.text.data(), end)), row.found) << test::Utf8FromAnsi(row.text);
        EXPECT_EQ(AnsiToWide(row.text.data(), row.text.size()), row.wide) << test::Utf8FromAnsi(row.text);
    }
}

// The walks stop at the first character that is not printable.
TEST(TextCharsTest, PrintableRunsEndWhereTheRuleSays)
{
    constexpr size_t kUnasked = static_cast<size_t>(-1);
    const struct {
        UINT codePage;
        std::string text;
        size_t ansi, utf8;  // where each walk stops; kUnasked for none
    } rows[] = {
        {0, "plain text, no end", 18, 18},
        {0, "abc\x1B[m", 3, 3},
        {932, "ab\x82\xA0\x1B", 4, 2},
        {932, "ab\xE9\"", 2, 2},
        {1252, "ab\xE9\"", 4, 2},
        {1252, "ab\x81", 2, 2},
        {0, "\xE3\x81\x82\xC2\x85", kUnasked, 3},
    };
    for (const auto& row : rows) {
        if (row.codePage != 0 && row.codePage != GetACP()) continue;
        const char* end = row.text.data() + row.text.size();
        if (row.ansi != kUnasked) {
            EXPECT_EQ(static_cast<size_t>(SkipPrintableAnsi(row.text.data(), end) - row.text.data()), row.ansi) << row.text;
        }
        EXPECT_EQ(static_cast<size_t>(SkipPrintableUtf8(row.text.data(), end) - row.text.data()), row.utf8) << row.text;
    }
    const std::string markup = "\xE3\x81\x82<b>";
    EXPECT_EQ(SkipPrintableNonAsciiUtf8(markup.data(), markup.data() + markup.size()) - markup.data(), 3);
}

TEST(TextCharsTest, Utf8Characters)
{
    const struct {
        std::string text;
        const char* found;
    } rows[] = {
        {"a", "char 1 00"},
        {"\xC3\xA9", "char 2 00"},
        {"\xE3\x81\x82", "char 3 00"},
        {"\xF0\x9F\x98\x80", "char 4 00"},
        {"\xC2\x85", "control 2 85"},  // C1: U+0085
        {"\xC2\xA0", "char 2 00"},
        {"\xE3\x81", "none 1 E3"},     // cut short
        {"\xE3\x81\"", "none 1 E3"},
        {"\x81", "none 1 81"},         // a continuation byte alone
        {"\xC0\xAF", "none 1 C0"},     // overlong
        {"\xE0\x80\xAF", "none 1 E0"}, // overlong
        {"\xED\xA0\x80", "none 1 ED"}, // a surrogate
        {"\xF4\x90\x80\x80", "none 1 F4"},  // past U+10FFFF
        {"\xFF", "none 1 FF"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ClassOf(Utf8CharAt(row.text.data(), row.text.data() + row.text.size())), row.found) << row.found;
}

// Whatever the bytes, a byte below 0x40 (never a trail byte in any double-
// byte code page: a quote, a dot, "<", "&") reaches the converted text.
TEST(TextCharsTest, NoByteTakesAQuoteWithIt)
{
    std::mt19937 random(29);
    std::uniform_int_distribution<int> bytes(0, 255);
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        for (int i = 0; i < 12; ++i) text += static_cast<char>(round % 3 == 0 ? "\"\x82\xE9\xA0\x81"[i % 5] : bytes(random));
        const std::wstring wide = AnsiToWide(text.data(), text.size());
        for (const char kept : {'"', '.', '<', '&'}) {
            const auto before = std::count(text.begin(), text.end(), kept);
            EXPECT_EQ(std::count(wide.begin(), wide.end(), static_cast<wchar_t>(kept)), before) << test::Utf8FromAnsi(text);
        }
    }
}

using test::GuardedBuffer;

TEST(DbcsStringPropertyTest, OutputsStayInsideTheirBuffersAndWhole)
{
    std::mt19937 random(20261222);
    std::uniform_int_distribution<int> sizes(0, 24);
    for (int round = 0; round < 3000; ++round) {
        const std::vector<std::string> characters = RandomCharacters(random, 20);
        const std::string text = Joined(characters);
        const int size = sizes(random);
        auto check = [&](const char* helper, GuardedBuffer& buffer) {
            EXPECT_TRUE(buffer.GuardsIntact()) << helper << " wrote past " << size;
            EXPECT_TRUE(buffer.Terminated()) << helper;
            EXPECT_TRUE(EndsWhole(buffer.Text())) << helper << " split a character of " << text;
        };
        {
            GuardedBuffer b(size);
            ReplaceText(text.c_str(), "\\", "\\\\", b.Data(), size);
            check("ReplaceText", b);
        }
        for (int index = 0; index < 3; ++index) {
            // A list helper copies only when the index names a piece.
            GuardedBuffer b1(size), b2(size), b3(size);
            if (SplitByDelimiter(text.c_str(), ",", index, b1.Data(), size) > index) check("SplitByDelimiter", b1);
            if (SplitQuoted(text.c_str(), ",", "\"", index, b2.Data(), size) > index) check("SplitQuoted", b2);
            if (GetQuotedText(text.c_str(), index, b3.Data(), size) > index) check("GetQuotedText", b3);
            EXPECT_TRUE(b1.GuardsIntact() && b2.GuardsIntact() && b3.GuardsIntact());
        }
        {
            GuardedBuffer b1(size), b2(size), b3(size);
            if (GetOptionValue((" /D:" + text).c_str(), "/D", b1.Data(), size)) check("GetOptionValue", b1);
            EXPECT_TRUE(b1.GuardsIntact());
            CenterText(text.c_str(), b2.Data(), 0, size);
            check("CenterText", b2);
            EscapeXmlText(text.c_str(), b3.Data(), size);
            check("EscapeXmlText", b3);
            const std::string escaped = b3.Text();
            EXPECT_EQ(escaped.find_first_of("<>\"'"), std::string::npos) << escaped;
        }
        {
            // The last backslash that was picked as a character of its own;
            // where the code page has no lead bytes, a trail 5C is one too.
            int last = -1, at = 0;
            for (const std::string& character : characters) {
                const bool pair = character.size() == 2 && IsDBCSLeadByte(static_cast<BYTE>(character[0]));
                if (character == "\\") last = at;
                if (character.size() == 2 && !pair && character[1] == '\\') last = at + 1;
                at += static_cast<int>(character.size());
            }
            EXPECT_EQ(FindLastBackslash(text.c_str()), last) << text;
        }
        if (!text.empty()) {
            EXPECT_EQ(MatchPattern(text.c_str(), text.c_str()), 1) << text;
        }
    }
}

TEST(DbcsStringPropertyTest, SplitPiecesRebuildTheText)
{
    // Without quotes and blanks, the pieces joined by the delimiter give
    // the text back (less a delimiter at its end).
    std::mt19937 random(7);
    for (int round = 0; round < 1000; ++round) {
        std::string text = RandomText(random, 16);
        std::string clean;
        for (size_t i = 0; i < text.size(); i += DbcsCharLength(text.c_str() + i)) {
            const int length = DbcsCharLength(text.c_str() + i);
            if (length == 1 && (IsWhiteSpaceByte(text[i]) || text[i] == '"')) continue;
            clean.append(text, i, static_cast<size_t>(length));
        }
        if (clean.empty()) continue;
        const int count = SplitByDelimiter(clean.c_str(), ",", -1, nullptr, 0);
        std::string joined;
        for (int i = 0; i < count; ++i) {
            char piece[64];
            ASSERT_EQ(SplitByDelimiter(clean.c_str(), ",", i, piece, sizeof piece), count);
            joined += (i ? "," : "") + std::string(piece);
        }
        std::string expected = clean;
        if (expected.back() == ',' && (expected.size() < 2 || !IsDBCSLeadByte(static_cast<BYTE>(expected[expected.size() - 2]))))
            expected.pop_back();
        EXPECT_EQ(joined, expected);
    }
}

}  // namespace

// Names as Windows compares file names: the one comparison behind restore's
// look-up by name, diff's pairing, the registrations' short names and the
// replacing write's own names.
TEST(FileNamesTest, SameFileNameAndItsKey)
{
    const UINT codePage = GetACP();
    const bool dbcs = codePage == 932;
    const struct {
        const char* why;
        std::string a, b;
        bool same;
        UINT codePage;  // 0: any
    } rows[] = {
        {"ASCII letters fold", "config.sys", "CONFIG.SYS", true, 0},
        {"one letter differs", "Config.Sys", "CONFIG.SYX", false, 0},
        {"a prefix is not the name", "win", "win.ini", false, 0},
        {"digits and signs stay", "A_1-2.INI", "a_1-2.ini", true, 0},
        {"both empty", "", "", true, 0},
        // A trail byte that is a letter is no letter: ヂ (83 61) folded
        // byte by byte would read as ア (83 41).
        {"trail byte a", test::Ansi("ヂ.ini"), test::Ansi("ア.INI"), false, 932},
        {"trail byte a, same name", test::Ansi("ヂ.ini"), test::Ansi("ヂ.INI"), true, 932},
        // A trail byte of 0x5C is no backslash: ソ (83 5C), 表 (95 5C).
        {"trail byte 5C", test::Ansi("表ソ.ini"), test::Ansi("表ソ.INI"), true, 932},
        {"trail byte 5C differs", test::Ansi("表.ini"), test::Ansi("ソ.ini"), false, 932},
        // Full-width letters have cases of their own.
        {"full-width letters fold", test::Ansi("ａ.ini"), test::Ansi("Ａ.INI"), true, 932},
        {"full-width is not ASCII", test::Ansi("ａ.ini"), "a.ini", false, 932},
        // A short name is a name of its own: the caller compares the same
        // form of both.
        // Letters beyond ASCII of a single-byte code page fold too; no
        // locale's collation takes part, which would take ß for "ss".
        {"accented letters fold", "\xE9t\xE9.ini", "\xC9T\xC9.INI", true, 1252},
        {"sharp s is not ss", "stra\xDF" "e.ini", "strasse.ini", false, 1252},
        {"short names fold", "PROGRA~1", "progra~1", true, 0},
        {"short against long", "PROGRA~1", "Program Files", false, 0},
        {"short against long, 8.3", "LONGNA~1.TXT", "longname.txt", false, 0},
    };
    for (const auto& row : rows) {
        if (row.codePage && row.codePage != codePage) continue;
        SCOPED_TRACE(row.why);
        EXPECT_EQ(SameFileName(row.a, row.b), row.same);
        EXPECT_EQ(SameFileName(row.b, row.a), row.same);
        EXPECT_EQ(FileNameKey(row.a) == FileNameKey(row.b), row.same);
        EXPECT_EQ(FileNameKey(row.a).size(), row.a.size());
    }
    EXPECT_EQ(FileNameKey("win.ini"), "WIN.INI");
    if (dbcs) {
        // Trail bytes stay as they are, letters around them are upper-cased.
        EXPECT_EQ(FileNameKey(test::Ansi("ヂソ.ini")), "\x83\x61\x83\x5C.INI");
        std::string key = "C:\\";
        AppendFileNameKey(test::Ansi("表\\ヂ"), key);
        EXPECT_EQ(key, "C:\\\x95\x5C\\\x83\x61");
    }
}
