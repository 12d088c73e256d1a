/*
 * Gives a test a folder on a tiny volume, where a full disk is quick to reach. The constructor
 * accepts the folder or records in whyNot_ why it cannot; an accepted folder is emptied then and
 * again by the destructor.
 */
#include "tests/support/small_disk.h"

#include <windows.h>

#include <algorithm>

#include "classlib/unique_resource.h"
#include "tests/support/test_support.h"

namespace test {

namespace {

// The program's file name without folder and extension: "C:\t\disk_test.exe" gives "disk_test".
std::string ProgramName()
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string name(path);
    name = name.substr(name.find_last_of('\\') + 1);
    return name.substr(0, name.rfind('.'));
}

}  // namespace

SmallDisk::SmallDisk()
{
    const std::string root = BuildDir() + "small_disk\\";
    const std::string folder = root + ProgramName() + "\\";
    if (GetFileAttributesA((root + ProgramName() + ".skip").c_str()) != INVALID_FILE_ATTRIBUTES) {
        whyNot_ = "no small disk: " + ReadFileBytes(root + ProgramName() + ".skip");
        return;
    }
    ULARGE_INTEGER available = {}, total = {};
    // If nothing is mounted there, the folder reports the size of the drive around it; the limit
    // of 1 MiB keeps Fill from filling that drive.
    if (!GetDiskFreeSpaceExA(folder.c_str(), &available, &total, nullptr) || total.QuadPart > 1024 * 1024) {
        whyNot_ = "no small disk at " + folder + ": run the test through ctest, whose fixture mounts it";
        return;
    }
    path_ = folder;
    Empty();
}

SmallDisk::~SmallDisk()
{
    if (Ready()) Empty();
}

std::vector<std::string> FileNamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    UniqueFindHandle search(FindFirstFileA((folder + "*").c_str(), &found));
    if (!search) return names;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.emplace_back(found.cFileName);
    } while (FindNextFileA(search.Get(), &found));
    // The order of a search depends on the file system, so sorting makes lists comparable.
    std::sort(names.begin(), names.end());
    return names;
}

void SmallDisk::Empty() const
{
    for (const std::string& name : Names()) {
        // DeleteFileA refuses read-only files.
        SetFileAttributesA(File(name).c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(File(name).c_str());
    }
}

void SmallDisk::Fill() const
{
    UniqueFileHandle file(CreateFileA(File("filler").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    const std::string block(4096, 'f');
    // The block halves at each short or failed write, from 4096 down to 1 and then 0, so even the
    // last free bytes are tried.
    for (size_t size = block.size(); size > 0;) {
        DWORD written = 0;
        // A full disk answers with fewer bytes written, or a failure.
        if (!WriteFile(file.Get(), block.data(), static_cast<DWORD>(size), &written, nullptr) || written < size) size /= 2;
    }
}

}  // namespace test
