/*
 * Turns a record's raw bytes into UTF-16 and cuts that into lines: the byte-order mark picks the
 * conversion, and the line views point into the converted string, which must outlive them
 * unchanged.
 */
#include "cfgfile/unicode_text.h"

#include <cstring>
#include <cwchar>

#include "util/text_chars.h"

// Code-page text by the rule every output shows it by (util/text_chars.h).
std::wstring CodePageToWide(UINT codePage, const char* text, int length)
{
    if (length <= 0) return std::wstring();
    if (codePage == CP_ACP) return AnsiToWide(text, static_cast<size_t>(length));
    // This call only measures; with an explicit length no terminating NUL is added, so units is
    // exactly the string's size.
    const int units = MultiByteToWideChar(codePage, 0, text, length, nullptr, 0);
    if (units <= 0) return std::wstring();
    std::wstring wide(static_cast<size_t>(units), L'\0');
    MultiByteToWideChar(codePage, 0, text, length, &wide[0], units);
    return wide;
}

std::wstring UnicodeRecordText(const uint8_t* bytes, int32_t count)
{
    if (!bytes || count <= 0) return std::wstring();
    const bool little = count >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE;
    const bool big = count >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF;
    if (little || big) {
        // An odd last byte is dropped: a count of 7 leaves 5 bytes after the mark, so 2 units.
        std::wstring text(static_cast<size_t>(count - 2) / 2, L'\0');
        if (!text.empty()) std::memcpy(&text[0], bytes + 2, text.size() * sizeof(wchar_t));
        if (big)
            for (wchar_t& unit : text) unit = static_cast<wchar_t>((unit & 0xFF) << 8 | unit >> 8);
        text.resize(std::wcslen(text.c_str()));
        return text;
    }
    const bool utf8 = count >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
    const auto* text = reinterpret_cast<const char*>(bytes) + (utf8 ? 3 : 0);
    // The bytes need not hold a NUL, so the scan is bounded by what follows the mark.
    const size_t length = strnlen(text, static_cast<size_t>(count - (utf8 ? 3 : 0)));
    return CodePageToWide(utf8 ? CP_UTF8 : CP_ACP, text, static_cast<int>(length));
}

std::vector<std::wstring_view> SplitWideLines(const std::wstring& text)
{
    std::vector<std::wstring_view> lines;
    const std::wstring_view all(text);
    size_t start = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i] != L'\r' && all[i] != L'\n') continue;
        lines.push_back(all.substr(start, i - start));
        // Steps over the LF of a pair, so a CR-LF does not add an empty line.
        if (all[i] == L'\r' && i + 1 < all.size() && all[i + 1] == L'\n') ++i;
        start = i + 1;
    }
    if (start < all.size()) lines.push_back(all.substr(start));
    return lines;
}
