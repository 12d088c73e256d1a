#include "classlib/string_pool.h"

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

constexpr size_t kClassStep = 16;
constexpr size_t kLargestPooledBlock = 1040;  // a 1023-byte line, its header and NUL
constexpr int kClassCount = static_cast<int>(kLargestPooledBlock / kClassStep);
// The allocation granularity, so every chunk starts on a multiple of its
// size and a block finds its chunk by masking its address.
constexpr size_t kChunkSize = 64 * 1024;

constexpr size_t kOverhead = sizeof(CStringData) + 1;  // header and NUL
constexpr int kLargestPooledCapacity = static_cast<int>(kLargestPooledBlock - kOverhead);

size_t BlockSizeFor(int capacity)
{
    return (static_cast<size_t>(capacity) + kOverhead + kClassStep - 1) / kClassStep * kClassStep;
}

struct FreeBlock {
    FreeBlock* next;
};

struct StringPool;

// Lies at the start of its 64 KiB; blocks of one size follow it.
struct Chunk {
    Chunk* prev;           // ring of the owner's chunks of this size,
    Chunk* next;           // those with room first
    StringPool* owner;     // null once the owner let go of it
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
// its lock for a few instructions, so a spin is enough.
class SpinGuard {
public:
    explicit SpinGuard(volatile LONG& lock) : lock_(lock)
    {
        while (InterlockedExchange(const_cast<LONG*>(&lock_), 1) != 0) Sleep(0);
    }
    ~SpinGuard() { InterlockedExchange(const_cast<LONG*>(&lock_), 0); }
    SpinGuard(const SpinGuard&) = delete;
    SpinGuard& operator=(const SpinGuard&) = delete;

private:
    volatile LONG& lock_;
};

// Plain zero-initialised data: usable before any constructor has run and
// after every destructor.
struct StringPool {
    volatile LONG lock;
    Chunk* rings[kClassCount];
    size_t chunks;
};
StringPool g_pool;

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

Chunk* NewChunk(StringPool& pool, size_t blockSize)
{
    void* memory = VirtualAlloc(nullptr, kChunkSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!memory) return nullptr;
    // Its pages brought in at once by one lock, about a fifth quicker than
    // a fault per page; where locking fails they come in as touched.
    if (VirtualLock(memory, kChunkSize)) VirtualUnlock(memory, kChunkSize);
    auto* chunk = static_cast<Chunk*>(memory);
    chunk->owner = &pool;
    chunk->freed = nullptr;
    chunk->untouched = static_cast<char*>(memory) + kFirstBlockOffset;
    chunk->end = static_cast<char*>(memory) + kChunkSize;
    chunk->used = 0;
    chunk->blockSize = blockSize;
    ++pool.chunks;
    return chunk;
}

void* TakeBlock(StringPool& pool, size_t blockSize)
{
    Chunk*& ring = pool.rings[blockSize / kClassStep - 1];
    const SpinGuard guard(pool.lock);
    Chunk* chunk = ring;
    if (!chunk || !HasRoom(chunk)) {
        chunk = NewChunk(pool, blockSize);
        if (!chunk) return nullptr;
        PushFront(ring, chunk);
    }
    void* block;
    if (chunk->freed) {
        block = chunk->freed;
        chunk->freed = chunk->freed->next;
    } else {
        block = chunk->untouched;
        chunk->untouched += blockSize;
    }
    ++chunk->used;
    if (!HasRoom(chunk)) ring = chunk->next;  // the full chunk goes last
    return block;
}

void GiveBackBlock(void* block)
{
    Chunk* chunk = ChunkOf(block);
    StringPool* owner = chunk->owner;
    if (!owner) {
        // Let go of at unload: no one takes from it any more.
        if (InterlockedDecrement(&chunk->used) == 0) VirtualFree(chunk, 0, MEM_RELEASE);
        return;
    }
    Chunk*& ring = owner->rings[chunk->blockSize / kClassStep - 1];
    const SpinGuard guard(owner->lock);
    const bool wasFull = !HasRoom(chunk);
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = chunk->freed;
    chunk->freed = freed;
    --chunk->used;
    if (wasFull) {
        Unlink(ring, chunk);
        PushFront(ring, chunk);
    }
}

// Frees the empty chunks; the live ones are kept, or let go of.
void Trim(StringPool& pool, bool letGoOfLive)
{
    const SpinGuard guard(pool.lock);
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
                if (chunk->used == 0) VirtualFree(chunk, 0, MEM_RELEASE);
                else chunk->owner = nullptr;
            }
            chunk = next;
        }
    }
}

}  // namespace

CStringData* AllocateStringData(int capacity)
{
    if (capacity < 0) capacity = 0;
    CStringData* data;
    if (capacity <= kLargestPooledCapacity) {
        const size_t blockSize = BlockSizeFor(capacity);
        data = static_cast<CStringData*>(TakeBlock(g_pool, blockSize));
        if (!data) throw std::bad_alloc();
        data->nAllocLength = static_cast<int>(blockSize - kOverhead);
    } else {
        data = static_cast<CStringData*>(std::malloc(static_cast<size_t>(capacity) + kOverhead));
        if (!data) throw std::bad_alloc();
        data->nAllocLength = capacity;
    }
    return data;
}

void FreeStringData(CStringData* data) noexcept
{
    if (data->nAllocLength <= kLargestPooledCapacity) GiveBackBlock(data);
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
    const SpinGuard guard(g_pool.lock);
    return g_pool.chunks;
}
