// What the machine itself does to a thread that only computes, as a reference
// for the tails of the other benchmarks run beside it on the same cores.
// MachineStalls spins reading the clocks: a gap between two readings that the
// thread's CPU clock also covers was charged to it as CPU without any of its
// instructions running (time taken by the machine beneath, or by interrupts),
// a gap it does not cover the thread spent off its core. MachineSpeed times
// one fixed piece of work again and again: its spread is the spread of the
// machine's speed over the run.

#include "ProcessFigures.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

void MachineStalls (benchmark::State& state)
{
    constexpr double spinSeconds = 10.0;
    // A gap of this length or more between two readings counts.
    constexpr double gapMs = 0.5;
    double longestChargedMs = 0.0, longestOffCoreMs = 0.0;
    int chargedOver1Ms = 0, chargedOver2Ms = 0, gaps = 0;

    for (auto _ : state)
    {
        const auto start = Clock::now();
        auto last = start;
        auto lastCpu = vexa::bench::threadCpuMs();

        for (;;)
        {
            const auto now = Clock::now();
            const auto cpu = vexa::bench::threadCpuMs();
            const auto wallMs = std::chrono::duration<double, std::milli> (now - last).count();

            if (wallMs >= gapMs)
            {
                ++gaps;
                const auto chargedMs = std::min (wallMs, cpu - lastCpu);
                longestChargedMs = std::max (longestChargedMs, chargedMs);
                longestOffCoreMs = std::max (longestOffCoreMs, wallMs - chargedMs);
                chargedOver1Ms += chargedMs > 1.0 ? 1 : 0;
                chargedOver2Ms += chargedMs > 2.0 ? 1 : 0;
            }

            last = now;
            lastCpu = cpu;

            if (std::chrono::duration<double> (now - start).count() >= spinSeconds)
                break;
        }
    }

    state.counters["gaps_over_half_ms"] = gaps;
    state.counters["longest_charged_as_cpu_ms"] = longestChargedMs;
    state.counters["charged_over_1ms"] = chargedOver1Ms;
    state.counters["charged_over_2ms"] = chargedOver2Ms;
    state.counters["longest_off_core_ms"] = longestOffCoreMs;
}

void MachineSpeed (benchmark::State& state)
{
    // Sorting 200,000 numbers: some ten milliseconds of work that stays in the caches.
    std::vector<uint32_t> numbers (200000);
    std::mt19937 random (1);
    std::vector<double> times;

    for (auto _ : state)
    {
        state.PauseTiming();
        std::generate (numbers.begin(), numbers.end(), random);
        state.ResumeTiming();

        const auto start = vexa::bench::threadCpuMs();
        std::sort (numbers.begin(), numbers.end());
        times.push_back (vexa::bench::threadCpuMs() - start);
        benchmark::DoNotOptimize (numbers.data());
    }

    std::sort (times.begin(), times.end());
    state.counters["fastest_ms"] = times.front();
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["slowest_ms"] = times.back();
    state.counters["median_over_fastest"] = times[times.size() / 2] / times.front();
}
} // namespace

BENCHMARK (MachineStalls)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (MachineSpeed)->Iterations (500)->Unit (benchmark::kMillisecond);
