#include "fileinfo/disk_file.h"

#include <cstring>
#include <string_view>

#include "classlib/file_names.h"
#include "util/dbcs_string.h"

namespace {

constexpr const char* kDeviceNames[] = {"CON", "PRN", "AUX", "NUL"};
// Followed by one digit from 1 to 9.
constexpr const char* kNumberedDevices[] = {"COM", "LPT"};

bool EqualsIgnoringCase(const char* text, size_t length, const char* name)
{
    return SameFileName(std::string_view(text, length), name);
}

}  // namespace

bool IsDosDeviceName(const char* path)
{
    if (!path) return false;
    // The last component: after the last backslash or slash, or after a
    // drive ("C:COM1").
    size_t start = static_cast<size_t>(FindLastBackslash(path) + 1);
    if (const char* slash = std::strrchr(path + start, '/')) start = static_cast<size_t>(slash - path) + 1;
    if (start == 0 && path[0] != '\0' && path[1] == ':') start = 2;
    // The device is the name before any extension or colon, trailing
    // blanks dropped ("COM1 .txt", "NUL:").
    const char* name = path + start;
    size_t length = std::strcspn(name, ".:");
    while (length > 0 && name[length - 1] == ' ') --length;

    for (const char* device : kDeviceNames)
        if (EqualsIgnoringCase(name, length, device)) return true;
    if (length != 4 || name[3] < '1' || name[3] > '9') return false;
    for (const char* device : kNumberedDevices)
        if (EqualsIgnoringCase(name, 3, device)) return true;
    return false;
}

void OpenDiskFile(CFile& file, const char* path, UINT openFlags)
{
    if (IsDosDeviceName(path)) CFileException::Throw(CFileException::accessDenied, ERROR_BAD_DEVICE, path);
    CFileException error;
    if (!file.Open(path, openFlags, &error)) throw error;
    // Opening a port, a pipe or the console does not wait; reading does.
    if (GetFileType(file.GetHandle()) != FILE_TYPE_DISK) {
        file.Abort();
        CFileException::Throw(CFileException::accessDenied, ERROR_BAD_DEVICE, path);
    }
}
