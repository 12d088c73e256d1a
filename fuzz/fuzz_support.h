// What the fuzz targets share: a check that stops the run with its place,
// heap blocks of exactly a text's size, and a way to cut an input into
// pieces.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// A broken promise is a finding: libFuzzer keeps the input that caused it.
#define FUZZ_CHECK(condition)                                                              \
    do {                                                                                   \
        if (!(condition)) {                                                                \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                  \
        }                                                                                  \
    } while (0)

namespace fuzz {

// A heap block of exactly size bytes (one at least, so that a null pointer
// never stands for an empty buffer): a step past it is a report.
class ExactBuffer {
public:
    explicit ExactBuffer(size_t size) : block_(static_cast<char*>(std::malloc(size ? size : 1))) {}
    ~ExactBuffer() { std::free(block_); }
    ExactBuffer(const ExactBuffer&) = delete;
    ExactBuffer& operator=(const ExactBuffer&) = delete;
    char* get() const { return block_; }

private:
    char* block_;
};

// A text in a heap block of its bytes and the NUL, nothing more.
class ExactText {
public:
    explicit ExactText(const std::string& text) : buffer_(text.size() + 1)
    {
        std::memcpy(buffer_.get(), text.c_str(), text.size() + 1);
    }
    char* get() const { return buffer_.get(); }

private:
    ExactBuffer buffer_;
};

// Length of the text in the first size bytes, size when no NUL is there.
inline size_t BoundedLength(const char* text, size_t size)
{
    const void* nul = std::memchr(text, 0, size);
    return nul ? static_cast<size_t>(static_cast<const char*>(nul) - text) : size;
}

// The input cut at its NUL bytes into exactly count texts (the last takes
// the rest, NULs and all cut off; missing ones are empty).
inline std::vector<std::string> SplitAtNul(const uint8_t* data, size_t size, size_t count)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    while (pieces.size() + 1 < count && start <= size) {
        const void* nul = std::memchr(data + start, 0, size - start);
        const size_t end = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - data) : size;
        pieces.emplace_back(reinterpret_cast<const char*>(data + start), end - start);
        start = end + 1;
        if (!nul) break;
    }
    if (pieces.size() < count && start <= size) {
        std::string last(reinterpret_cast<const char*>(data + start), size - start);
        last.resize(std::strlen(last.c_str()));
        pieces.push_back(last);
    }
    pieces.resize(count);
    return pieces;
}

// Lines cut at LF (the LF dropped), for targets that take a list.
inline std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

}  // namespace fuzz
