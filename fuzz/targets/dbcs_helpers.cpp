// The double-byte string helpers and the text lists over any bytes. Every
// text lies in a heap block of exactly its length and NUL, every caller
// buffer is exactly its size, so a step past either is a sanitizer report.
//
// Input: one byte of buffer size, then up to three texts split at NUL
// bytes (text, find, replacement).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "util/clean_path.h"
#include "util/dbcs_string.h"
#include "util/text_lists.h"

namespace {

// Byte positions of the character starts of text, as a walk from its first
// byte finds them (a lead byte that stands last is one character).
std::vector<size_t> CharacterStarts(const std::string& text)
{
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size();) {
        starts.push_back(i);
        i += (IsDBCSLeadByte(static_cast<BYTE>(text[i])) && i + 1 < text.size()) ? 2 : 1;
    }
    return starts;
}

bool IsCharacterStart(const std::vector<size_t>& starts, size_t at)
{
    for (size_t start : starts)
        if (start == at) return true;
    return false;
}

// A copy into a buffer of size bytes: a NUL inside, the longest prefix of
// whole characters that fits.
void CheckCopy(const std::string& text, const char* buffer, int size)
{
    const size_t used = fuzz::BoundedLength(buffer, static_cast<size_t>(size));
    FUZZ_CHECK(used < static_cast<size_t>(size));
    FUZZ_CHECK(text.compare(0, used, buffer, used) == 0);
    const std::vector<size_t> starts = CharacterStarts(text);
    FUZZ_CHECK(used == text.size() || IsCharacterStart(starts, used));
    if (used < text.size()) {
        const size_t next = (IsDBCSLeadByte(static_cast<BYTE>(text[used])) && used + 1 < text.size()) ? 2 : 1;
        FUZZ_CHECK(used + next > static_cast<size_t>(size - 1));
    }
}

void CheckFind(const std::string& text, const std::string& find)
{
    fuzz::ExactText exactText(text), exactFind(find);
    const int at = DbcsFind(exactText.get(), exactFind.get());
    if (find.empty()) {
        FUZZ_CHECK(at == -1);
        return;
    }
    const std::vector<size_t> starts = CharacterStarts(text);
    size_t first = std::string::npos;
    for (size_t start : starts)
        if (text.compare(start, find.size(), find) == 0) {
            first = start;
            break;
        }
    FUZZ_CHECK(first == std::string::npos ? at == -1 : at == static_cast<int>(first));

    const int backslash = FindLastBackslash(exactText.get());
    size_t last = std::string::npos;
    for (size_t start : starts)
        if (text[start] == '\\') last = start;
    FUZZ_CHECK(last == std::string::npos ? backslash == -1 : backslash == static_cast<int>(last));
}

void CheckTrim(const std::string& text)
{
    const std::string trimmed = DbcsTrim(text);
    FUZZ_CHECK(text.find(trimmed) != std::string::npos);
    FUZZ_CHECK(trimmed.empty() || !IsWhiteSpaceByte(trimmed.front()));
    // The last character kept is no blank; a trail byte may equal one.
    const std::vector<size_t> starts = CharacterStarts(trimmed);
    if (!starts.empty()) {
        const size_t last = starts.back();
        FUZZ_CHECK(last + 1 < trimmed.size() || !IsWhiteSpaceByte(trimmed[last]));
    }
}

void CheckReplace(const std::string& text, const std::string& find, const std::string& replacement, int size)
{
    fuzz::ExactText exactText(text), exactFind(find), exactReplacement(replacement);
    const CString replaced = ReplaceAll(CString(exactText.get()), exactFind.get(), exactReplacement.get());
    if (find.empty()) FUZZ_CHECK(replaced == CString(exactText.get()));
    // Replacing a text by itself changes nothing.
    FUZZ_CHECK(ReplaceAll(CString(exactText.get()), exactFind.get(), exactFind.get()) == CString(exactText.get()));
    fuzz::ExactBuffer buffer(static_cast<size_t>(size));
    const int copied = ReplaceText(exactText.get(), exactFind.get(), exactReplacement.get(), buffer.get(), size);
    if (size <= 0) {
        FUZZ_CHECK(copied == 0);
        return;
    }
    FUZZ_CHECK(copied == 1);
    CheckCopy(std::string(replaced.c_str(), static_cast<size_t>(replaced.GetLength())), buffer.get(), size);
}

