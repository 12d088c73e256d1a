// The candidate list of many registrations that name files missing from a
// big folder, against what the platform itself takes to look each name up
// there. Writes its registrations into the prefix's AddOnCfgFiles key and
// removes them after.
//   registration_bench.exe [--quick]
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "cfgfile/cfg_file_candidates.h"
#include "util/product_keys.h"

namespace {

// Only builds the path and creates nothing. It ends in a backslash, so callers append file names
// or "*" directly.
std::string TempFolder(const char* name)
{
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    return std::string(temp) + name + "\\";
}

// Fills the folder with empty files, as only their names matter here. A folder that already exists
// is used as it is, since the result of CreateDirectoryA is ignored.
void MakeFiles(const std::string& folder, int count)
{
    CreateDirectoryA(folder.c_str(), nullptr);
    for (int i = 0; i < count; ++i) {
        const std::string path = folder + "present" + std::to_string(i) + ".ini";
        const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        CloseHandle(file);
    }
}

// Deletes the files directly inside, then the folder. Subfolders are left alone, and
// RemoveDirectoryA removes only an empty folder, so one with a subfolder stays. A folder that does
// not exist is no error, which lets main call this before anything is made.
void RemoveFolder(const std::string& folder)
{
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA((folder + found.cFileName).c_str());
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    RemoveDirectoryA(folder.c_str());
}

// MakeFiles names its files "present...", so none of these "missing..." names matches one of them,
// even in the full folder.
std::vector<std::string> MissingNames(const std::string& folder, int count)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back(folder + "missing" + std::to_string(i) + ".ini");
    return names;
}

// Each pattern becomes the name of a registry value and "ALL" its data. The size 4 is the three
// letters and their NUL.
void Register(const std::vector<std::string>& patterns)
{
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, kAddOnKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    for (const std::string& pattern : patterns)
        RegSetValueExA(key, pattern.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>("ALL"), 4);
    RegCloseKey(key);
}

// Deletes the key with all its values in one call. The result is ignored, so a key that is not
// there yet does no harm.
void Unregister() { RegDeleteKeyA(HKEY_LOCAL_MACHINE, kAddOnKeyPath); }

// The platform's part: one look-up of each name, as the candidate list
// makes it.
void LookUpEach(const std::vector<std::string>& names)
{
    WIN32_FIND_DATAA found;
    for (const std::string& name : names) {
        const HANDLE search = FindFirstFileA(name.c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) FindClose(search);
    }
}

// The floor of answering them from the folder: one listing of it.
void ListOnce(const std::string& folder)
{
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    // The empty body is intended: only the cost of walking the entries is wanted. For the folder
    // that does not exist the function has already returned above, so there the floor is nearly
    // all registry enumeration.
    while (FindNextFileA(search, &found)) {
    }
    FindClose(search);
}

// A second way to ask for each name, which needs no search handle to be opened and closed.
void AttributesOfEach(const std::vector<std::string>& names)
{
    for (const std::string& name : names) GetFileAttributesA(name.c_str());
}

void EnumerateRegistrations()
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kAddOnKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    std::vector<char> name(4096), data(4096);
    for (DWORD index = 0;; ++index) {
        // RegEnumValueA overwrites both sizes with the lengths it found, so they are set back to
        // the full buffer before each call. Otherwise a short value would leave too little room
        // for a longer one after it.
        DWORD nameSize = 4096, dataSize = 4096, type = 0;
        // Any failure ends the loop, the normal one being that no values are left.
        if (RegEnumValueA(key, index, name.data(), &nameSize, nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                          &dataSize) != ERROR_SUCCESS)
            break;
    }
    RegCloseKey(key);
}

}  // namespace

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int count = quick ? 2000 : 10000;
    const int rounds = quick ? 3 : 5;
    Goals goals;

    const std::string big = TempFolder("vsk_bench_big_folder");
    const std::string none = TempFolder("vsk_bench_no_folder");
    // Clears what an interrupted run may have left, so that the folder holds exactly count files.
    RemoveFolder(big);
    MakeFiles(big, count);

    // The first pass names files in the full folder, the second in a folder that is never created.
    // Both use the same number of registrations.
    for (int which = 0; which < 2; ++which) {
        const std::string& folder = which == 0 ? big : none;
        const std::vector<std::string> names = MissingNames(folder, count);
        // Drops the names of the pass before. Without this the second pass would measure both
        // sets, 20000 registrations in place of 10000.
        Unregister();
        Register(names);
        // The floor: the registrations enumerated and the folder listed once.
        Timings candidates, floor;
        // Set by each timed call and printed as the number of entries. The last call's value
        // remains.
        size_t listed = 0;
        TimeInTurns(
            rounds, candidates, [&] { listed = BuildCandidateList().size(); }, floor,
            [&] {
                EnumerateRegistrations();
                ListOnce(folder);
            });
        // The platform's own look-ups of each name, once: on the big folder
        // each walks the whole folder.
        const double find = TimeOnce([&] { LookUpEach(names); });
        const double attributes = TimeOnce([&] { AttributesOfEach(names); });
        // Compares the fastest runs of both sides: 0.030 s against a floor of 0.020 s gives 1.5,
        // which meets the goal of at most 2.
        const double ratio = candidates.Min() / floor.Min();
        const bool met = goals.AtMost(ratio, 2.0);
        std::printf("%d registrations of missing files %s: candidate list %.3f/%.3f s (%zu entries); "
                    "floor (RegEnumValueA of each, one listing of the folder) %.3f/%.3f s; ratio %.2f (goal <= 2): %s; "
                    "the platform's look-up of each name: FindFirstFileA %.3f s, GetFileAttributesA %.3f s\n",
                    count, which == 0 ? "in a folder of as many files" : "in a folder that does not exist",
                    candidates.Min(), candidates.Median(), listed, floor.Min(), floor.Median(), ratio,
                    Goals::Verdict(met), find, attributes);
    }
    // Only the big folder needs removing, as the other was never made. The key goes as a whole,
    // including registrations that were there before the run.
    Unregister();
    RemoveFolder(big);
    return goals.ExitCode();
}
