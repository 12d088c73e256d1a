#include "host/commands/registration_paths.h"

#include <windows.h>

#include "cfgfile/cfg_file_candidates.h"
#include "classlib/module_function.h"
#include "classlib/unique_resource.h"
#include "pathmacro/path_macro.h"
#include "util/clean_path.h"

namespace {

// Wine's own name for a Linux path; Windows has no such function.
using WineDosFileName = WCHAR*(CDECL*)(const char*);

std::string WineNameOf(const std::string& unixPath)
{
    const HMODULE kernel = GetModuleHandleA("kernel32.dll");
    const auto dosName = kernel ? GetProcAddressAs<WineDosFileName>(kernel, "wine_get_dos_file_name") : nullptr;
    if (!dosName) return std::string();
    WCHAR* wide = dosName(unixPath.c_str());
    if (!wide) return std::string();
    char name[MAX_PATH * 2];
    BOOL lossy = FALSE;
    const int length = WideCharToMultiByte(CP_ACP, 0, wide, -1, name, sizeof name, nullptr, &lossy);
    HeapFree(GetProcessHeap(), 0, wide);
    // A name the code page cannot hold would name another file.
    return length > 0 && !lossy ? std::string(name) : std::string();
}

std::string FullPathOf(const std::string& path)
{
    char full[MAX_PATH];
    char* name = nullptr;
    const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, &name);
    return length > 0 && length < sizeof full ? std::string(full) : std::string();
}

}  // namespace

PatternForm ClassifyPattern(const std::string& path)
{
    // As the capture judges a registration's path.
    if (IsAbsoluteRegistrationPath(path.c_str())) return PatternForm::kFull;
    if (!path.empty() && path[0] == '/' && !(path.size() > 1 && path[1] == '/')) return PatternForm::kUnix;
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
    return CleanPath(ExpandPathMacro(CString(pattern.c_str()))).c_str();
}

size_t CountMatches(const std::string& expanded)
{
    if (expanded.empty()) return 0;
    WIN32_FIND_DATAA found;
    UniqueFindHandle search(FindFirstFileA(expanded.c_str(), &found));
    if (!search) return 0;
    size_t count = 0;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++count;
    } while (FindNextFileA(search.Get(), &found));
    return count;
}
