#include "cfgfile/cfg_file_candidates.h"

#include <cstring>

#include "cfgfile/add_on_selection.h"
#include "fileinfo/file_helpers.h"
#include "pathmacro/path_macro.h"
#include "platform/version.h"
#include "platform/windows_dir.h"
#include "util/dbcs_string.h"
#include "util/product_keys.h"
#include "util/registry.h"

namespace {

constexpr DWORD kRegistrationBuffer = kRegistrationTextBuffer;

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

    CString path = ExpandPathMacro(pattern);
    if (!path.IsEmpty()) {
        char cleaned[1024];
        ReplaceText(path, "\\\\", "\\", cleaned, sizeof cleaned);
        path = cleaned;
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

void AppendAddOns(std::vector<CString>& candidates)
{
    const RegistryKey addOns(HKEY_LOCAL_MACHINE, kAddOnKeyPath);
    if (!addOns.IsOpen()) return;

    const VersionAnswers answers = ReadVersionAnswers();
    // A registration too long for the buffers is skipped, not the rest; the
    // flags end at their first NUL or at the data's end.
    addOns.ForEachValue(kRegistrationBuffer, kRegistrationBuffer, [&](const RegistryValue& value) {
        AppendMatches(value.name.c_str(), value.text.c_str(), answers, candidates);
        return true;
    });
}

}  // namespace

CString MatchFileName(const char* longName, const char* shortName, const char* shortFormOfLong)
{
    if (!*shortName || lstrcmpiA(shortFormOfLong, shortName) == 0) return longName;
    return shortName;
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
