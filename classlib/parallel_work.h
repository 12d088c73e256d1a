// Work shared out over threads: items handed out one at a time to this
// thread and a few more, for work that reads much memory, where one thread
// does not reach what the machine's memory gives.
#pragma once

#include <cstddef>
#include <functional>

// The threads worth running on this machine: one per processor, at most
// `most`, at least 1.
unsigned WorkerThreads(unsigned most);

// Calls work(i) once for each i in [0, count) on up to `threads` threads,
// this one included, and returns once every call has returned. Where a
// thread cannot be started, the others take its share. The first
// exception a call throws is thrown here once all have stopped; the items
// not yet begun are then left undone.
void ForEachInParallel(size_t count, unsigned threads, const std::function<void(size_t)>& work);

// The same, each call told which worker makes it, from 0 (this thread) to
// threads - 1: one worker's calls come one after another, so that each can
// keep memory of its own from one item to the next, handed to it by the
// caller.
void ForEachOnWorkers(size_t count, unsigned threads, const std::function<void(size_t item, unsigned worker)>& work);
