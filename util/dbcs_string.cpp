#include "util/dbcs_string.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

bool IsLead(char c) { return IsDBCSLeadByte(static_cast<BYTE>(c)) != 0; }

using Pieces = std::vector<std::string>;

int ApplyListConvention(const Pieces& pieces, int index, char* buffer, int size, int beyond)
{
    const int count = static_cast<int>(pieces.size());
    if (index < 0) return count;
    if (index >= count) return beyond;
    return DbcsCopy(pieces[static_cast<size_t>(index)].c_str(), buffer, size) ? count : -2;
}

std::string UpperCopy(const char* text)
{
    std::string upper(text ? text : "");
    if (!upper.empty()) CharUpperBuffA(&upper[0], static_cast<DWORD>(upper.size()));
    return upper;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;  // anything else counts as 0
}

BYTE PairValue(const char* pair) { return static_cast<BYTE>(HexDigit(pair[0]) * 16 + HexDigit(pair[1])); }

}  // namespace

int DbcsCharLength(const char* text) { return IsLead(text[0]) && text[1] != '\0' ? 2 : 1; }

int DbcsFind(const char* text, const char* find, int start)
{
    if (!text || !find || !*find) return -1;
    const size_t findLength = std::strlen(find);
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

std::string DbcsTrim(const std::string& text)
{
    const char* p = text.c_str();
    size_t first = 0;
    while (p[first] && IsWhiteSpaceByte(p[first])) ++first;
    size_t end = first;
    for (size_t i = first; p[i];) {
        const int length = DbcsCharLength(p + i);
        if (length == 2 || !IsWhiteSpaceByte(p[i])) end = i + length;
        i += length;
    }
    return text.substr(first, end - first);
}

bool DbcsCopy(const char* text, char* buffer, int size)
{
    if (!buffer || size <= 0) return false;
    int used = 0;
    if (text) {
        while (text[used]) {
            const int length = DbcsCharLength(text + used);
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
        if (text[i] == '\\') last = i;
    }
    return last;
}

int SplitByDelimiter(const char* text, const char* delimiter, int index, char* buffer, int size)
{
    if (!text || !*text) return -1;
    Pieces pieces;
    std::string rest = text;
    const size_t delimiterLength = delimiter ? std::strlen(delimiter) : 0;
    for (int hit; (hit = DbcsFind(rest.c_str(), delimiter)) >= 0;) {
        pieces.push_back(DbcsTrim(rest.substr(0, static_cast<size_t>(hit))));
        rest.erase(0, static_cast<size_t>(hit) + delimiterLength);
    }
    if (!rest.empty()) pieces.push_back(DbcsTrim(rest));
    return ApplyListConvention(pieces, index, buffer, size, static_cast<int>(pieces.size()));
}

int SplitQuoted(const char* text, const char* delimiter, const char* quote, int index, char* buffer, int size)
{
    if (!text || !*text) return -1;
    Pieces pieces;
    std::string rest = DbcsTrim(text);
    const size_t delimiterLength = delimiter ? std::strlen(delimiter) : 0;
    const size_t quoteLength = quote ? std::strlen(quote) : 0;
    for (;;) {
        const int d = DbcsFind(rest.c_str(), delimiter);
        const int q = DbcsFind(rest.c_str(), quote);
        if (d < 0) {
            pieces.push_back(DbcsTrim(rest));
            break;
        }
        if (q < 0 || d < q) {
            pieces.push_back(DbcsTrim(rest.substr(0, static_cast<size_t>(d))));
            rest.erase(0, static_cast<size_t>(d) + delimiterLength);
            continue;
        }
        const std::string after = rest.substr(static_cast<size_t>(q) + quoteLength);
        const int close = DbcsFind(after.c_str(), quote);
        if (close < 0) {
            pieces.push_back(DbcsTrim(after));
            break;
        }
        std::string piece = rest.substr(0, static_cast<size_t>(q)) + after.substr(0, static_cast<size_t>(close));
        const std::string tail = after.substr(static_cast<size_t>(close) + quoteLength);
        const int next = DbcsFind(tail.c_str(), delimiter);
        if (next < 0) {
            pieces.push_back(DbcsTrim(piece + tail));
            break;
        }
        pieces.push_back(DbcsTrim(piece + tail.substr(0, static_cast<size_t>(next))));
        rest = tail.substr(static_cast<size_t>(next) + delimiterLength);
    }
    return ApplyListConvention(pieces, index, buffer, size, static_cast<int>(pieces.size()));
}

namespace {

Pieces QuotedPieces(const char* text)
{
    Pieces pieces;
    int open = -1;
    for (int i = 0; text[i]; i += DbcsCharLength(text + i)) {
        if (text[i] != '"') continue;
        if (open < 0) {
            open = i;
        } else {
            pieces.emplace_back(text + open + 1, static_cast<size_t>(i - open - 1));
            open = -1;
        }
    }
    return pieces;
}

}  // namespace

int GetQuotedText(const char* text, int index, char* buffer, int size)
{
    if (!text || !*text) return -1;
    return ApplyListConvention(QuotedPieces(text), index, buffer, size, -1);
}

int GetOptionValue(const char* text, const char* name, char* buffer, int size)
{
    if (!text || !name || !*name || !buffer || size <= 0) return 0;
    const int at = DbcsFind(text, name);
    if (at < 0 || (at > 0 && text[at - 1] != ' ')) return 0;
    const int slash = DbcsFind(text, "/", at + DbcsCharLength(text + at));
    const std::string option =
        DbcsTrim(slash < 0 ? std::string(text + at) : std::string(text + at, static_cast<size_t>(slash - at)));
    const size_t nameLength = std::strlen(name);
    if (option.size() <= nameLength || option[nameLength] != ':') return 0;

    std::string value = option.substr(nameLength + 1);
    const Pieces quoted = value.empty() ? Pieces() : QuotedPieces(value.c_str());
    if (!quoted.empty()) value = quoted.front();
    char bounded[1024];
    DbcsCopy(value.c_str(), bounded, sizeof bounded);
    value = DbcsTrim(bounded);
    if (value.empty()) return 0;
    DbcsCopy(value.c_str(), buffer, size);
    return 1;
}

int MatchPattern(const char* a, const char* b)
{
    if (!a || !b || !*a || !*b) return 0;
    size_t la = std::strlen(a), lb = std::strlen(b);
    const bool starA = a[la - 1] == '*', starB = b[lb - 1] == '*';
    if (starA) --la;
    if (starB) --lb;
    if (!starA && !starB && la != lb) return 0;
    const size_t compared = la < lb ? la : lb;
    for (size_t i = 0; i < compared; ++i) {
        if (a[i] != b[i] && a[i] != '.' && b[i] != '.') return 0;
    }
    return 1;
}

BYTE HexToByte(const char* text)
{
    const std::string upper = UpperCopy(text);
    return upper.size() == 2 ? PairValue(upper.c_str()) : 0;
}

WORD HexToWord(const char* text)
{
    std::string upper = UpperCopy(text);
    if (upper.size() > 4) return 0;
    upper.insert(0, 4 - upper.size(), '0');
    return static_cast<WORD>(PairValue(upper.c_str()) * 256 + PairValue(upper.c_str() + 2));
}

DWORD HexToDword(const char* text)
{
    std::string upper = UpperCopy(text);
    if (upper.size() > 8) return 0;
    upper.insert(0, 8 - upper.size(), '0');
    DWORD value = 0;
    for (int i = 0; i < 8; i += 2) value = (value << 8) | PairValue(upper.c_str() + i);
    return value;
}

int HexToBytes(const char* text, BYTE* buffer, int size)
{
    std::string upper = UpperCopy(text);
    if (upper.size() % 2) upper.insert(0, 1, '0');
    const int count = static_cast<int>(upper.size() / 2);
    if (size < count || (count > 0 && !buffer)) return -1;
    for (int i = 0; i < count; ++i) buffer[i] = PairValue(upper.c_str() + 2 * i);
    return count;
}

void HexToDwordBytes(const char* text, BYTE* buffer)
{
    const std::string upper = UpperCopy(text);
    if (upper.size() != 8 || !buffer) return;
    for (int i = 0; i < 4; ++i) buffer[i] = PairValue(upper.c_str() + 6 - 2 * i);  // least significant first
}

LONG ParseNumber(const char* text)
{
    const std::string upper = UpperCopy(text);
    if (upper.size() >= 3 && upper.compare(0, 2, "0X") == 0) return static_cast<LONG>(HexToDword(upper.c_str() + 2));
    // Decimal as atol reads it: white space, a sign, digits; saturating.
    const char* p = upper.c_str();
    while (IsWhiteSpaceByte(*p)) ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > static_cast<int64_t>(LONG_MAX) + 1) break;
    }
    if (negative) value = -value;
    if (value > LONG_MAX) return LONG_MAX;
    if (value < LONG_MIN) return LONG_MIN;
    return static_cast<LONG>(value);
}

