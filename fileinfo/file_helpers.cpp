/*
 * Answers single questions about a path, with 1 for success and 0 for failure. Apart from the path
 * check and the fixed version numbers, each answer rests on the shared read-only open, so a file
 * that cannot be opened that way counts as failed. The handle object closes the file on every
 * return.
 */
#include "fileinfo/file_helpers.h"

UniqueFileHandle OpenFileReadOnly(const char* path)
{
    SECURITY_ATTRIBUTES security = {sizeof security, nullptr, FALSE};
    return UniqueFileHandle(
        CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, &security, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

int GetFileSizeByName(const char* path, DWORD* size)
{
    if (size) *size = 0;
    UniqueFileHandle file = OpenFileReadOnly(path);
    if (!file) return 0;
    DWORD high = 0;
    // A file of 4,294,967,295 bytes has a low word equal to INVALID_FILE_SIZE; only GetLastError
    // tells it from a failure.
    const DWORD low = GetFileSize(file.Get(), &high);
    // A failed query, or a size a 32-bit count cannot hold, is no size.
    if ((low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) || high != 0) return 0;
    if (size) *size = low;
    return 1;
}

// Opens the file rather than looking it up, so a directory, or a file open elsewhere for writing,
// answers 0.
int IsFileExist(const char* path) { return OpenFileReadOnly(path) ? 1 : 0; }

// Reads attributes without opening, so directories count too.
int IsPathExist(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES ? 1 : 0; }

// Date 0x2821 splits into 20 + 1980 = 2000, month 1, day 1; time 0x6C3D into 13 hours, 33 minutes
// and 29 units, or 58 seconds.
DosDateTimeFields SplitDosDateTime(WORD date, WORD time)
{
    DosDateTimeFields fields;
    fields.year = ((date >> 9) & 0x7F) + 1980;
    fields.month = (date >> 5) & 0x0F;
    fields.day = date & 0x1F;
    fields.hour = (time >> 11) & 0x1F;
    fields.minute = (time >> 5) & 0x3F;
    fields.twoSeconds = time & 0x1F;
    return fields;
}

bool ReadDosDateTime(HANDLE file, DosDateTimeFields& fields)
{
    FILETIME written, local;
    SYSTEMTIME system;
    WORD date = 0, time = 0;
    if (!GetFileTime(file, nullptr, nullptr, &written) || !FileTimeToLocalFileTime(&written, &local) ||
        !FileTimeToSystemTime(&local, &system))
        return false;
    // MS-DOS dates run from 1980 to 2107; not every platform refuses others.
    if (system.wYear < 1980 || system.wYear > 2107 || !FileTimeToDosDateTime(&local, &date, &time)) return false;
    fields = SplitDosDateTime(date, time);
    return true;
}

int GetFileDosDateTime(const char* path, int* year, int* month, int* day, int* hour, int* minute, int* twoSeconds)
{
    int* outputs[] = {year, month, day, hour, minute, twoSeconds};
    // Cleared before the open, so both failures below leave zeros. Null outputs are skipped.
    for (int* output : outputs) {
        if (output) *output = 0;
    }
    UniqueFileHandle file = OpenFileReadOnly(path);
    DosDateTimeFields split;
    if (!file || !ReadDosDateTime(file.Get(), split)) return 0;
    // Must keep the order of outputs above, since the two arrays are paired by index.
    const int values[] = {split.year, split.month, split.day, split.hour, split.minute, split.twoSeconds};
    for (int i = 0; i < 6; ++i) {
        if (outputs[i]) *outputs[i] = values[i];
    }
    return 1;
}

int GetFileUtilVersion(int* first, int* second, int* third, int* fourth)
{
    if (first) *first = 2;
    if (second) *second = 10;
    if (third) *third = 31;
    if (fourth) *fourth = 238;
    return 1;
}
