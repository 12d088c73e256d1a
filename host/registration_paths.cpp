/*
 * Sorts a typed path by its form, turns it into a Windows path, expands its macros and counts the
 * files it matches. ClassifyPattern's result is what WindowsFormOf expects as form, and
 * ExpandedPattern's result is what CountMatches searches for. Failed conversions come back as
 * empty strings, and CountMatches answers 0 for one.
 */
#include "host/registration_paths.h"

#include <windows.h>

#include "classlib/module_function.h"
#include "classlib/unique_resource.h"
#include "pathmacro/path_macro.h"
#include "util/dbcs_string.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Wine's own name for a Linux path; Windows has no such function.
using WineDosFileName = WCHAR*(CDECL*)(const char*);

std::string WineNameOf(const std::string& unixPath)
{
    const HMODULE kernel = GetModuleHandleA("kernel32.dll");
    // Looked up at run time, as linking to the name would keep the program from loading on
    // Windows. Without it the result is empty and WindowsFormOf falls back to FullPathOf.
    const auto dosName = kernel ? GetProcAddressAs<WineDosFileName>(kernel, "wine_get_dos_file_name") : nullptr;
    if (!dosName) return std::string();
    WCHAR* wide = dosName(unixPath.c_str());
    if (!wide) return std::string();
    char name[MAX_PATH * 2];
    BOOL lossy = FALSE;
    const int length = WideCharToMultiByte(CP_ACP, 0, wide, -1, name, sizeof name, nullptr, &lossy);
    // The name was allocated by the callee from the process heap, so it is released there, after
    // the conversion and on success or failure alike.
    HeapFree(GetProcessHeap(), 0, wide);
    // A name the code page cannot hold would name another file.
    return length > 0 && !lossy ? std::string(name) : std::string();
}

std::string FullPathOf(const std::string& path)
{
    char full[MAX_PATH];
    char* name = nullptr;
    const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, &name);
    // GetFullPathNameA returns 0 on failure, and the size it needs when the buffer is too small,
    // so only a length below the buffer's size means that full was filled.
    return length > 0 && length < sizeof full ? std::string(full) : std::string();
}

}  // namespace

PatternForm ClassifyPattern(const std::string& path)
{
    // The separator is required: "C:\a" is full, but "C:a" depends on the drive's current folder
    // and ends up relative.
    if (path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == ':' && IsSeparator(path[2])) return PatternForm::kFull;
    // Tested before the single slash below, so that "//server/share" is full while "/etc/a" is a
    // Unix path.
    if (path.size() >= 3 && IsSeparator(path[0]) && IsSeparator(path[1]) && !IsSeparator(path[2]))
        return PatternForm::kFull;  // \\server\share
    if (!path.empty() && path[0] == '/') return PatternForm::kUnix;
    return PatternForm::kRelative;
}

bool StartsWithMacro(const std::string& pattern) { return pattern.compare(0, 2, "$(") == 0; }

std::string WindowsFormOf(const std::string& path, PatternForm form)
{
    switch (form) {
    case PatternForm::kUnix: {
        const std::string wine = WineNameOf(path);
        return wine.empty() ? FullPathOf(path) : wine;
    }
    case PatternForm::kRelative: return FullPathOf(path);
    case PatternForm::kFull: break;
    }
    return path;
}

std::string ExpandedPattern(const std::string& pattern)
{
    std::string path = ExpandPathMacro(CString(pattern.c_str())).c_str();
    // Slashes are turned first, so that a doubled one, as in "a//b", becomes a doubled backslash
    // that the replacement below can find.
    for (char& c : path)
        if (c == '/') c = '\\';  // no trail byte of the code page is a slash
    if (path.empty()) return path;
    char cleaned[1024];
    ReplaceText(path.c_str(), "\\\\", "\\", cleaned, sizeof cleaned);
    return cleaned;
}

size_t CountMatches(const std::string& expanded)
{
    if (expanded.empty()) return 0;
    WIN32_FIND_DATAA found;
    UniqueFindHandle search(FindFirstFileA(expanded.c_str(), &found));
    if (!search) return 0;
    size_t count = 0;
    do {
        // The first match is already in found, hence the test at the loop's end. Folders are
        // skipped, which also leaves out "." and "..".
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++count;
    } while (FindNextFileA(search.Get(), &found));
    return count;
}