const char* GetMultiString(const char* list, int index)
{
    if (!list || index < 0) return nullptr;
    for (int i = 0; *list; list += std::strlen(list) + 1, ++i) {
        if (i == index) return list;
    }
    return nullptr;
}

const char* GetMultiStringN(const char* buffer, int index, int size)
{
    if (!buffer || index < 0) return nullptr;
    int start = 0;
    for (int i = 0; i < index; ++i) {
        while (start < size && buffer[start]) ++start;
        ++start;  // over the NUL
        if (start >= size) return nullptr;
    }
    return start < size ? buffer + start : nullptr;
}

int GetMultiStringW(const wchar_t* list, int index, char* buffer, int size)
{
    if (buffer && size > 0) buffer[0] = '\0';
    if (!list || index < 0) return 0;
    for (int i = 0; *list; list += wcslen(list) + 1, ++i) {
        if (i != index) continue;
        const int needed = WideCharToMultiByte(CP_ACP, 0, list, -1, nullptr, 0, nullptr, nullptr);
        std::string ansi(static_cast<size_t>(needed > 0 ? needed : 1), '\0');
        WideCharToMultiByte(CP_ACP, 0, list, -1, &ansi[0], needed, nullptr, nullptr);
        DbcsCopy(ansi.c_str(), buffer, size);
        return 1;
    }
    return 0;
}

