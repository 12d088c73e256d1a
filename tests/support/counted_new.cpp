#include "tests/support/counted_new.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> g_liveAllocations{0};
std::atomic<size_t> g_failFrom{0};

void Release(void* block) noexcept
{
    if (block) --g_liveAllocations;
    std::free(block);
}
}  // namespace

long LiveAllocations() { return g_liveAllocations; }

void FailAllocationsFrom(size_t bytes) { g_failFrom = bytes; }

void* operator new(size_t size)
{
    const size_t failFrom = g_failFrom;
    if (failFrom != 0 && size >= failFrom) throw std::bad_alloc();
    void* block = std::malloc(size ? size : 1);
    if (!block) throw std::bad_alloc();
    ++g_liveAllocations;
    return block;
}
void operator delete(void* block) noexcept { Release(block); }
void operator delete(void* block, size_t) noexcept { Release(block); }
