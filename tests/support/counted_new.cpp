/*
 * Counts blocks from operator new until their delete; the counter is atomic because threads may
 * allocate at once.
 */
#include "tests/support/counted_new.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> g_liveAllocations{0};

void Release(void* block) noexcept
{
    if (block) --g_liveAllocations;
    std::free(block);
}
}  // namespace

long LiveAllocations() { return g_liveAllocations; }

void* operator new(size_t size)
{
    // malloc may answer null for size 0, which would pass for exhausted memory.
    void* block = std::malloc(size ? size : 1);
    if (!block) throw std::bad_alloc();
    ++g_liveAllocations;
    return block;
}
void operator delete(void* block) noexcept { Release(block); }
void operator delete(void* block, size_t) noexcept { Release(block); }
