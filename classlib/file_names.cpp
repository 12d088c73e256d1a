#include "classlib/file_names.h"

#include <windows.h>

#include <algorithm>

namespace {

bool IsAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

void AppendFileNameKey(std::string_view name, std::string& key)
{
    const size_t start = key.size();
    key.append(name);
    // Without a byte of 0x80 or above there is no double-byte character,
    // and upper case is A to Z in every code page: no trip through the
    // platform's wide texts.
    if (IsAscii(name)) {
        for (size_t i = start; i < key.size(); ++i) key[i] = AsciiUpper(key[i]);
        return;
    }
    CharUpperBuffA(&key[start], static_cast<DWORD>(name.size()));
}

std::string FileNameKey(std::string_view name)
{
    std::string key;
    AppendFileNameKey(name, key);
    return key;
}

bool SameFileName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    if (IsAscii(a) && IsAscii(b))
        return std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return AsciiUpper(x) == AsciiUpper(y); });
    return FileNameKey(a) == FileNameKey(b);
}
