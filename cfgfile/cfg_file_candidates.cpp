#include "cfgfile/cfg_file_candidates.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "cfgfile/add_on_selection.h"
#include "cfgfile/record_kind.h"
#include "classlib/file_names.h"
#include "fileinfo/disk_file.h"
#include "fileinfo/file_helpers.h"
#include "pathmacro/path_macro.h"
#include "platform/version.h"
#include "platform/windows_dir.h"
#include "util/clean_path.h"
#include "util/dbcs_string.h"
#include "util/log_bridge.h"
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

// The names of the folders that registrations of single files point into,
// each folder listed once. A look-up of a missing name costs the platform
// a walk of the whole folder (Wine reads it to compare names without
// letter case), so thousands of such registrations into a big folder cost
// the square of its size; one listing answers them all.
class FolderListings {
public:
    // False when the folder surely holds no file or folder of that name
    // (its long or its short name). The first question about a folder is
    // left to the platform: a folder that one registration names is not
    // worth a listing.
    bool MayHold(const CString& folder, const char* name)
    {
        if (!IsListableName(name)) return true;
        Listing& listing = folders_[std::string(folder)];
        if (++listing.asked == 1) return true;
        if (listing.asked == 2) listing.known = List(folder, listing.names);
        return !listing.known || listing.names.count(FileNameKey(name)) > 0;
    }

private:
    struct Listing {
        int asked = 0;
        bool known = false;
        std::unordered_set<std::string> names;  // their FileNameKey
    };

    static bool List(const CString& folder, std::unordered_set<std::string>& names)
    {
        WIN32_FIND_DATAA found;
        UniqueFindHandle search(FindFirstFileA(folder + "*", &found));
        if (!search) {
            // An empty or missing folder holds nothing; any other failure
            // (access denied) leaves each name to the platform.
            const DWORD error = GetLastError();
            return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        }
        do {
            names.insert(FileNameKey(found.cFileName));
            if (found.cAlternateFileName[0]) names.insert(FileNameKey(found.cAlternateFileName));
        } while (FindNextFileA(search.Get(), &found));
        return GetLastError() == ERROR_NO_MORE_FILES;
    }

    std::unordered_map<std::string, Listing> folders_;
};

// "CFGFILE : Registration skipped, its path (300 bytes) is longer than 259
// bytes: ", for the text that follows.
CString TooLongPathLine(const char* what, const CString& path)
{
    CString line;
    line.Format("CFGFILE : %s, its path (%lu bytes) is longer than %lu bytes: ", what,
                static_cast<unsigned long>(path.GetLength()), static_cast<unsigned long>(kLongestCandidatePath));
    return line;
}

// The matches of one registration's pattern, in the order the platform
// lists them.
void AppendMatches(const CString& pattern, const char* flags, const VersionAnswers& answers, FolderListings& folders,
                   std::vector<CString>& candidates)
{
    const AddOnSelection selection = SelectAddOn(flags, answers);
    if (!selection.taken) return;

    const CString path = CleanPath(ExpandPathMacro(pattern));
    switch (JudgeRegistrationPath(path)) {
    case RegistrationPath::kNotAbsolute:
        WriteDebugLog("CFGFILE : Registration skipped, its path is not absolute: " + pattern + " gives \"" + path + "\"");
        return;
    case RegistrationPath::kTooLong:
        WriteDebugLog(TooLongPathLine("Registration skipped", path) + pattern);
        return;
    case RegistrationPath::kUsable: break;
    }
    const int slash = FindLastBackslash(path);
    const CString folder = slash < 0 ? CString() : path.Left(slash + 1);
    if (!folders.MayHold(folder, path.c_str() + slash + 1)) return;

    WIN32_FIND_DATAA found;
    UniqueFindHandle search(FindFirstFileA(path, &found));
    if (!search) return;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        const CString fullPath = folder + OpenableName(folder, found);
        if (static_cast<size_t>(fullPath.GetLength()) > kLongestCandidatePath) {
            WriteDebugLog(TooLongPathLine("Match skipped", fullPath) + fullPath);
            continue;
        }
        // Judged for each match on its own.
        if (selection.onlyIfReadable && !IsFileExist(fullPath)) continue;
        candidates.push_back(RecordKindOf(selection.kind).candidatePrefix + fullPath);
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
    FolderListings folders;
    // A registration too long for the buffers is skipped and logged, not the
    // rest: each registration stands on its own, and one written wrong by
    // some installer must not cost the files of all the others. The flags
    // end at their first NUL or at the data's end.
    addOns.ForEachValue(
        kRegistrationBuffer, kRegistrationBuffer,
        [&](const RegistryValue& value) {
            AppendMatches(value.name.c_str(), value.text.c_str(), answers, folders, candidates);
            return true;
        },
        [](const RegistryValue& value) { WriteDebugLog(TooLongRegistrationLine(value)); });
}

}  // namespace

CString MatchFileName(const char* longName, const char* shortName, const char* shortFormOfLong)
{
    if (!*shortName || SameFileName(shortFormOfLong, shortName)) return longName;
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

bool IsListableName(const char* name)
{
    if (!name || !*name) return false;
    size_t length = 0;
    for (const char* c = name; *c; ++c, ++length) {
        const auto byte = static_cast<unsigned char>(*c);
        if (byte >= 0x80 || byte < 0x20 || std::strchr("*?<>\"|/\\:", byte)) return false;
    }
    // The platform drops trailing dots and blanks before it compares, and
    // finds a device (COM1) in every folder.
    return name[length - 1] != '.' && name[length - 1] != ' ' && !IsDosDeviceName(name);
}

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

RegistrationPath JudgeRegistrationPath(const CString& cleaned)
{
    if (!IsAbsoluteRegistrationPath(cleaned)) return RegistrationPath::kNotAbsolute;
    if (static_cast<size_t>(cleaned.GetLength()) > kLongestCandidatePath) return RegistrationPath::kTooLong;
    return RegistrationPath::kUsable;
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
