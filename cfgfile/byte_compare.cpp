/*
 * Measures the common prefix or suffix of two blocks 16 bytes at a time. The SSE2 functions must
 * run only after CanUseSse2 has returned true. Their loops stop at the first unequal 16 bytes or
 * when fewer remain, and the header's word loops find the exact byte.
 */
#include "cfgfile/byte_compare.h"

#include <windows.h>

#include <emmintrin.h>

#include "classlib/module_function.h"

namespace byte_compare_detail {

bool CanUseSse2()
{
    // PF_XMMI64_INSTRUCTIONS_AVAILABLE: the processor has SSE2 and the
    // system saves its registers with each thread.
    constexpr DWORD kSse2Feature = 10;
    // Worked out on the first call and kept. A missing function counts as no SSE2.
    static const bool usable = [] {
        using QueryFunction = BOOL(WINAPI*)(DWORD);
        const HMODULE kernel = GetModuleHandleA("KERNEL32.DLL");
        const QueryFunction query = kernel ? GetProcAddressAs<QueryFunction>(kernel, "IsProcessorFeaturePresent") : nullptr;
        return query && query(kSse2Feature);
    }();
    return usable;
}

// 16 bytes per round, then the word loop for where they part.
__attribute__((target("sse2"))) size_t CommonPrefixLengthSse2(const uint8_t* a, const uint8_t* b, size_t count)
{
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        // One mask bit per equal byte, so 0xFFFF means all 16 match.
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)) != 0xFFFF) break;
    }
    // With the first difference at byte 37, two rounds give 32 and the word loop adds 5.
    return i + CommonPrefixLengthWords(a + i, b + i, count - i);
}

__attribute__((target("sse2"))) size_t CommonSuffixLengthSse2(const uint8_t* aEnd, const uint8_t* bEnd, size_t count)
{
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        // The end pointers stand one past the last byte, so blocks are read backwards from there.
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(aEnd - i - 16));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bEnd - i - 16));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)) != 0xFFFF) break;
    }
    return i + CommonSuffixLengthWords(aEnd - i, bEnd - i, count - i);
}

}  // namespace byte_compare_detail
