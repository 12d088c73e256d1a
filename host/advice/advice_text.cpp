/*
 * Converts text between UTF-8, UTF-16 and the ANSI code page, and compares and searches it without
 * regard to ASCII case. The comparisons and searches step by CharLength, so a trail byte that
 * looks like a letter or a backslash is not taken for one. Views returned here point into the
 * caller's text.
 */
#include "host/advice/advice_text.h"

#include <windows.h>

#include "util/text_chars.h"

namespace advice {

namespace {

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether the characters of a from its start equal b's, b wholly.
bool PrefixEqual(std::string_view a, std::string_view b, Encoding encoding)
{
    if (a.size() < b.size()) return false;
    for (size_t i = 0; i < b.size();) {
        const size_t length = CharLength(a, i, encoding);
        if (length == 1) {
            // Case is folded for single bytes only; longer characters must match byte for byte.
            if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
        } else if (i + length > b.size() || a.compare(i, length, b, i, length) != 0) {
            return false;
        }
        i += length;
    }
    return true;
}

// Empty means failure as well as empty input, so a caller that must tell them apart tests the
// input first, as Utf8ToAnsi does.
std::wstring Widen(UINT codePage, DWORD flags, std::string_view text)
{
    if (text.empty()) return std::wstring();
    const int size = static_cast<int>(text.size());
    const int units = MultiByteToWideChar(codePage, flags, text.data(), size, nullptr, 0);
    if (units <= 0) return std::wstring();
    std::wstring wide(static_cast<size_t>(units), L'\0');
    MultiByteToWideChar(codePage, flags, text.data(), size, &wide[0], units);
    return wide;
}

}  // namespace

// True only when the text survives the way back unchanged. On false, ansi may still hold the near
// form, so go by the result.
bool Utf8ToAnsi(std::string_view utf8, std::string& ansi)
{
    ansi.clear();
    if (utf8.empty()) return true;
    const std::wstring wide = Widen(CP_UTF8, MB_ERR_INVALID_CHARS, utf8);
    if (wide.empty()) return false;
    BOOL lost = FALSE;
    const int size = static_cast<int>(wide.size());
    const int bytes = WideCharToMultiByte(CP_ACP, 0, wide.data(), size, nullptr, 0, nullptr, &lost);
    if (bytes <= 0 || lost) return false;
    ansi.assign(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), size, &ansi[0], bytes, nullptr, &lost);
    // A character the code page has only a near form of is no form of it.
    return Widen(CP_ACP, 0, ansi) == wide;
}

std::string WideToUtf8Text(std::wstring_view wide)
{
    if (wide.empty()) return std::string();
    const int size = static_cast<int>(wide.size());
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return std::string();
    std::string text(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, &text[0], bytes, nullptr, nullptr);
    return text;
}

Words MakeWords(const std::string& utf8)
{
    Words words;
    words.utf8 = utf8;
    words.hasAnsi = Utf8ToAnsi(utf8, words.ansi);
    return words;
}

// Needs at < text.size() and at on a character's first byte; from inside a character the walk
// would be out of step.
size_t CharLength(std::string_view text, size_t at, Encoding encoding)
{
    const char* start = text.data() + at;
    const char* end = text.data() + text.size();
    if (static_cast<unsigned char>(*start) < 0x80) return 1;
    return encoding == Encoding::kUtf8 ? Utf8CharAt(start, end).length : AnsiCharAt(start, end).length;
}

bool EqualNoCase(std::string_view a, std::string_view b, Encoding encoding)
{
    return a.size() == b.size() && PrefixEqual(a, b, encoding);
}

bool StartsWithNoCase(std::string_view text, std::string_view start, Encoding encoding)
{
    return PrefixEqual(text, start, encoding);
}

bool EndsWithNoCase(std::string_view text, std::string_view end, Encoding encoding)
{
    if (text.size() < end.size()) return false;
    // Only where a character starts.
    const size_t from = text.size() - end.size();
    // In code page 932 the bytes 95 5C are one character: with end "\", from is 1, but the walk
    // goes from 0 to 2, so there is no match.
    for (size_t i = 0; i < text.size(); i += CharLength(text, i, encoding)) {
        if (i == from) return EqualNoCase(text.substr(from), end, encoding);
        if (i > from) return false;
    }
    // The loop stops before text.size(), which is where an empty end would start, so that case is
    // answered here.
    return end.empty();
}

// Gives a byte offset, or npos; from must be a character's start.
size_t FindChar(std::string_view text, char c, Encoding encoding, size_t from)
{
    for (size_t i = from; i < text.size(); i += CharLength(text, i, encoding)) {
        if (text[i] == c) return i;
    }
    return std::string_view::npos;
}

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

std::string_view FileNameOf(std::string_view path, Encoding encoding)
{
    size_t start = 0;
    for (size_t i = 0; i < path.size(); i += CharLength(path, i, encoding)) {
        // For "C:\a\b.txt" start becomes 2, 3, then 5, leaving "b.txt"; a path that ends in a
        // separator gives an empty name.
        if (path[i] == '\\' || path[i] == '/' || path[i] == ':') start = i + 1;
    }
    return path.substr(start);
}

}  // namespace advice
