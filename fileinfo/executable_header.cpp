/*
 * Tells MS-DOS, NE, LE and PE files apart from two reads through one buffer: the start of the
 * file, then the place its offset field points to. The pure functions judge only bytes that
 * arrived, so a short read yields fewer facts instead of stale ones. The path functions open the
 * file, run the same reading and pick out one field.
 */
#include "fileinfo/executable_header.h"

#include <cstdio>
#include <cstring>

#include "fileinfo/file_helpers.h"
#include "fileinfo/little_endian.h"
#include "util/log_bridge.h"

namespace {

constexpr size_t kHeaderRead = 1024;
constexpr uint32_t kPESignature = 0x00004550;  // "PE\0\0"
constexpr uint16_t kNESignature = 0x454E;
constexpr uint16_t kLESignature = 0x454C;
constexpr size_t kNewHeaderOffsetField = 0x3C;
// The signature's 4 bytes plus 4 into the file header.
constexpr size_t kTimeStampField = 8;
// 4 signature bytes, 20 of file header and 64 into the optional header make 88, the same place in
// 32-bit and 64-bit images.
constexpr size_t kChecksumField = 0x58;

// Reads from the current file position, so the caller seeks first. A failed read counts as 0
// bytes, and near the end of the file the count is short.
size_t ReadAt(HANDLE file, uint8_t* buffer)
{
    DWORD got = 0;
    if (!ReadFile(file, buffer, static_cast<DWORD>(kHeaderRead), &got, nullptr)) return 0;
    return got;
}

void LogInvalidFile(const char* path)
{
    char line[MAX_PATH + 64];
    std::snprintf(line, sizeof line, "  File %s is invalid file", path);
    WriteDebugLog(line);
}

}  // namespace

bool IsDosHeader(const uint8_t* bytes, size_t length) { return length >= 2 && ReadLe16(bytes) == 0x5A4D; }

bool NewHeaderOffset(const uint8_t* bytes, size_t length, int32_t& offset)
{
    if (length < kNewHeaderOffsetField + 4) return false;
    offset = static_cast<int32_t>(ReadLe32(bytes + kNewHeaderOffsetField));
    return true;
}

void ClassifyNewHeader(const uint8_t* bytes, size_t length, ExecutableHeader& header)
{
    // Any signature not matched below, or too few bytes for one, leaves the file a plain MS-DOS
    // program.
    header.kind = kExecutableDos;
    if (length >= 4 && ReadLe32(bytes) == kPESignature) {
        header.kind = kExecutablePE;
        if (length >= kTimeStampField + 4) {
            header.hasTimeStamp = true;
            header.timeStamp = ReadLe32(bytes + kTimeStampField);
        }
        if (length >= kChecksumField + 4) {
            header.hasChecksum = true;
            header.checksum = ReadLe32(bytes + kChecksumField);
        }
    } else if (length >= 2 && ReadLe16(bytes) == kNESignature) {
        header.kind = kExecutableNE;
    } else if (length >= 2 && ReadLe16(bytes) == kLESignature) {
        header.kind = kExecutableLE;
    }
}

bool ReadExecutableHeader(HANDLE file, const char* path, ExecutableHeader& header)
{
    header = ExecutableHeader{};
    uint8_t buffer[kHeaderRead];
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    size_t length = ReadAt(file, buffer);
    // True here does not mean an executable: the kind is still unreadable, and only a failed seek
    // answers false.
    if (!IsDosHeader(buffer, length)) return true;
    header.kind = kExecutableDos;
    int32_t offset = 0;
    // A file too short for the offset field has no new header to read.
    if (!NewHeaderOffset(buffer, length, offset)) return true;
    // The offset is signed, so 0xFFFFFFF0 seeks to -16 and fails. An offset past the end does
    // seek; the read then gets 0 bytes and the kind stays MS-DOS.
    if (SetFilePointer(file, offset, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) {
        LogInvalidFile(path);
        header.kind = kExecutableUnreadable;
        return false;
    }
    length = ReadAt(file, buffer);
    ClassifyNewHeader(buffer, length, header);
    return true;
}

ExecutableHeader ReadExecutableHeader(const char* path)
{
    ExecutableHeader header;
    UniqueFileHandle file = OpenFileReadOnly(path);
    if (file) ReadExecutableHeader(file.Get(), path, header);
    return header;
}

int GetExecutableType(const char* path) { return ReadExecutableHeader(path).kind; }

int GetPEChecksum(const char* path, DWORD* checksum)
{
    const ExecutableHeader header = ReadExecutableHeader(path);
    // The caller's variable stays untouched on 0. The value is the one stored in the header, not
    // computed from the file.
    if (header.kind != kExecutablePE || !header.hasChecksum) return 0;
    if (checksum) *checksum = header.checksum;
    return 1;
}

int GetPETimeStamp(const char* path, DWORD* timeStamp)
{
    const ExecutableHeader header = ReadExecutableHeader(path);
    if (header.kind != kExecutablePE || !header.hasTimeStamp) return 0;
    if (timeStamp) *timeStamp = header.timeStamp;
    return 1;
}
