// What kind of executable a file is, read from its MS-DOS and new headers.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

enum ExecutableKind {
    kExecutableUnreadable = -1,  // no file, no "MZ", or the new header out of reach
    kExecutableDos = 0,
    kExecutableNE = 1,           // 16-bit Windows
    kExecutableLE = 2,           // virtual device driver
    kExecutablePE = 3,           // 32-bit Windows
};

// The facts the header readers decide on, from the bytes that arrived.
struct ExecutableHeader {
    int kind = kExecutableUnreadable;
    bool hasChecksum = false;
    bool hasTimeStamp = false;
    uint32_t checksum = 0;
    uint32_t timeStamp = 0;
};

// The new header's offset from the MS-DOS header; false without "MZ".
// Bytes that did not arrive count as nothing.
bool IsDosHeader(const uint8_t* bytes, size_t length);
bool NewHeaderOffset(const uint8_t* bytes, size_t length, int32_t& offset);
// Kind and PE fields from the bytes read at the new header.
void ClassifyNewHeader(const uint8_t* bytes, size_t length, ExecutableHeader& header);

// Reads the headers of an open file; false (and the log line) when the new
// header's offset cannot be sought.
bool ReadExecutableHeader(HANDLE file, const char* path, ExecutableHeader& header);
// The same for a path; kind -1 when it cannot be opened.
ExecutableHeader ReadExecutableHeader(const char* path);

int GetExecutableType(const char* path);
int GetPEChecksum(const char* path, DWORD* checksum);
int GetPETimeStamp(const char* path, DWORD* timeStamp);
