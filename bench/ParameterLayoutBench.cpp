#include "params/OrvaneParameters.h"

#include <benchmark/benchmark.h>

// Building the whole parameter set: paid once per processor, on the message thread.
static void BM_CreateParameterLayout (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto layout = createOrvaneParameterLayout();
        benchmark::DoNotOptimize (layout);
    }
}
BENCHMARK (BM_CreateParameterLayout)->Unit (benchmark::kMillisecond);
