// A replacement of the global new and delete that counts the blocks alive,
// to see what a call frees. Linked into the one module that wants it (a
// test program or a test DLL): each module has its own operator new.
#pragma once

#include <cstddef>

long LiveAllocations();

// From now on every allocation of at least bytes throws std::bad_alloc, as
// when memory runs out; 0 (the default) fails none.
void FailAllocationsFrom(size_t bytes);
