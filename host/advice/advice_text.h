// The texts a rule compares: a record's line in the code page it was
// captured in, or UTF-8 for a Unicode record decoded, walked by character
// so that a trail byte is never read as an ASCII one.
#pragma once

#include <string>
#include <string_view>

namespace advice {

enum class Encoding { kAnsi, kUtf8 };

// A word of a rule file (UTF-8) in both encodings a line may be in. The
// code page may have no form of it: then no code-page line holds it.
struct Words {
    std::string utf8, ansi;
    bool hasAnsi = true;
    const std::string* In(Encoding encoding) const
    {
        return encoding == Encoding::kUtf8 ? &utf8 : hasAnsi ? &ansi : nullptr;
    }
};
Words MakeWords(const std::string& utf8);

// UTF-8 to the running code page; false when a character has no form there.
bool Utf8ToAnsi(std::string_view utf8, std::string& ansi);
// UTF-16 to UTF-8.
std::string WideToUtf8Text(std::wstring_view wide);

// Bytes of the character at text[at] (at < text.size()).
size_t CharLength(std::string_view text, size_t at, Encoding encoding);
// ASCII letters folded, character by character; a double-byte character
// is compared as its bytes.
bool EqualNoCase(std::string_view a, std::string_view b, Encoding encoding);
bool StartsWithNoCase(std::string_view text, std::string_view start, Encoding encoding);
bool EndsWithNoCase(std::string_view text, std::string_view end, Encoding encoding);
// Where the first character c (ASCII) stands, npos when none.
size_t FindChar(std::string_view text, char c, Encoding encoding, size_t from = 0);
// Blanks and tabs off both ends (never inside a double-byte character:
// its bytes are never a blank).
std::string_view TrimBlanks(std::string_view text);
// The file name of a path: after its last backslash, slash or colon.
std::string_view FileNameOf(std::string_view path, Encoding encoding);

}  // namespace advice
