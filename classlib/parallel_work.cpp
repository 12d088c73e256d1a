#include "classlib/parallel_work.h"

#include <windows.h>

#include <process.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <vector>

#include "classlib/unique_resource.h"

namespace {

// What the threads of one call share.
class SharedWork {
public:
    SharedWork(size_t count, const std::function<void(size_t, unsigned)>& work) : count_(count), work_(work) {}

    // The next worker's number, for a thread about to run.
    unsigned NextWorker() { return workers_.fetch_add(1, std::memory_order_relaxed); }

    // Takes items until none is left or a call has failed.
    void Run(unsigned worker)
    {
        for (;;) {
            if (failed_.load(std::memory_order_relaxed)) return;
            const size_t item = next_.fetch_add(1, std::memory_order_relaxed);
            if (item >= count_) return;
            try {
                work_(item, worker);
            } catch (...) {
                Fail(std::current_exception());
                return;
            }
        }
    }

    void RethrowFailure() const
    {
        if (failure_) std::rethrow_exception(failure_);
    }

private:
    void Fail(std::exception_ptr failure)
    {
        // The first failure is kept: later ones may only follow from it.
        if (!failed_.exchange(true)) failure_ = failure;
    }

    const size_t count_;
    const std::function<void(size_t, unsigned)>& work_;
    std::atomic<size_t> next_{0};
    std::atomic<unsigned> workers_{1};  // 0 is the calling thread
    std::atomic<bool> failed_{false};
    std::exception_ptr failure_;  // written once, by the thread that set failed_, read after every thread ended
};

unsigned __stdcall RunWorker(void* shared)
{
    SharedWork& work = *static_cast<SharedWork*>(shared);
    work.Run(work.NextWorker());
    return 0;
}

}  // namespace

unsigned WorkerThreads(unsigned most)
{
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    return std::max(1u, std::min(most, static_cast<unsigned>(system.dwNumberOfProcessors)));
}

void ForEachInParallel(size_t count, unsigned threads, const std::function<void(size_t)>& work)
{
    ForEachOnWorkers(count, threads, [&work](size_t item, unsigned) { work(item); });
}

void ForEachOnWorkers(size_t count, unsigned threads, const std::function<void(size_t, unsigned)>& work)
{
    SharedWork shared(count, work);
    // Threads through the C runtime, which sets up its own data for them.
    std::vector<UniqueHandle> workers;
    const size_t extra = std::min<size_t>(threads > 0 ? threads - 1 : 0, count > 0 ? count - 1 : 0);
    workers.reserve(extra);  // nothing may throw once a thread runs
    for (size_t i = 0; i < extra; ++i) {
        const uintptr_t thread = _beginthreadex(nullptr, 0, RunWorker, &shared, 0, nullptr);
        if (thread == 0) break;  // the threads already running, and this one, do the rest
        workers.emplace_back(reinterpret_cast<HANDLE>(thread));
    }
    shared.Run(0);
    for (const UniqueHandle& worker : workers) WaitForSingleObject(worker.Get(), INFINITE);
    shared.RethrowFailure();
}
