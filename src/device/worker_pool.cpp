// The pool's threads sleep on a condition variable between runs: a frame's drawing is one
// run, so they wake once a frame and otherwise cost nothing. A run ends when its last job
// returns, not when every worker has woken: on a busy machine a thread the scheduler keeps
// waiting does not hold up the frame.
#include "device/worker_pool.h"

#include <sched.h>

WorkerPool::WorkerPool(int threads) {
    for (int i = 1; i < threads; ++i) workers_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
}

void WorkerPool::takeJobs(const Run& run) {
    uint64_t ticket = ticket_.load(std::memory_order_acquire);
    for (;;) {
        if (uint32_t(ticket >> 32) != run.generation || int(uint32_t(ticket)) >= run.count) return;
        if (!ticket_.compare_exchange_weak(ticket, ticket + 1, std::memory_order_acq_rel)) continue;
        // The job is ours, and the run cannot end before it returns: its context is alive.
        run.job(run.context, int(uint32_t(ticket)));
        if (finished_.fetch_add(1, std::memory_order_acq_rel) + 1 == run.count) {
            // Taking the lock orders this with run()'s check of the count: no lost wake-up.
            std::lock_guard<std::mutex> lock(mutex_);
            done_.notify_one();
        }
        ticket = ticket_.load(std::memory_order_acquire);
    }
}

void WorkerPool::run(int count, Job job, void* context) {
    if (count <= 0) return;
    if (workers_.empty() || count == 1) {
        for (int i = 0; i < count; ++i) job(context, i);
        return;
    }
    Run run;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        run = Run{job, context, count, run_.generation + 1};
        run_ = run;
        finished_.store(0, std::memory_order_relaxed);
        ticket_.store(uint64_t(run.generation) << 32, std::memory_order_release);
    }
    wake_.notify_all();
    takeJobs(run);
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return finished_.load(std::memory_order_acquire) == count; });
}

void WorkerPool::work() {
    uint32_t seen = 0;
    for (;;) {
        Run run;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || run_.generation != seen; });
            if (stopping_) return;
            run = run_;
            seen = run.generation;
        }
        takeJobs(run);
    }
}

int availableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    const int n = CPU_COUNT(&set);
    return n > 0 ? n : 1;
}
