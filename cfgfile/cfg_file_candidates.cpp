#include "cfgfile/cfg_file_candidates.h"

#include <cstring>

#include "cfgfile/add_on_selection.h"
#include "fileinfo/file_helpers.h"
#include "pathmacro/path_macro.h"
#include "platform/version.h"
#include "platform/windows_dir.h"
#include "util/dbcs_string.h"
#include "util/log_bridge.h"
#include "util/product_keys.h"
#include "util/registry.h"

namespace {

constexpr DWORD kRegistrationBuffer = 4096;

CString OpenableName(const CString& folder, const WIN32_FIND_DATAA& found)
{
    if (!found.cAlternateFileName[0]) return found.cFileName;
    char shortPath[MAX_PATH];
    const DWORD length = GetShortPathNameA(folder + found.cFileName, shortPath, sizeof shortPath);
    const char* shortForm = length > 0 && length < sizeof shortPath ? shortPath + FindLastBackslash(shortPath) + 1 : "";
    return MatchFileName(found.cFileName, found.cAlternateFileName, shortForm);
}

// The matches of one registration's pattern, in the order the platform
// lists them.
void AppendMatches(const CString& pattern, const char* flags, const VersionAnswers& answers,
                   std::vector<CString>& candidates)
{
    const AddOnSelection selection = SelectAddOn(flags, answers);
    if (!selection.taken) return;

    const CString path = CleanRegistrationPath(ExpandPathMacro(pattern));
    if (!IsAbsoluteRegistrationPath(path)) {
        WriteDebugLog("CFGFILE : Registration skipped, its path is not absolute: " + pattern + " gives \"" + path + "\"");
        return;
    }
    const int slash = FindLastBackslash(path);
    const CString folder = slash < 0 ? CString() : path.Left(slash + 1);

    WIN32_FIND_DATAA found;
    UniqueFindHandle search(FindFirstFileA(path, &found));
    if (!search) return;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        const CString fullPath = folder + OpenableName(folder, found);
        // Judged for each match on its own.
        if (selection.onlyIfReadable && !IsFileExist(fullPath)) continue;
        candidates.push_back(CandidatePrefix(selection.kind) + fullPath);
    } while (FindNextFileA(search.Get(), &found));
}

CString TooLongRegistrationLine(const RegistryValue& value)
{
    CString line;
    if (value.name.empty()) {
        line.Format("CFGFILE : Registration skipped, its pattern is longer than %lu bytes",
                    static_cast<unsigned long>(kRegistrationBuffer - 1));
    } else {
        line.Format("CFGFILE : Registration skipped, its flags (%lu bytes) are longer than %lu bytes: ",
                    static_cast<unsigned long>(value.size), static_cast<unsigned long>(kRegistrationBuffer));
        line += value.name.c_str();
    }
    return line;
}

void AppendAddOns(std::vector<CString>& candidates)
{
    const RegistryKey addOns(HKEY_LOCAL_MACHINE, kAddOnKeyPath);
    if (!addOns.IsOpen()) return;

    const VersionAnswers answers = ReadVersionAnswers();
    // A registration too long for the buffers is skipped and logged, not the
    // rest: each registration stands on its own, and one written wrong by
    // some installer must not cost the files of all the others. The flags
    // end at their first NUL or at the data's end.
    addOns.ForEachValue(
        kRegistrationBuffer, kRegistrationBuffer,
        [&](const RegistryValue& value) {
            AppendMatches(value.name.c_str(), value.text.c_str(), answers, candidates);
            return true;
        },
        [](const RegistryValue& value) { WriteDebugLog(TooLongRegistrationLine(value)); });
}

}  // namespace

CString MatchFileName(const char* longName, const char* shortName, const char* shortFormOfLong)
{
    if (!*shortName || lstrcmpiA(shortFormOfLong, shortName) == 0) return longName;
    return shortName;
}

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsDriveRoot(const char* path)
{
    const char letter = static_cast<char>(path[0] | 0x20);
    return letter >= 'a' && letter <= 'z' && path[1] == ':' && IsSeparator(path[2]);
}

// "server\share": two names, neither empty, a separator between them.
bool IsServerAndShare(const char* path)
{
    int i = 0;
    const auto name = [&] {
        const int start = i;
        while (path[i] != '\0' && !IsSeparator(path[i])) i += DbcsCharLength(path + i);
        return i > start;
    };
    if (!name() || !IsSeparator(path[i])) return false;
    ++i;
    return name();
}

bool StartsWithUnc(const char* path) { return IsSeparator(path[0]) && IsSeparator(path[1]); }

}  // namespace

bool IsAbsoluteRegistrationPath(const char* path)
{
    if (!path) return false;
    if (IsDriveRoot(path)) return true;
    if (!StartsWithUnc(path)) return false;
    const char* rest = path + 2;
    if (rest[0] == '.' && IsSeparator(rest[1])) return false;  // the device namespace
    if (rest[0] == '?' && IsSeparator(rest[1])) {
        rest += 2;
        if (IsDriveRoot(rest)) return true;
        const bool unc = (rest[0] | 0x20) == 'u' && (rest[1] | 0x20) == 'n' && (rest[2] | 0x20) == 'c' &&
                         IsSeparator(rest[3]);
        return unc && IsServerAndShare(rest + 4);
    }
    return IsServerAndShare(rest);
}

CString CleanRegistrationPath(const CString& expanded)
{
    if (expanded.IsEmpty()) return expanded;
    const int root = StartsWithUnc(expanded) ? 2 : 0;
    char cleaned[1024];
    ReplaceText(expanded.c_str() + root, "\\\\", "\\", cleaned, sizeof cleaned);
    return expanded.Left(root) + cleaned;
}

std::vector<CString> StandardCandidates(bool win9x, const CString& windowsDir)
{
    if (win9x) {
        return {"c:\\config.sys", "c:\\autoexec.bat", windowsDir + "\\system.ini", windowsDir + "\\win.ini",
                "c:\\msdos.sys", windowsDir + "\\lmhosts", windowsDir + "\\hosts"};
    }
    return {windowsDir + "\\system.ini", windowsDir + "\\win.ini", windowsDir + "\\system32\\drivers\\etc\\lmhosts",
            windowsDir + "\\system32\\drivers\\etc\\hosts"};
}

std::vector<CString> BuildCandidateList()
{
    const bool win9x = IsWin9x() != 0;
    if (!win9x && !IsWinNT()) return {};
    char windowsDir[261];
    const int length = GetWindowsDir(windowsDir, sizeof windowsDir);
    if (length <= 0 || length >= static_cast<int>(sizeof windowsDir)) windowsDir[0] = '\0';

    std::vector<CString> candidates = StandardCandidates(win9x, windowsDir);
    AppendAddOns(candidates);
    return candidates;
}
