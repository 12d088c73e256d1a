#include "classlib/string_pool.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "classlib/checked_size.h"

namespace {

constexpr size_t kClassStep = 16;
constexpr size_t kLargestPooledBlock = 1040;  // a 1023-byte line, its header and NUL
constexpr int kClassCount = static_cast<int>(kLargestPooledBlock / kClassStep);
// The allocation granularity, so every chunk starts on a multiple of its
// size and a block finds its chunk by masking its address.
constexpr size_t kChunkSize = 64 * 1024;
constexpr size_t kPageSize = 4096;

constexpr size_t kOverhead = sizeof(CStringData) + 1;  // header and NUL
constexpr int kLargestPooledCapacity = static_cast<int>(kLargestPooledBlock - kOverhead);

size_t BlockSizeFor(int capacity)
{
    return (static_cast<size_t>(capacity) + kOverhead + kClassStep - 1) / kClassStep * kClassStep;
}

struct FreeBlock {
    FreeBlock* next;
};

// Lies at the start of its 64 KiB; blocks of one size follow it. Every
// field is read and written under the pool's lock.
struct Chunk {
    Chunk* prev;           // ring of the chunks of this size,
    Chunk* next;           // those with room first
    bool letGo;            // out of the rings since the pool let go of it
    FreeBlock* freed;      // blocks given back
    char* untouched;       // first block never handed out
    char* end;
    LONG used;
    size_t blockSize;
};
constexpr size_t kFirstBlockOffset = (sizeof(Chunk) + kClassStep - 1) / kClassStep * kClassStep;

bool HasRoom(const Chunk* chunk)
{
    return chunk->freed || chunk->untouched + chunk->blockSize <= chunk->end;
}

Chunk* ChunkOf(const void* block)
{
    return reinterpret_cast<Chunk*>(reinterpret_cast<uintptr_t>(block) & ~static_cast<uintptr_t>(kChunkSize - 1));
}

// The class library's strings may be used from any thread; the pool holds
// its lock for a few instructions (never across a system call), so a
// waiter spins a little, then sleeps. Sleep(1), unlike Sleep(0), lets a
// holder of lower priority run, which on one processor is the only way the
// lock comes free. A critical section would need a constructor, and the
// pool serves before any has run. Taking the lock is one locked exchange;
// giving it back is a plain store with release order, which on x86 needs
// no locked instruction: every line captured takes the lock twice.
class PoolGuard {
public:
    explicit PoolGuard(std::atomic<LONG>& lock) : lock_(lock)
    {
        for (int tries = 0; lock_.exchange(1, std::memory_order_acquire) != 0; ++tries) {
            if (tries < kSpins) YieldProcessor();
            else Sleep(1);
        }
    }
    ~PoolGuard() { lock_.store(0, std::memory_order_release); }
    PoolGuard(const PoolGuard&) = delete;
    PoolGuard& operator=(const PoolGuard&) = delete;

private:
    static constexpr int kSpins = 100;
    std::atomic<LONG>& lock_;
};

// Plain zero-initialised data: usable before any constructor has run and
// after every destructor.
struct StringPool {
    std::atomic<LONG> lock;
    Chunk* rings[kClassCount];
    size_t chunks;
};
StringPool g_pool;
PageLocking g_pageLocking;  // zero: the platform's functions

Chunk*& RingFor(StringPool& pool, size_t blockSize) { return pool.rings[blockSize / kClassStep - 1]; }

void Unlink(Chunk*& ring, Chunk* chunk)
{
    if (chunk->next == chunk) {
        ring = nullptr;
    } else {
        chunk->prev->next = chunk->next;
        chunk->next->prev = chunk->prev;
        if (ring == chunk) ring = chunk->next;
    }
}

void PushFront(Chunk*& ring, Chunk* chunk)
{
    if (!ring) {
        chunk->prev = chunk->next = chunk;
    } else {
        chunk->next = ring;
        chunk->prev = ring->prev;
        ring->prev->next = chunk;
        ring->prev = chunk;
    }
    ring = chunk;
}

// One lock brings the pages in about a fifth quicker than a fault each.
// Windows 95 stubs: VirtualLock, VirtualUnlock: BringInPages touches each
// page instead where locking fails, as it always does there.
void BringInPages(void* memory, size_t size)
{
    const PageLocking functions = g_pageLocking;
    const auto lock = functions.lock ? functions.lock : VirtualLock;
    const auto unlock = functions.unlock ? functions.unlock : VirtualUnlock;
    if (lock(memory, size)) {
        unlock(memory, size);
        return;
    }
    auto* const first = static_cast<volatile char*>(memory);
    for (volatile char* page = first; page < first + size; page += kPageSize) *page = 0;
}

// Made outside the lock: the system calls and page faults take far longer
// than anything a holder does.
Chunk* NewChunk(size_t blockSize)
{
    void* memory = VirtualAlloc(nullptr, kChunkSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!memory) return nullptr;
    BringInPages(memory, kChunkSize);
    auto* chunk = static_cast<Chunk*>(memory);
    chunk->letGo = false;
    chunk->freed = nullptr;
    chunk->untouched = static_cast<char*>(memory) + kFirstBlockOffset;
    chunk->end = static_cast<char*>(memory) + kChunkSize;
    chunk->used = 0;
    chunk->blockSize = blockSize;
    return chunk;
}

// A block of the first chunk of the ring, or null when it has no room.
void* TakeFromRing(Chunk*& ring)
{
    Chunk* chunk = ring;
    if (!chunk || !HasRoom(chunk)) return nullptr;
    void* block;
    if (chunk->freed) {
        block = chunk->freed;
        chunk->freed = chunk->freed->next;
    } else {
        block = chunk->untouched;
        chunk->untouched += chunk->blockSize;
    }
    ++chunk->used;
    if (!HasRoom(chunk)) ring = chunk->next;  // the full chunk goes last
    return block;
}

void* TakeBlock(StringPool& pool, size_t blockSize)
{
    {
        const PoolGuard guard(pool.lock);
        if (void* block = TakeFromRing(RingFor(pool, blockSize))) return block;
    }
    Chunk* const fresh = NewChunk(blockSize);
    if (!fresh) return nullptr;
    // Another thread may have added room meanwhile: the fresh chunk serves
    // first all the same, and a trim gives back what stays empty.
    const PoolGuard guard(pool.lock);
    Chunk*& ring = RingFor(pool, blockSize);
    PushFront(ring, fresh);
    ++pool.chunks;
    return TakeFromRing(ring);
}

void GiveBackBlock(StringPool& pool, void* block)
{
    Chunk* const chunk = ChunkOf(block);
    bool emptied = false;
    {
        const PoolGuard guard(pool.lock);
        if (chunk->letGo) {
            // No one takes from it any more: it goes with its last block.
            emptied = --chunk->used == 0;
        } else {
            const bool wasFull = !HasRoom(chunk);
            auto* freed = static_cast<FreeBlock*>(block);
            freed->next = chunk->freed;
            chunk->freed = freed;
            --chunk->used;
            if (wasFull) {
                Chunk*& ring = RingFor(pool, chunk->blockSize);
                Unlink(ring, chunk);
                PushFront(ring, chunk);
            }
        }
    }
    if (emptied) VirtualFree(chunk, 0, MEM_RELEASE);
}

// Takes the empty chunks out of the rings, and lets go of the live ones
// when asked; the empty ones are freed once the lock is released.
void Trim(StringPool& pool, bool letGoOfLive)
{
    Chunk* empty = nullptr;  // linked through next
    {
        const PoolGuard guard(pool.lock);
        for (Chunk*& ring : pool.rings) {
            if (!ring) continue;
            size_t count = 1;
            for (const Chunk* chunk = ring->next; chunk != ring; chunk = chunk->next) ++count;
            Chunk* chunk = ring;
            for (size_t i = 0; i < count; ++i) {
                Chunk* const next = chunk->next;
                if (chunk->used == 0 || letGoOfLive) {
                    Unlink(ring, chunk);
                    --pool.chunks;
                    if (chunk->used == 0) {
                        chunk->next = empty;
                        empty = chunk;
                    } else {
                        chunk->letGo = true;
                    }
                }
                chunk = next;
            }
        }
    }
    while (empty) {
        Chunk* const next = empty->next;
        VirtualFree(empty, 0, MEM_RELEASE);
        empty = next;
    }
}

}  // namespace

