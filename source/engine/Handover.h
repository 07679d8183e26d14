#pragma once

#include <atomic>
#include <thread>

namespace vexa
{

// A value handed from the message thread to the rendering thread without a
// lock: the writer may wait for the reader, never the other way round.
template <typename Value>
class Handover
{
public:
    void write (const Value& newValue)
    {
        for (;;)
        {
            auto expected = state.load();

            if ((expected == empty || expected == full) && state.compare_exchange_weak (expected, writing))
                break;

            std::this_thread::yield();
        }

        value = newValue;
        state.store (full, std::memory_order_release);
    }

    bool read (Value& out) noexcept
    {
        int expected = full;

        if (! state.compare_exchange_strong (expected, reading, std::memory_order_acquire))
            return false;

        out = value;
        state.store (empty, std::memory_order_release);
        return true;
    }

private:
    static constexpr int empty = 0, writing = 1, full = 2, reading = 3;
    std::atomic<int> state { empty };
    Value value {};
};

} // namespace vexa
