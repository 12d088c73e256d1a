// The bytes of a file, read at an offset: the readers that decide on a
// file's structure take one, so they run over a buffer (in tests) as over a
// file on disk, and never need the whole file in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual uint64_t Size() const = 0;
    // Exactly length bytes from offset; false when they are not all there.
    virtual bool ReadAt(uint64_t offset, void* buffer, size_t length) = 0;
};

// Bytes already in memory.
class MemoryBytes final : public ByteSource {
public:
    MemoryBytes(const void* data, size_t size) : data_(static_cast<const uint8_t*>(data)), size_(size) {}

    uint64_t Size() const override { return size_; }
    bool ReadAt(uint64_t offset, void* buffer, size_t length) override
    {
        if (offset > size_ || length > size_ - offset) return false;
        if (length != 0) std::memcpy(buffer, data_ + offset, length);
        return true;
    }

private:
    const uint8_t* data_;
    size_t size_;
};
