/*
 * Times one publish of an int to ten subscribers, each adding it to a shared sum that
 * DoNotOptimize keeps the compiler from dropping.
 */
#include "platform/Subject.h"

#include <benchmark/benchmark.h>

namespace
{
    void publishToTenSubscribers (benchmark::State& state)
    {
        vexa::Subject<int> subject;
        std::vector<vexa::Subscription> subscriptions;
        int sum = 0;

        for (int i = 0; i < 10; ++i)
            subscriptions.push_back (subject.subscribe ([&sum] (int v) { sum += v; }));

        for (auto _ : state)
            subject.publish (1);

        benchmark::DoNotOptimize (sum);
    }
}

BENCHMARK (publishToTenSubscribers);
