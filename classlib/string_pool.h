// Where the text strings' blocks come from. Small blocks (up to 1040 bytes,
// every captured line) come from size classes in steps of 16 bytes, carved
// from 64 KiB chunks that stay with the module between captures, so a
// repeat capture finds its pages already there; larger blocks come from the
// heap. Which of the two a block came from follows from its capacity alone,
// so any code that releases a string frees it the right way, and a block
// always goes back to its own chunk.
#pragma once

#include <windows.h>

#include <cstddef>

#include "classlib/cstring.h"

// A block for at least capacity bytes of text and a NUL; its nAllocLength
// is set to what it really holds. Throws std::bad_alloc; for a negative
// capacity std::bad_array_new_length, a bad_alloc too.
CStringData* AllocateStringData(int capacity);
void FreeStringData(CStringData* data) noexcept;

// Bytes of memory a text of this length takes.
size_t StringDataFootprint(int length);

// Gives the chunks that hold no live text back to the system; the others
// stay in use.
void TrimStringPool() noexcept;

// At module unload: trims, and lets go of the chunks still in use, each of
// which is given back when its last text is freed.
void ReleaseStringPool() noexcept;

// Chunks the pool holds now (for the tests and benchmarks).
size_t StringPoolChunkCount() noexcept;

// How a fresh chunk's pages are brought in: locked and at once unlocked,
// which brings them all in one call, or touched one by one where locking
// fails (Windows 95 has VirtualLock only as a failing stub). Null members
// are the platform's VirtualLock and VirtualUnlock. A test puts in its own
// to drive either way; set it while no other thread makes a string.
struct PageLocking {
    BOOL(WINAPI* lock)(LPVOID address, SIZE_T size);
    BOOL(WINAPI* unlock)(LPVOID address, SIZE_T size);
};
// The functions used from now on; the ones used before.
PageLocking SetStringPoolPageLocking(PageLocking functions) noexcept;
