#include "host/commands/command_arguments.h"

#include <cstdio>

#include "host/output/text_output.h"

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// The code-page form without best fit ('?' where a character has none);
// false when some character has none.
bool NarrowWithoutBestFit(const wchar_t* text, size_t count, UINT codePage, std::string& ansi)
{
    ansi.clear();
    if (count == 0) return true;
    // UTF-8 has a form for every character, and takes neither the flag
    // nor the used-default answer.
    const bool utf8 = codePage == CP_UTF8;
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* used = utf8 ? nullptr : &usedDefault;
    const int wideCount = static_cast<int>(count);
    const int length = WideCharToMultiByte(codePage, flags, text, wideCount, nullptr, 0, nullptr, used);
    if (length <= 0) return false;
    ansi.assign(static_cast<size_t>(length), '\0');
    usedDefault = FALSE;
    WideCharToMultiByte(codePage, flags, text, wideCount, &ansi[0], length, nullptr, used);
    return !usedDefault;
}

// The first character (one or two UTF-16 units) of text without a form.
std::wstring FirstMissing(const std::wstring& text, UINT codePage)
{
    std::string ignored;
    for (size_t i = 0; i < text.size();) {
        const size_t units = IS_HIGH_SURROGATE(text[i]) && i + 1 < text.size() && IS_LOW_SURROGATE(text[i + 1]) ? 2 : 1;
        if (!NarrowWithoutBestFit(text.data() + i, units, codePage, ignored)) return text.substr(i, units);
        i += units;
    }
    return std::wstring();
}

// "é (U+00E9)".
std::string CharacterName(const std::wstring& character)
{
    unsigned long code = character.empty() ? 0 : character[0];
    if (character.size() == 2) code = 0x10000 + ((code - 0xD800) << 10) + (character[1] - 0xDC00u);
    char number[16];
    std::snprintf(number, sizeof number, "U+%04lX", code);
    return WideToUtf8(character) + " (" + number + ")";
}

std::wstring ShortPathOf(const std::wstring& path)
{
    const DWORD size = GetShortPathNameW(path.c_str(), nullptr, 0);
    if (size == 0) return std::wstring();
    std::wstring shortPath(size, L'\0');
    const DWORD length = GetShortPathNameW(path.c_str(), &shortPath[0], size);
    if (length == 0 || length >= size) return std::wstring();
    shortPath.resize(length);
    return shortPath;
}

}  // namespace

std::vector<std::wstring> SplitCommandLine(const wchar_t* p)
{
    std::vector<std::wstring> arguments;
    if (!p) return arguments;
    for (bool quoted = false; *p && (quoted || !IsBlank(*p)); ++p)
        if (*p == L'"') quoted = !quoted;
    for (;;) {
        while (IsBlank(*p)) ++p;
        if (!*p) break;
        std::wstring argument;
        bool quoted = false;
        while (*p && (quoted || !IsBlank(*p))) {
            size_t backslashes = 0;
            while (*p == L'\\') {
                ++backslashes;
                ++p;
            }
            if (*p != L'"') {
                argument.append(backslashes, L'\\');
                if (*p && (quoted || !IsBlank(*p))) argument += *p++;
                continue;
            }
            argument.append(backslashes / 2, L'\\');
            ++p;
            if (backslashes % 2) {
                argument += L'"';
            } else if (quoted && *p == L'"') {
                argument += L'"';
                ++p;
                quoted = false;
            } else {
                quoted = !quoted;
            }
        }
        arguments.push_back(argument);
    }
    return arguments;
}

bool ToCodePageExactly(const std::wstring& text, UINT codePage, std::string& ansi, std::wstring& missing)
{
    if (NarrowWithoutBestFit(text.data(), text.size(), codePage, ansi)) {
        missing.clear();
        return true;
    }
    missing = FirstMissing(text, codePage);
    return false;
}

CommandArgument ReadArgument(const std::wstring& typed, UINT codePage)
{
    CommandArgument argument;
    argument.typed = typed;
    std::wstring missing;
    argument.exact = ToCodePageExactly(typed, codePage, argument.ansi, missing);
    return argument;
}

// Windows 95 stubs: GetShortPathNameW: PlatformShortName, asked only for an
// argument without a code-page form, which a command line kept in the code
// page (95, 98, ME) never holds.
std::wstring PlatformShortName(const std::wstring& path)
{
    std::wstring whole = ShortPathOf(path);
    if (!whole.empty()) return whole;
    // A file yet to be written: its folder's short name, the name as typed.
    const size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos || slash + 1 == path.size()) return std::wstring();
    std::wstring folder = ShortPathOf(path.substr(0, slash + 1));
    if (folder.empty()) return std::wstring();
    if (folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
    return folder + path.substr(slash + 1);
}

bool TakeArgument(const CommandArgument& argument, bool isPath, UINT codePage, ShortNameLookup shortName,
                  std::string& ansi, std::string& refusal)
{
    if (argument.exact) {
        ansi = argument.ansi;
        return true;
    }
    std::wstring missing;
    if (isPath) {
        const std::wstring shortPath = shortName(argument.typed);
        if (!shortPath.empty() && ToCodePageExactly(shortPath, codePage, ansi, missing)) return true;
    }
    const std::string where = " in code page " + std::to_string(codePage) + ": " +
                              CharacterName(FirstMissing(argument.typed, codePage)) + " has no form there";
    refusal = WideToUtf8(argument.typed) +
              (isPath ? " cannot be named" + where + ", and the path has no short name that does"
                      : " cannot be given" + where);
    ansi.clear();
    return false;
}

std::vector<CommandArgument> ProcessArguments()
{
    // Windows 95 and 98 keep the command line in the code page: their wide
    // copy holds nothing a conversion back could lose.
    const UINT codePage = GetACP();
    std::vector<CommandArgument> arguments;
    for (const std::wstring& typed : SplitCommandLine(GetCommandLineW())) arguments.push_back(ReadArgument(typed, codePage));
    return arguments;
}