CStringData* AllocateStringData(int capacity)
{
    const size_t bytes = CheckedAdd(capacity, kOverhead);  // a negative capacity throws
    CStringData* data;
    if (capacity <= kLargestPooledCapacity) {
        const size_t blockSize = BlockSizeFor(capacity);
        data = static_cast<CStringData*>(TakeBlock(g_pool, blockSize));
        if (!data) throw std::bad_alloc();
        data->nAllocLength = static_cast<int>(blockSize - kOverhead);
    } else {
        data = static_cast<CStringData*>(std::malloc(bytes));
        if (!data) throw std::bad_alloc();
        data->nAllocLength = capacity;
    }
    return data;
}

void FreeStringData(CStringData* data) noexcept
{
    if (data->nAllocLength <= kLargestPooledCapacity) GiveBackBlock(g_pool, data);
    else std::free(data);
}

size_t StringDataFootprint(int length)
{
    if (length <= 0) return 0;  // the shared empty text
    return length <= kLargestPooledCapacity ? BlockSizeFor(length) : static_cast<size_t>(length) + kOverhead;
}

void TrimStringPool() noexcept { Trim(g_pool, false); }

void ReleaseStringPool() noexcept { Trim(g_pool, true); }

size_t StringPoolChunkCount() noexcept
{
    const PoolGuard guard(g_pool.lock);
    return g_pool.chunks;
}

PageLocking SetStringPoolPageLocking(PageLocking functions) noexcept
{
    const PageLocking before = g_pageLocking;
    g_pageLocking = functions;
    return before;
}
