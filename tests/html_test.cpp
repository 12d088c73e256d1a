// The rules of the host's HTML pages that need no browser: how foreign
// text is escaped and converted, the policy's hash sources, a Unicode
// body's lines, and the zone of the capture time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/output/html_capture.h"
#include "host/output/html_page.h"
#include "tests/support/test_support.h"

namespace {

std::string Escaped(const std::string& ansi) { return HtmlAnsi(ansi); }

TEST(HtmlText, ForeignTextIsEscapedAndConverted)
{
    const struct {
        std::string ansi;
        std::string utf8;  // the page's text
    } rows[] = {
        {"plain=1", "plain=1"},
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"<img src=x onerror=\"alert(1)\">", "&lt;img src=x onerror=&quot;alert(1)&quot;&gt;"},
        {"a&amp;b", "a&amp;amp;b"},
        // Control bytes as the text output shows them; TAB stays.
        {"esc=\x1b[31m", "esc=\\x1B[31m"},
        {"cr\rlf\nnul", "cr\\x0Dlf\\x0Anul"},
        {"tab=\tx", "tab=\tx"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        // Shift-JIS to UTF-8, the CP932 forms of the NEC and IBM rows and
        // of the wave dash.
        {test::Ansi("日本語"), "日本語"},
        {test::Ansi("①Ⅲ㈱髙"), "①Ⅲ㈱髙"},
        {"\x81\x60", "\xEF\xBD\x9E"},  // U+FF5E, not U+301C
        {test::Ansi("<設定>"), "&lt;設定&gt;"},
        {test::Ansi("表\\n"), "表\\n"},  // 0x5C as a trail byte stays inside its character
    };
    for (const auto& row : rows) EXPECT_EQ(Escaped(row.ansi), row.utf8) << row.ansi;
}

// A lead byte without its trail byte (0xE9 before a quote, 0x82 last) is
// one byte that is no character, shown as the text output shows it; the
// next byte is kept, and no markup character is left raw. The text is
// converted first, so a character reference cannot be taken as a trail.
TEST(HtmlText, ALoneLeadByteTakesNothingWithIt)
{
    const struct {
        std::string ansi;
        std::string page;
    } rows[] = {
        {"title=\"Caf\xE9\"", "title=&quot;Caf\\xE9&quot;"},
        {"caf\xE9.ini", "caf\\xE9.ini"},
        {"end\x81", "end\\x81"},
        {"end\x82", "end\\x82"},
        {"x\x82", "x\\x82"},
        {"\x82<b>", "\\x82&lt;b&gt;"},
        {"\x82\"q", "\\x82&quot;q"},
        {"\x82&x", "\\x82&amp;x"},
        {"\x82\x1B", "\\x82\\x1B"},
        {"\x85\x40", "\\x85@"},  // a lead and a trail the code page has no character for
        {"\xA0", "\\xA0"},        // a byte the code page has no character for
        {"\x82\xA0\xE9", "\xE3\x81\x82\\xE9"},
    };
    for (const auto& row : rows) {
        const std::string page = Escaped(row.ansi);
        EXPECT_EQ(page, row.page) << row.ansi;
        EXPECT_EQ(page.find_first_of("<>\""), std::string::npos) << page;
    }
}

TEST(HtmlText, Utf8TextIsEscapedOnly)
{
    std::string out;
    const std::string text = "café <b> \x1b";
    AppendHtmlUtf8(out, text.data(), text.size());
    EXPECT_EQ(out, "café &lt;b&gt; \\x1B");
    // By code point: a C1 control as \xNN, a byte that starts no character
    // as its \xNN, and what follows it kept.
    out.clear();
    const std::string more = "a\xC2\x85" "b\xE3\x81\"\xFF\xC3\xA9";
    AppendHtmlUtf8(out, more.data(), more.size());
    EXPECT_EQ(out, "a\\x85b\\xE3\\x81&quot;\\xFF\xC3\xA9");
}

TEST(HtmlText, PolicySourceOfADigest)
{
    // SHA-256 of nothing, as CSP writes it.
    EXPECT_EQ(CspHashSource("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"),
              "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
}

std::vector<std::wstring> WideLines(const std::wstring& body)
{
    std::vector<std::wstring> lines;
    for (const std::wstring_view line : SplitWideLines(body)) lines.emplace_back(line);
    return lines;
}

TEST(HtmlText, Utf16BodyLines)
{
    const struct {
        std::wstring body;
        std::vector<std::wstring> lines;
    } rows[] = {
        {L"", {}},
        {L"caf\u00e9", {L"caf\u00e9"}},
        {L"a\r\nb\nc\rd", {L"a", L"b", L"c", L"d"}},
        {L"a\r\n", {L"a"}},
        {L"\n\n", {L"", L""}},
        {L"a\r\r\nb", {L"a", L"", L"b"}},
    };
    for (const auto& row : rows) EXPECT_EQ(WideLines(row.body), row.lines);

    // The body ends at its first NUL; an odd last byte is no character.
    const uint8_t bytes[] = {0xFF, 0xFE, 'a', 0, '\n', 0, 'b', 0, 0, 0, 'c', 0, 'd'};
    EXPECT_EQ(UnicodeRecordText(bytes, sizeof bytes), L"a\nb");
    const uint8_t odd[] = {0xFF, 0xFE, 'a', 0, 'b'};
    EXPECT_EQ(UnicodeRecordText(odd, sizeof odd), L"a");
    EXPECT_EQ(WideToUtf8(std::wstring_view(L"\u00dcber \xd800", 6)), "Über \xEF\xBF\xBD");  // a lone surrogate as U+FFFD
}

}  // namespace
