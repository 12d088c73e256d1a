// A replacement of the global new and delete that counts the blocks alive,
// to see what a call frees. Linked into the one module that wants it (a
// test program or a test DLL): each module has its own operator new.
#pragma once

long LiveAllocations();
