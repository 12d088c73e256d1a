#include "fileinfo/file_bytes.h"

#include <cstring>

namespace {

constexpr size_t kWindowBytes = 64 * 1024;

}  // namespace

FileBytes::FileBytes(HANDLE file) : file_(file)
{
    DWORD high = 0;
    const DWORD low = GetFileSize(file, &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return;  // no size: nothing can be read
    size_ = (static_cast<uint64_t>(high) << 32) | low;
}

bool FileBytes::ReadAt(uint64_t offset, void* buffer, size_t length)
{
    if (offset > size_ || length > size_ - offset) return false;
    if (length == 0) return true;
    if (length > kWindowBytes) return ReadDirect(offset, buffer, length);
    if (offset < windowStart_ || offset + length > windowStart_ + windowLength_) {
        const uint64_t left = size_ - offset;
        const size_t fill = left < kWindowBytes ? static_cast<size_t>(left) : kWindowBytes;
        window_.resize(kWindowBytes);
        windowLength_ = 0;
        if (!ReadDirect(offset, window_.data(), fill)) return false;
        windowStart_ = offset;
        windowLength_ = fill;
    }
    std::memcpy(buffer, window_.data() + (offset - windowStart_), length);
    return true;
}

// SetFilePointer and ReadFile, as Windows 95 has them (no offset in an
// OVERLAPPED for disk files there).
bool FileBytes::ReadDirect(uint64_t offset, void* buffer, size_t length)
{
    LONG high = static_cast<LONG>(offset >> 32);
    if (SetFilePointer(file_, static_cast<LONG>(offset & 0xFFFFFFFFu), &high, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
        GetLastError() != NO_ERROR)
        return false;
    auto* at = static_cast<uint8_t*>(buffer);
    while (length > 0) {
        const DWORD ask = length > 0x40000000u ? 0x40000000u : static_cast<DWORD>(length);
        DWORD got = 0;
        // A short read means the file changed under us: what was asked is not there.
        if (!ReadFile(file_, at, ask, &got, nullptr) || got != ask) return false;
        at += got;
        length -= got;
    }
    return true;
}
