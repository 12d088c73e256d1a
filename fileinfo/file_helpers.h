// One question each about a file named by its path.
#pragma once

#include <windows.h>

#include "classlib/unique_resource.h"

// The read-only open these helpers share: read access, other readers
// admitted, so a file open for writing elsewhere does not open.
UniqueFileHandle OpenFileReadOnly(const char* path);

// 1 with the size when the file opened and its size fits 32 bits; else 0
// with size 0.
int GetFileSizeByName(const char* path, DWORD* size);
int IsFileExist(const char* path);
int IsPathExist(const char* path);

struct DosDateTimeFields {
    int year, month, day, hour, minute, twoSeconds;
};
// Splits MS-DOS date and time words into their fields.
DosDateTimeFields SplitDosDateTime(WORD date, WORD time);

// The open file's last-write time in local time as MS-DOS fields; false,
// with fields untouched, when it cannot be read or has no MS-DOS form.
bool ReadDosDateTime(HANDLE file, DosDateTimeFields& fields);

// The last-write time in local time as MS-DOS fields (seconds in units of
// two). 0 with every output 0 when the file cannot be read or the time has
// no MS-DOS form.
int GetFileDosDateTime(const char* path, int* year, int* month, int* day, int* hour, int* minute, int* twoSeconds);

// The helpers' own version: 2.10.31.238.
int GetFileUtilVersion(int* first, int* second, int* third, int* fourth);
