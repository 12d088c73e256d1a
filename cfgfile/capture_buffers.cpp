#include "cfgfile/capture_buffers.h"

#include <windows.h>

#include <malloc.h>

#include <algorithm>
#include <new>

#include "cfgfile/cfg_file_list.h"

namespace {

constexpr size_t kPageSize = 4096;
constexpr size_t kLargestLockPiece = 4 * 1024 * 1024;

struct KeptBuffer {
    uint8_t* bytes;
    size_t capacity;
};

// Sorted by capacity; plain data, so that it is there before the first
// constructor and after the last destructor. The module runs one capture
// at a time.
constexpr size_t kMostKeptBuffers = 256;
KeptBuffer g_kept[kMostKeptBuffers];
size_t g_keptCount = 0;
size_t g_keptBytes = 0;
size_t g_lockPiece = 0;  // 0 until asked, then the piece or 1 for none

// Windows 95 stubs: GetProcessWorkingSetSize, VirtualLock, VirtualUnlock:
// PopulatePages touches each page where the working set cannot be read or
// a lock fails, as both always do there.
CaptureMemoryPlatform RealPlatform()
{
    CaptureMemoryPlatform platform;
    platform.allocate = CCfgFileData::AllocateBytes;
    platform.getProcessWorkingSetSize = GetProcessWorkingSetSize;
    platform.virtualLock = VirtualLock;
    platform.virtualUnlock = VirtualUnlock;
    return platform;
}

CaptureMemoryPlatform g_platform = RealPlatform();

size_t LockPieceSize()
{
    SIZE_T minimum = 0, maximum = 0;
    if (!g_platform.getProcessWorkingSetSize(GetCurrentProcess(), &minimum, &maximum) || minimum < 4 * kPageSize)
        return 0;
    // A quarter of the smallest working set, so that the lock never asks
    // for more than the process may hold.
    return std::min(kLargestLockPiece, static_cast<size_t>(minimum) / 4 / kPageSize * kPageSize);
}

void TouchPages(uint8_t* first, uint8_t* end)
{
    for (uint8_t* page = first; page < end; page += kPageSize) *page = 0;
}

}  // namespace

CaptureMemoryPlatform RealCaptureMemoryPlatform() { return RealPlatform(); }

void SetCaptureMemoryPlatform(const CaptureMemoryPlatform& platform)
{
    g_platform = platform;
    g_lockPiece = 0;
}

bool KeptBufferFits(size_t capacity, size_t size) { return capacity >= size && capacity - size <= size / 4; }

void PopulatePages(void* block, size_t size)
{
    auto* bytes = static_cast<uint8_t*>(block);
    size_t done = 0;
    if (size >= kSmallestKeptBuffer) {
        if (g_lockPiece == 0) g_lockPiece = std::max<size_t>(LockPieceSize(), 1);
        const size_t piece = g_lockPiece;
        while (done < size) {
            const size_t part = std::min(piece, size - done);
            if (piece == 1 || !g_platform.virtualLock(bytes + done, part)) break;
            g_platform.virtualUnlock(bytes + done, part);
            done += part;
        }
    }
    TouchPages(bytes + done, bytes + size);
}

void KeepByteBuffers(CCfgFileList& list)
{
    for (POSITION position = list.GetHeadPosition(); position && g_keptCount < kMostKeptBuffers;) {
        CCfgFileData* record = CCfgFileList::GetNext(position);
        if (!record->m_pBytes) continue;
        const size_t capacity = _msize(record->m_pBytes);
        if (capacity == static_cast<size_t>(-1) || capacity < kSmallestKeptBuffer ||
            g_keptBytes + capacity > kKeptByteBufferLimit)
            continue;
        KeptBuffer* const end = g_kept + g_keptCount;
        KeptBuffer* const at = std::upper_bound(g_kept, end, capacity,
                                                [](size_t value, const KeptBuffer& kept) { return value < kept.capacity; });
        std::move_backward(at, end, end + 1);
        *at = {record->m_pBytes, capacity};
        ++g_keptCount;
        g_keptBytes += capacity;
        record->m_pBytes = nullptr;
        record->m_nByteCount = 0;
    }
}

uint8_t* TakeByteBuffer(int32_t size)
{
    const size_t wanted = size > 0 ? static_cast<size_t>(size) : 0;
    KeptBuffer* const end = g_kept + g_keptCount;
    KeptBuffer* const fit = std::lower_bound(g_kept, end, wanted,
                                             [](const KeptBuffer& kept, size_t value) { return kept.capacity < value; });
    if (fit != end && KeptBufferFits(fit->capacity, wanted)) {
        uint8_t* bytes = fit->bytes;
        g_keptBytes -= fit->capacity;
        std::move(fit + 1, end, fit);
        --g_keptCount;
        return bytes;
    }
    uint8_t* bytes = nullptr;
    try {
        bytes = g_platform.allocate(size);
    } catch (const std::bad_alloc&) {
        // The kept buffers may be what stands in the way.
        if (g_keptCount == 0) throw;
        ReleaseKeptByteBuffers();
        bytes = g_platform.allocate(size);
    }
    PopulatePages(bytes, wanted);
    return bytes;
}

void ReleaseKeptByteBuffers()
{
    for (size_t i = 0; i < g_keptCount; ++i) CCfgFileData::FreeBytes(g_kept[i].bytes);
    g_keptCount = 0;
    g_keptBytes = 0;
}

size_t KeptByteBufferBytes() { return g_keptBytes; }
