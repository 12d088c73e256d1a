/*
 * Searches, trims, copies and replaces text in the system's ANSI code page, where a character may
 * take one or two bytes. Searching, end trimming and copying step by DbcsCharLength from the start
 * of the string, so a trail byte is not mistaken for a character of its own. MatchPattern and
 * FindBytes compare plain bytes instead.
 */
#include "util/dbcs_string.h"

#include <cstdint>
#include <cstring>

namespace {

bool IsLead(char c) { return IsDBCSLeadByte(static_cast<BYTE>(c)) != 0; }

}  // namespace

// A lead byte right before the terminator counts as one byte, so a walk cannot step over the end.
int DbcsCharLength(const char* text) { return IsLead(text[0]) && text[1] != '\0' ? 2 : 1; }

int DbcsFind(const char* text, const char* find, int start)
{
    if (!text || !find || !*find) return -1;
    const size_t findLength = std::strlen(find);
    // A start inside a two-byte character moves on to the next one: the search begins only at
    // whole characters.
    int i = 0;
    while (i < start && text[i]) i += DbcsCharLength(text + i);
    for (; text[i]; i += DbcsCharLength(text + i)) {
        if (std::strncmp(text + i, find, findLength) == 0) return i;
    }
    return -1;
}

bool IsWhiteSpaceByte(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string DbcsTrimStart(const std::string& text)
{
    const char* p = text.c_str();
    size_t first = 0;
    while (p[first] && IsWhiteSpaceByte(p[first])) ++first;
    return text.substr(first);
}

std::string DbcsTrimEnd(const std::string& text)
{
    // Walked from the start: only there is a trail byte told from a blank.
    const char* p = text.c_str();
    size_t end = 0;
    for (size_t i = 0; p[i];) {
        const int length = DbcsCharLength(p + i);
        if (length == 2 || !IsWhiteSpaceByte(p[i])) end = i + length;
        i += length;
    }
    return text.substr(0, end);
}

std::string DbcsTrim(const std::string& text) { return DbcsTrimEnd(DbcsTrimStart(text)); }

bool DbcsCopy(const char* text, char* buffer, int size)
{
    if (!buffer || size <= 0) return false;
    int used = 0;
    if (text) {
        while (text[used]) {
            const int length = DbcsCharLength(text + used);
            // One byte stays free for the terminator. With size 4, two two-byte characters give
            // used = 2, then 2 + 2 > 3 stops the copy, which still returns true.
            if (used + length > size - 1) break;
            used += length;
        }
        std::memcpy(buffer, text, static_cast<size_t>(used));
    }
    buffer[used] = '\0';
    return true;
}

CString ReplaceAll(const CString& text, const char* find, const char* replacement)
{
    if (!find || !*find) return text;
    const size_t findLength = std::strlen(find);
    CString result;
    const char* rest = text;
    bool found = false;
    // The search resumes behind each hit in the source, so a replacement that contains find is not
    // replaced again.
    for (int hit; (hit = DbcsFind(rest, find)) >= 0; rest += hit + findLength) {
        result += CString(rest, hit);
        result += replacement;
        found = true;
    }
    if (!found) return text;
    result += rest;
    return result;
}

int ReplaceText(const char* text, const char* find, const char* replacement, char* buffer, int size)
{
    return DbcsCopy(ReplaceAll(CString(text), find, replacement), buffer, size) ? 1 : 0;
}

int FindLastBackslash(const char* text)
{
    int last = -1;
    for (int i = 0; text[i] != '\0'; i += DbcsCharLength(text + i)) {
        // In Shift-JIS a trail byte can be 0x5C, the backslash, as in 表 (0x95 0x5C).
        if (text[i] == '\\') last = i;
    }
    return last;
}

int MatchPattern(const char* a, const char* b)
{
    if (!a || !b || !*a || !*b) return 0;
    size_t la = std::strlen(a), lb = std::strlen(b);
    const bool starA = a[la - 1] == '*', starB = b[lb - 1] == '*';
    if (starA) --la;
    if (starB) --lb;
    // Lengths must agree only when neither side ends in a star: "win*" against "win.ini" compares
    // three bytes.
    if (!starA && !starB && la != lb) return 0;
    const size_t compared = la < lb ? la : lb;
    for (size_t i = 0; i < compared; ++i) {
        if (a[i] != b[i] && a[i] != '.' && b[i] != '.') return 0;
    }
    return 1;
}

// count is the number of start positions, so data must have count + length - 1 readable bytes.
const void* FindBytes(const void* data, const void* pattern, int count, int length)
{
    if (!data || !pattern || length <= 0) return nullptr;
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (int i = 0; i < count; ++i) {
        if (std::memcmp(bytes + i, pattern, static_cast<size_t>(length)) == 0) return bytes + i;
    }
    return nullptr;
}
