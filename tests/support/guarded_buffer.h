// A caller buffer with guard bytes after it, to catch a write past its size.
#pragma once

#include <cstring>
#include <string>
#include <vector>

namespace test {

class GuardedBuffer {
public:
    static constexpr char kGuard = '\x5A';
    static constexpr size_t kGuardBytes = 8;

    explicit GuardedBuffer(int size)
        : bytes_(static_cast<size_t>(size > 0 ? size : 0) + kGuardBytes, kGuard), size_(size)
    {
    }

    // Null for a size of 0, as a caller without a buffer passes.
    char* Data() { return size_ > 0 ? bytes_.data() : nullptr; }
    int Size() const { return size_; }

    bool GuardsIntact() const
    {
        for (size_t i = Capacity(); i < bytes_.size(); ++i)
            if (bytes_[i] != kGuard) return false;
        return true;
    }
    // A NUL inside the buffer (trivially so without one).
    bool Terminated() const { return size_ <= 0 || strnlen(bytes_.data(), Capacity()) < Capacity(); }
    std::string Text() const
    {
        return size_ > 0 ? std::string(bytes_.data(), strnlen(bytes_.data(), Capacity())) : std::string();
    }

private:
    size_t Capacity() const { return static_cast<size_t>(size_ > 0 ? size_ : 0); }

    std::vector<char> bytes_;
    int size_;
};

// The buffer filled by fill(buffer, size) kept to its size.
template <typename Fill>
bool StaysInside(int size, Fill fill)
{
    GuardedBuffer buffer(size);
    fill(buffer.Data(), size);
    return buffer.GuardsIntact();
}

}  // namespace test
