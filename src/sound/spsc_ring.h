// A fixed ring of plain messages from one producer thread (the game) to one consumer thread
// (the audio callback). No locks and no allocation after construction: the audio thread must
// never wait for the game, and the game must never wait for the audio thread. When the ring
// is full the producer's push fails and the message is dropped: a lost engine update is
// replaced by the next step's, and a lost one-shot is better than a game that stalls.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <type_traits>

template <class T, size_t Capacity>
class SpscRing {
    static_assert(Capacity >= 2 && (Capacity & (Capacity - 1)) == 0,
                  "capacity must be a power of two");
    static_assert(std::is_trivially_copyable_v<T>, "messages are copied bytewise");

public:
    // Producer side only.
    bool push(const T& message) {
        const size_t head = head_.load(std::memory_order_relaxed);
        const size_t tail = tail_.load(std::memory_order_acquire);
        if (head - tail == Capacity) return false;
        slots_[head & (Capacity - 1)] = message;
        // Release: the consumer that sees the new head sees the slot's bytes too.
        head_.store(head + 1, std::memory_order_release);
        return true;
    }

    // Consumer side only.
    bool pop(T& message) {
        const size_t tail = tail_.load(std::memory_order_relaxed);
        const size_t head = head_.load(std::memory_order_acquire);
        if (tail == head) return false;
        message = slots_[tail & (Capacity - 1)];
        // Release: the producer may reuse the slot only after the copy above is done.
        tail_.store(tail + 1, std::memory_order_release);
        return true;
    }

private:
    // The counters only grow (wrapping at 2^64 is beyond any run); their difference is the
    // fill. Each sits on its own cache line so the two threads do not fight over one line.
    alignas(64) std::atomic<size_t> head_{0};
    alignas(64) std::atomic<size_t> tail_{0};
    alignas(64) std::array<T, Capacity> slots_{};
};
