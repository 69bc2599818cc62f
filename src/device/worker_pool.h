// A fixed set of threads that share out numbered jobs: the device's drawing threads.
// The thread that calls run() works too, so a pool of one is the caller alone and starts
// no thread at all.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class WorkerPool {
public:
    // threads counts the caller: at least 1.
    explicit WorkerPool(int threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    int threads() const { return int(workers_.size()) + 1; }

    // Calls job(context, i) once for every i in [0, count), each on whichever thread takes
    // it first, and returns when all have returned. Not reentrant.
    using Job = void (*)(void* context, int index);
    void run(int count, Job job, void* context);

private:
    struct Run {
        Job job = nullptr;
        void* context = nullptr;
        int count = 0;
        uint32_t generation = 0;
    };
    void work();
    void takeJobs(const Run& run);

    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    Run run_;  // the current run, under the mutex
    bool stopping_ = false;
    // The current run's generation (high half) and its next job (low half). A worker that
    // wakes late for a run already finished sees another generation and takes nothing.
    std::atomic<uint64_t> ticket_{0};
    std::atomic<int> finished_{0};  // jobs of the current run that have returned
};

// The processors this process may run on (its affinity mask), at least 1.
int availableProcessors();