// The list helpers' pieces, each copied into a buffer of exactly size.
void CheckLists(const std::string& text, const std::string& delimiter, const std::string& quote, int size)
{
    fuzz::ExactText exactText(text), exactDelimiter(delimiter), exactQuote(quote);
    fuzz::ExactBuffer buffer(static_cast<size_t>(size));
    const auto eachPiece = [&](auto split) {
        const int count = split(-1);
        for (int index = 0; index < count && index < 8; ++index) {
            if (split(index) == count && size > 0) FUZZ_CHECK(fuzz::BoundedLength(buffer.get(), size) < static_cast<size_t>(size));
        }
    };
    eachPiece([&](int index) { return SplitByDelimiter(exactText.get(), exactDelimiter.get(), index, buffer.get(), size); });
    eachPiece([&](int index) {
        return SplitQuoted(exactText.get(), exactDelimiter.get(), exactQuote.get(), index, buffer.get(), size);
    });
    eachPiece([&](int index) { return GetQuotedText(exactText.get(), index, buffer.get(), size); });
    if (GetOptionValue(exactText.get(), exactDelimiter.get(), buffer.get(), size) == 1)
        FUZZ_CHECK(fuzz::BoundedLength(buffer.get(), size) < static_cast<size_t>(size));
}

// A multi-string without its final NUL: the walk stays inside size bytes.
void CheckMultiString(const uint8_t* data, size_t size)
{
    fuzz::ExactBuffer block(size);
    if (size > 0) std::memcpy(block.get(), data, size);
    for (int index = 0; index < 16; ++index) {
        const char* piece = GetMultiStringN(block.get(), index, static_cast<int>(size));
        if (!piece) break;
        FUZZ_CHECK(piece >= block.get() && piece < block.get() + size);
    }
}

void CheckFindBytes(const std::string& text, const std::string& pattern)
{
    if (pattern.empty() || pattern.size() > text.size()) return;
    fuzz::ExactBuffer data(text.size()), exactPattern(pattern.size());
    std::memcpy(data.get(), text.data(), text.size());
    std::memcpy(exactPattern.get(), pattern.data(), pattern.size());
    const int positions = static_cast<int>(text.size() - pattern.size() + 1);
    const void* hit = FindBytes(data.get(), exactPattern.get(), positions, static_cast<int>(pattern.size()));
    const size_t expected = text.find(pattern);
    FUZZ_CHECK(expected == std::string::npos ? hit == nullptr
                                             : hit == data.get() + expected);
}

// A clean path is its own clean form, holds no slash, and no run of
// backslashes or "." segment past its root, where it has one; it is never
// longer than the path.
void CheckCleanPath(const std::string& text)
{
    const std::string clean = CleanPath(text);
    FUZZ_CHECK(clean.size() <= text.size());
    if (text.size() > 2 && (text[0] == '\\' || text[0] == '/') && (text[1] == '\\' || text[1] == '/') &&
        (text[2] == '\\' || text[2] == '/'))
        return;  // no server: left as it is, slashes aside
    FUZZ_CHECK(CleanPath(clean) == clean);
    const std::vector<size_t> starts = CharacterStarts(clean);
    for (size_t i = 0; i < starts.size(); ++i) {
        const size_t at = starts[i];
        FUZZ_CHECK(clean[at] != '/');
        if (at >= 2 && clean[at] == '\\' && i + 1 < starts.size() && starts[i + 1] == at + 1)
            FUZZ_CHECK(clean[at + 1] != '\\');
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const int bufferSize = data[0] % 64;
    const std::vector<std::string> texts = fuzz::SplitAtNul(data + 1, size - 1, 3);
    const std::string& text = texts[0];
    const std::string& find = texts[1];
    const std::string& replacement = texts[2];

    fuzz::ExactText exact(text);
    for (const char* p = exact.get(); *p; p += DbcsCharLength(p)) FUZZ_CHECK(DbcsCharLength(p) <= 2);
    if (bufferSize > 0) {
        fuzz::ExactBuffer buffer(static_cast<size_t>(bufferSize));
        FUZZ_CHECK(DbcsCopy(exact.get(), buffer.get(), bufferSize));
        CheckCopy(text, buffer.get(), bufferSize);
    }
    CheckFind(text, find);
    CheckTrim(text);
    CheckReplace(text, find, replacement, bufferSize);
    CheckLists(text, find, replacement, bufferSize);
    CheckMultiString(data + 1, size - 1);
    CheckFindBytes(text, find);
    CheckCleanPath(text);
    fuzz::ExactText a(text), b(find);
    MatchPattern(a.get(), b.get());
    return 0;
}
