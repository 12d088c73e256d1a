// Equal runs of two byte blocks, found a word at a time: the C runtime's
// memcmp is a byte loop on some platforms, and a call per short line costs
// more than its bytes. Long blocks go 16 bytes at a time where the
// processor and Windows both take SSE2.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace byte_compare_detail {

// Below this, a block is compared inline: most are short lines.
constexpr size_t kWideBlock = 64;

// True when SSE2 may be used: asked of Windows once (Windows 95 and NT 4.0
// lack the question, and 95 does not keep the SSE registers of a thread).
bool CanUseSse2();

size_t CommonPrefixLengthSse2(const uint8_t* a, const uint8_t* b, size_t count);
size_t CommonSuffixLengthSse2(const uint8_t* aEnd, const uint8_t* bEnd, size_t count);

inline size_t CommonPrefixLengthWords(const uint8_t* a, const uint8_t* b, size_t count)
{
    size_t i = 0;
    // Two words per round, their differences folded into one test: more
    // would not stay in the x86's few registers.
    for (; i + 8 <= count; i += 8) {
        uint32_t x0, y0, x1, y1;
        std::memcpy(&x0, a + i, 4);
        std::memcpy(&y0, b + i, 4);
        std::memcpy(&x1, a + i + 4, 4);
        std::memcpy(&y1, b + i + 4, 4);
        if (((x0 ^ y0) | (x1 ^ y1)) != 0) break;
    }
    for (; i + 4 <= count; i += 4) {
        uint32_t x, y;
        std::memcpy(&x, a + i, 4);
        std::memcpy(&y, b + i, 4);
        if (x != y) break;
    }
    while (i < count && a[i] == b[i]) ++i;
    return i;
}

inline size_t CommonSuffixLengthWords(const uint8_t* aEnd, const uint8_t* bEnd, size_t count)
{
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint32_t x0, y0, x1, y1;
        std::memcpy(&x0, aEnd - i - 8, 4);
        std::memcpy(&y0, bEnd - i - 8, 4);
        std::memcpy(&x1, aEnd - i - 4, 4);
        std::memcpy(&y1, bEnd - i - 4, 4);
        if (((x0 ^ y0) | (x1 ^ y1)) != 0) break;
    }
    for (; i + 4 <= count; i += 4) {
        uint32_t x, y;
        std::memcpy(&x, aEnd - i - 4, 4);
        std::memcpy(&y, bEnd - i - 4, 4);
        if (x != y) break;
    }
    while (i < count && aEnd[-1 - static_cast<ptrdiff_t>(i)] == bEnd[-1 - static_cast<ptrdiff_t>(i)]) ++i;
    return i;
}

}  // namespace byte_compare_detail

// The bytes both blocks share from their first byte: the length of the
// longest common prefix of a[0, count) and b[0, count).
inline size_t CommonPrefixLength(const uint8_t* a, const uint8_t* b, size_t count)
{
    using namespace byte_compare_detail;
    return count >= kWideBlock && CanUseSse2() ? CommonPrefixLengthSse2(a, b, count) : CommonPrefixLengthWords(a, b, count);
}

// The bytes both blocks share at their ends: the length of the longest
// common suffix of a[0, count) and b[0, count).
inline size_t CommonSuffixLength(const uint8_t* aEnd, const uint8_t* bEnd, size_t count)
{
    using namespace byte_compare_detail;
    return count >= kWideBlock && CanUseSse2() ? CommonSuffixLengthSse2(aEnd, bEnd, count)
                                               : CommonSuffixLengthWords(aEnd, bEnd, count);
}

inline bool SameBytes(const uint8_t* a, const uint8_t* b, size_t count)
{
    return a == b || CommonPrefixLength(a, b, count) == count;
}

// Lines loaded beside their twins share one block: equal at once. Bytes
// are compared inline, a word at a time: a call per short line costs more.
inline bool SameLine(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           SameBytes(reinterpret_cast<const uint8_t*>(a.data()), reinterpret_cast<const uint8_t*>(b.data()), a.size());
}
