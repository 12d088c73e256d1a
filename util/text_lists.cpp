/*
 * Picks one piece by index out of a text or a list of NUL-ended texts. The split and quote helpers
 * first collect all pieces in a vector and then let ApplyListConvention choose between count, copy
 * and error, so each call parses the text anew. GetOptionValue reuses the quote scan for its
 * value, while the multi-string functions walk their list directly without building pieces.
 */
#include "util/text_lists.h"

#include <cstring>
#include <string>
#include <vector>

#include "util/dbcs_string.h"

namespace {

using Pieces = std::vector<std::string>;

// A negative index returns before the buffer is touched, so callers can ask for the count without
// one. The splitters pass the count as beyond, so their callers must compare the index with the
// result to know whether a piece was copied; GetQuotedText passes -1.
int ApplyListConvention(const Pieces& pieces, int index, char* buffer, int size, int beyond)
{
    const int count = static_cast<int>(pieces.size());
    if (index < 0) return count;
    if (index >= count) return beyond;
    return DbcsCopy(pieces[static_cast<size_t>(index)].c_str(), buffer, size) ? count : -2;
}

// Quotes pair up from the left and the text between them is kept untrimmed. a"b"c"d gives only b,
// because the last quote has no partner, and "" gives an empty piece.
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

// The first place at or before `last` where find starts in text, stepping
// over double-byte characters as DbcsFind does; -1 when there is none.
int FindStartingBy(const char* text, const char* find, int last)
{
    const size_t findLength = std::strlen(find);
    for (int i = 0; i <= last && text[i]; i += DbcsCharLength(text + i))
        if (std::strncmp(text + i, find, findLength) == 0) return i;
    return -1;
}

}  // namespace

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
    // A delimiter at the very end adds no piece: "a,b," gives 2, while "a,,b" gives 3 with an
    // empty one in the middle. SplitQuoted does count the empty end, so there "a,b," gives 3.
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
        if (d < 0) {
            pieces.push_back(DbcsTrim(rest));
            break;
        }
        // Only a quote that opens at or before the delimiter decides; it is
        // sought only at the places up to there, so a list of many pieces
        // searches neither the whole rest nor a long quote's length beyond
        // the delimiter once a piece.
        const int q = quoteLength ? FindStartingBy(rest.c_str(), quote, d) : -1;
        // No quote opens by the delimiter, so this is a plain piece. A quote starting at the same
        // place as the delimiter goes the quoted way below.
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
        // Text before and after the quoted part joins the piece without the two quotes. With
        // x"a,b"y,c the delimiter is at 3 and the quote at 1, so the piece becomes xa,b plus y,
        // and c is left as the rest.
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

int GetQuotedText(const char* text, int index, char* buffer, int size)
{
    if (!text || !*text) return -1;
    return ApplyListConvention(QuotedPieces(text), index, buffer, size, -1);
}

// Takes the value after name and a colon, up to the next slash. For the name /f, run /f:"a b" /q
// gives a b. Each return of 0 comes before the copy, so the buffer then keeps its content.
int GetOptionValue(const char* text, const char* name, char* buffer, int size)
{
    if (!text || !name || !*name || !buffer || size <= 0) return 0;
    const int at = DbcsFind(text, name);
    if (at < 0 || (at > 0 && text[at - 1] != ' ')) return 0;
    // The search starts one character after the name's start, so a name that begins with a slash
    // does not end its own option.
    const int slash = DbcsFind(text, "/", at + DbcsCharLength(text + at));
    const std::string option =
        DbcsTrim(slash < 0 ? std::string(text + at) : std::string(text + at, static_cast<size_t>(slash - at)));
    const size_t nameLength = std::strlen(name);
    // Refuses a bare name without a value, and a longer option that merely begins with the name,
    // such as /file:x for /f.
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

// Returns a pointer into the list itself. An empty text ends the walk, so the list must close with
// one.
const char* GetMultiString(const char* list, int index)
{
    if (!list || index < 0) return nullptr;
    for (int i = 0; *list; list += std::strlen(list) + 1, ++i) {
        if (i == index) return list;
    }
    return nullptr;
}

// Here size ends the walk, and empty texts count as entries: in the bytes a, NUL, NUL, b, NUL,
// index 1 is the empty text at 2 and index 2 is b.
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
        // The length -1 makes the count include the NUL. If the conversion fails, needed is 0, the
        // second call writes nothing, and the result is an empty text with 1.
        const int needed = WideCharToMultiByte(CP_ACP, 0, list, -1, nullptr, 0, nullptr, nullptr);
        std::string ansi(static_cast<size_t>(needed > 0 ? needed : 1), '\0');
        WideCharToMultiByte(CP_ACP, 0, list, -1, &ansi[0], needed, nullptr, nullptr);
        DbcsCopy(ansi.c_str(), buffer, size);
        return 1;
    }
    return 0;
}
