// Byte buffers for the capture's binary and Unicode records. The buffers of
// one capture are kept for the next (up to 512 MB), so that a repeat
// capture reads into pages that are already there; a fresh buffer has its
// pages brought in before the read, without a fault per page where the
// platform allows. Buffers are the records' own (CCfgFileData::FreeBytes
// frees any of them).
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

class CCfgFileList;

constexpr size_t kKeptByteBufferLimit = 512u * 1024 * 1024;

// What the byte buffers take from the platform and the heap. The shipped
// code runs on the real functions; a test gives the answers of the oldest
// Windows (no page locking, no working-set figures) or an allocation that
// fails, and the same code takes the paths those answers lead to.
struct CaptureMemoryPlatform {
    uint8_t* (*allocate)(int32_t size);  // throws std::bad_alloc
    BOOL(WINAPI* getProcessWorkingSetSize)(HANDLE process, PSIZE_T minimum, PSIZE_T maximum);
    BOOL(WINAPI* virtualLock)(LPVOID address, SIZE_T size);
    BOOL(WINAPI* virtualUnlock)(LPVOID address, SIZE_T size);
};

CaptureMemoryPlatform RealCaptureMemoryPlatform();
// The one in use; replacing it forgets the lock piece found with the last.
void SetCaptureMemoryPlatform(const CaptureMemoryPlatform& platform);

// A kept buffer fits a request when it wastes at most a quarter of it.
bool KeptBufferFits(size_t capacity, size_t size);
// Buffers smaller than this are not kept: a fresh heap block is as quick.
constexpr size_t kSmallestKeptBuffer = 64 * 1024;

// Takes the byte buffers out of the records of a list about to be freed.
void KeepByteBuffers(CCfgFileList& list);

// A buffer for size bytes: a kept one of a fitting size, else a fresh one.
// Throws std::bad_alloc, after giving the kept ones back and trying again.
uint8_t* TakeByteBuffer(int32_t size);

// Frees the kept buffers; the bytes they hold now.
void ReleaseKeptByteBuffers();
size_t KeptByteBufferBytes();

// Brings the pages of a fresh block into memory: locked and unlocked again
// in pieces within the working-set limit, or touched one by one where
// locking fails.
void PopulatePages(void* block, size_t size);