const void* FindBytes(const void* data, const void* pattern, int count, int length)
{
    if (!data || !pattern || length <= 0) return nullptr;
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (int i = 0; i < count; ++i) {
        if (std::memcmp(bytes + i, pattern, static_cast<size_t>(length)) == 0) return bytes + i;
    }
    return nullptr;
}

int CenterText(const char* text, char* buffer, int, int size)
{
    const int length = text ? static_cast<int>(std::strlen(text)) : 0;
    const int blanks = length >= 78 ? 0 : (79 - length) / 2;
    const std::string centered = std::string(static_cast<size_t>(blanks), ' ') + (text ? text : "");
    if (!DbcsCopy(centered.c_str(), buffer, size)) return 0;
    return static_cast<int>(std::strlen(buffer));
}

int EscapeXmlText(const char* text, char* buffer, int size)
{
    if (!buffer || size <= 0) return 1;
    std::memset(buffer, 0, static_cast<size_t>(size));
    if (!text) return 1;
    int out = 0;
    // A step writes at most six bytes and a NUL must follow.
    for (int i = 0; text[i] && size - out >= 7;) {
        const char c = text[i];
        const char* entity = nullptr;
        switch (c) {
        case '&': entity = "&amp;"; break;
        case '<': entity = "&lt;"; break;
        case '>': entity = "&gt;"; break;
        case '\'': entity = "&apos;"; break;
        case '"': entity = "&quot;"; break;
        default: break;
        }
        if (entity) {
            const size_t length = std::strlen(entity);
            std::memcpy(buffer + out, entity, length);
            out += static_cast<int>(length);
            ++i;
        } else if (IsLead(c) && text[i + 1]) {
            buffer[out++] = c;
            buffer[out++] = text[i + 1];
            i += 2;
        } else {
            const auto byte = static_cast<unsigned char>(c);
            // Control characters, single-byte katakana and a lead byte
            // without its trail are no text of their own.
            buffer[out++] = (byte < 0x20 || byte >= 0x80) ? ' ' : c;
            ++i;
        }
    }
    return 1;
}
