// Byte buffers for the capture's binary and Unicode records. The buffers of
// one capture are kept for the next (up to 512 MB), so that a repeat
// capture reads into pages that are already there; a fresh buffer has its
// pages brought in before the read, without a fault per page where the
// platform allows. Buffers are the records' own (CCfgFileData::FreeBytes
// frees any of them).
#pragma once

#include <cstddef>
#include <cstdint>

class CCfgFileList;

constexpr size_t kKeptByteBufferLimit = 512u * 1024 * 1024;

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
