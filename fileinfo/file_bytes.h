// A ByteSource over an open file, read through one window of 64 KiB, so
// that many small reads near each other cost one ReadFile.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "fileinfo/byte_source.h"

class FileBytes final : public ByteSource {
public:
    // The file stays the caller's; its size is taken now.
    explicit FileBytes(HANDLE file);

    uint64_t Size() const override { return size_; }
    bool ReadAt(uint64_t offset, void* buffer, size_t length) override;

private:
    bool ReadDirect(uint64_t offset, void* buffer, size_t length);

    HANDLE file_;
    uint64_t size_ = 0;
    std::vector<uint8_t> window_;
    uint64_t windowStart_ = 0;
    size_t windowLength_ = 0;
};
