#include "BenchSupport.h"
#include "processor/OrvaneProcessor.h"
#include "tests/support/ProcessorTestAccess.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include <sys/resource.h>
#include <time.h>

// The whole processor under load, block by block at 44.1 kHz in 512-sample blocks. The layers
// render on helper threads as the cores the benchmark may use allow (taskset), or on the calling
// thread alone in the OneThread cases. The counters:
//   realtime_factor       seconds of audio rendered per second of the calling thread's CPU time
//                         in processBlock (1.0 or more keeps up on one core)
//   core_pct              percent of one core the calling thread takes (100 / realtime_factor)
//   wall_realtime_factor  seconds of audio rendered per second of wall-clock time in processBlock:
//                         what a host waits for, helpers included
//   process_core_pct      percent of one core the whole process takes over the run (every thread,
//                         the helpers' spinning and sleeping included)
//   longest_block_ms      the slowest single block seen (wall clock; the budget is 11.6 ms)
//   longest_block_cpu_ms  the calling thread's processor time in its costliest block: on one
//                         thread, what the slowest block costs with the time the machine gave to
//                         others (preemption, a virtual processor held back) left out
//   median_block_cpu_ms, p99_block_cpu_ms
//                         the same for the middle block and the block 99 % of blocks stay under
//   longest_block_switches
//                         the times the calling thread was switched out (by the system's scheduler,
//                         voluntarily or not) during its costliest block: 0 means the block's extra
//                         time came from below the scheduler (interrupts, the virtual processor)
//   helpers               the helper threads rendering layers
// The Paced cases start each block when an audio device would ask for it (every 11.6 ms, at once
// when the last block ran late), so the helpers sleep between blocks as they do in use; the
// others render blocks back to back.
namespace
{
constexpr double rate = 44100.0;
constexpr int blockSize = 512;

struct Load
{
    const BenchPatches::Settings* voice = nullptr; // nullptr: the default patch, layer 1 only
    int notes = 0;
    bool effects = false;
    bool oneThread = false; // no helper threads, whatever the cores allow
    bool paced = false;     // each block starts on its deadline, as from an audio device
    bool selfNoiseOff = false; // the chorus and the vinyl off: no unit makes sound of its own
    int releasedBlocks = 0;    // > 0: the notes end, then this many blocks pass before timing
};

double threadCpuSeconds() noexcept
{
    timespec now{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double)now.tv_sec + 1.0e-9 * (double)now.tv_nsec;
}

double processCpuSeconds() noexcept
{
    timespec now{};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &now);
    return (double)now.tv_sec + 1.0e-9 * (double)now.tv_nsec;
}

// The calling thread's context switches so far, voluntary and not.
long threadSwitches() noexcept
{
    rusage usage{};
    getrusage (RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw + usage.ru_nivcsw;
}

// Per-block times, kept in storage reserved before the run, reported as the middle, the 99th
// percentile and the largest, with the context switches of the largest.
class BlockTimes
{
public:
    explicit BlockTimes (std::size_t capacity) { blocks.reserve (capacity); }

    void add (double ms, long switches)
    {
        if (blocks.size() < blocks.capacity())
            blocks.push_back ({ms, switches});
    }

    void report (benchmark::State& state, const std::string& suffix)
    {
        if (blocks.empty())
            return;
        std::sort (blocks.begin(), blocks.end(), [] (const Block& a, const Block& b) { return a.ms < b.ms; });
        const auto at = [this] (double fraction)
        { return blocks[std::min (blocks.size() - 1, (std::size_t)(fraction * (double)blocks.size()))].ms; };
        state.counters["median_" + suffix] = at (0.5);
        state.counters["p99_" + suffix] = at (0.99);
        state.counters["longest_" + suffix] = blocks.back().ms;
        state.counters["longest_block_switches"] = (double)blocks.back().switches;
    }

private:
    struct Block
    {
        double ms;
        long switches;
    };

    std::vector<Block> blocks;
};

// Sets the processor up for a load: the patch, the effects, prepared, the notes struck and played
// past their attacks and the smoothing into the steady state (or past their end), so that the
// next block is the first one timed.
void setUpLoad (OrvaneProcessor& processor, const Load& load, juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi)
{
    if (load.voice != nullptr)
        BenchPatches::applyToAllLayers (processor, *load.voice);
    if (load.effects)
        BenchPatches::allEffectsOn (processor);
    if (load.selfNoiseOff)
        BenchPatches::selfNoiseOff (processor);
    processor.prepareToPlay (rate, blockSize);
    if (load.oneThread)
        ProcessorTestAccess::layerWorkers (processor).start (0);

    for (int k = 0; k < load.notes; ++k)
        midi.addEvent (juce::MidiMessage::noteOn (1, 30 + k, (juce::uint8)100), 0);

    for (int b = 0; b < 40; ++b)
    {
        audio.clear();
        processor.processBlock (audio, midi);
        midi.clear();
    }

    if (load.releasedBlocks > 0)
    {
        for (int k = 0; k < load.notes; ++k)
            midi.addEvent (juce::MidiMessage::noteOff (1, 30 + k), 0);

        for (int b = 0; b < load.releasedBlocks; ++b)
        {
            audio.clear();
            processor.processBlock (audio, midi);
            midi.clear();
        }
    }
}

// Starts each block on its deadline when paced, as an audio device asks for blocks (at once when
// the last block ran late); otherwise at once.
class BlockPacer
{
public:
    explicit BlockPacer (bool pacedToUse) : paced (pacedToUse) {}

    void waitForNextBlock()
    {
        if (! paced)
            return;
        std::this_thread::sleep_until (nextStart);
        nextStart = std::max (nextStart + period, std::chrono::steady_clock::now());
    }

private:
    const bool paced;
    const std::chrono::steady_clock::duration period = std::chrono::duration_cast<std::chrono::steady_clock::duration> (
        std::chrono::duration<double> (blockSize / rate));
    std::chrono::steady_clock::time_point nextStart = std::chrono::steady_clock::now();
};

// One block's times: wall clock and the calling thread's processor time, in ms, and the thread's
// context switches during it.
struct TimedBlock
{
    double wallMs, cpuMs;
    long switches;
};

TimedBlock renderTimedBlock (OrvaneProcessor& processor, juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi)
{
    audio.clear();
    const auto switchesBefore = threadSwitches();
    const auto cpuStart = threadCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    processor.processBlock (audio, midi);
    const auto end = std::chrono::steady_clock::now();
    const auto cpuMs = 1000.0 * (threadCpuSeconds() - cpuStart);
    benchmark::DoNotOptimize (audio.getReadPointer (0));
    return {std::chrono::duration<double, std::milli> (end - start).count(), cpuMs, threadSwitches() - switchesBefore};
}

void renderProcessor (benchmark::State& state, const Load& load)
{
    initialiseJuceOnce();

    OrvaneProcessor processor;
    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi;
    setUpLoad (processor, load, audio, midi);

    double longest = 0.0, cpuSeconds = 0.0, wallSeconds = 0.0;
    BlockTimes blockCpuMs ((std::size_t)state.max_iterations);
    const auto processCpuStart = processCpuSeconds();
    BlockPacer pacer (load.paced);
    for (auto _ : state)
    {
        pacer.waitForNextBlock();
        const auto block = renderTimedBlock (processor, audio, midi);
        cpuSeconds += block.cpuMs / 1000.0;
        blockCpuMs.add (block.cpuMs, block.switches);
        wallSeconds += block.wallMs / 1000.0;
        longest = std::max (longest, block.wallMs);
    }
    const auto processSeconds = processCpuSeconds() - processCpuStart;

    const double audioSeconds = (double)state.iterations() * blockSize / rate;
    state.counters["realtime_factor"] = audioSeconds / cpuSeconds;
    state.counters["core_pct"] = 100.0 * cpuSeconds / audioSeconds;
    state.counters["wall_realtime_factor"] = audioSeconds / wallSeconds;
    state.counters["process_core_pct"] = 100.0 * processSeconds / audioSeconds;
    state.counters["longest_block_ms"] = longest;
    blockCpuMs.report (state, "block_cpu_ms");
    state.counters["helpers"] = ProcessorTestAccess::layerWorkers (processor).getNumHelpers();
}

// The same load rendered several times over, each run by a new processor set up alike, so that
// block k of every run carries the same work. A block's best time over the runs keeps what the
// code costs there, its notes, its effects and its waits for helpers when they come every time,
// and leaves out time the machine took on one occasion only.
void renderProcessorRuns (benchmark::State& state, const Load& load, int runs, int blocks)
{
    initialiseJuceOnce();

    std::vector<TimedBlock> best ((std::size_t)blocks, {1.0e30, 1.0e30, 0});
    double longest = 0.0, longestCpu = 0.0;
    for (auto _ : state)
    {
        for (int run = 0; run < runs; ++run)
        {
            auto processor = std::make_unique<OrvaneProcessor>();
            juce::AudioBuffer<float> audio (2, blockSize);
            juce::MidiBuffer midi;
            setUpLoad (*processor, load, audio, midi);

            BlockPacer pacer (load.paced);
            for (auto& kept : best)
            {
                pacer.waitForNextBlock();
                const auto block = renderTimedBlock (*processor, audio, midi);
                kept.wallMs = std::min (kept.wallMs, block.wallMs);
                kept.cpuMs = std::min (kept.cpuMs, block.cpuMs);
                longest = std::max (longest, block.wallMs);
                longestCpu = std::max (longestCpu, block.cpuMs);
            }
        }
    }

    const auto slowestBest = [&best] (double TimedBlock::*time)
    {
        double slowest = 0.0;
        for (const auto& block : best)
            slowest = std::max (slowest, block.*time);
        return slowest;
    };
    state.counters["longest_best_block_ms"] = slowestBest (&TimedBlock::wallMs);
    state.counters["longest_best_block_cpu_ms"] = slowestBest (&TimedBlock::cpuMs);
    state.counters["longest_block_ms"] = longest;
    state.counters["longest_block_cpu_ms"] = longestCpu;
}

// A number from /proc/self/status in kB ("VmRSS:", "VmHWM:"), or -1.
long statusKb (const char* key)
{
    std::ifstream status ("/proc/self/status");
    for (std::string line; std::getline (status, line);)
        if (line.rfind (key, 0) == 0)
            return std::stol (line.substr (std::strlen (key)));
    return -1;
}

std::size_t heapInUse()
{
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
}
} // namespace

// The worst case: four layers of the heavy voice, 64 held notes each, every effect on in all five
// chains.
static void BM_ProcessorWorstCase (benchmark::State& state)
{
    renderProcessor (state, {&BenchPatches::heavyVoice, 64, true});
}
BENCHMARK (BM_ProcessorWorstCase)->Unit (benchmark::kMillisecond);

// The same with every layer rendered on the calling thread.
static void BM_ProcessorWorstCaseOneThread (benchmark::State& state)
{
    renderProcessor (state, {&BenchPatches::heavyVoice, 64, true, true});
}
BENCHMARK (BM_ProcessorWorstCaseOneThread)->Unit (benchmark::kMillisecond);

// The same for one minute of audio (5168 blocks), for its longest block: run it alone on an
// otherwise idle core, --benchmark_filter=BM_ProcessorWorstCaseMinute.
static void BM_ProcessorWorstCaseMinute (benchmark::State& state)
{
    renderProcessor (state, {&BenchPatches::heavyVoice, 64, true});
}
BENCHMARK (BM_ProcessorWorstCaseMinute)->Unit (benchmark::kMillisecond)->Iterations (5168);

// The worst case and the realistic patch paced as by an audio device, for 862 blocks (10 s), with
// the helpers the cores allow and on one thread.
static void BM_ProcessorWorstCasePaced (benchmark::State& state)
{
    renderProcessor (state, {&BenchPatches::heavyVoice, 64, true, false, true});
}
BENCHMARK (BM_ProcessorWorstCasePaced)->Unit (benchmark::kMillisecond)->Iterations (862)->UseRealTime();

static void BM_ProcessorWorstCasePacedOneThread (benchmark::State& state)
{
    renderProcessor (state, {&BenchPatches::heavyVoice, 64, true, true, true});
}
BENCHMARK (BM_ProcessorWorstCasePacedOneThread)->Unit (benchmark::kMillisecond)->Iterations (862)->UseRealTime();

static void BM_ProcessorRealisticHeavyPaced (benchmark::State& state)
{
    renderProcessor (state, {&BenchPatches::heavyVoice, 16, true, false, true});
}
BENCHMARK (BM_ProcessorRealisticHeavyPaced)->Unit (benchmark::kMillisecond)->Iterations (862)->UseRealTime();

static void BM_ProcessorRealisticHeavyPacedOneThread (benchmark::State& state)
{
    renderProcessor (state, {&BenchPatches::heavyVoice, 16, true, true, true});
}
BENCHMARK (BM_ProcessorRealisticHeavyPacedOneThread)->Unit (benchmark::kMillisecond)->Iterations (862)->UseRealTime();

// A realistic heavy patch: four layers of the heavy voice, 16 held notes each, every effect on.
static void BM_ProcessorRealisticHeavy (benchmark::State& state)
{
    renderProcessor (state, {&BenchPatches::heavyVoice, 16, true});
}
BENCHMARK (BM_ProcessorRealisticHeavy)->Unit (benchmark::kMicrosecond);

// The same with every layer rendered on the calling thread.
static void BM_ProcessorRealisticHeavyOneThread (benchmark::State& state)
{
    renderProcessor (state, {&BenchPatches::heavyVoice, 16, true, true});
}
BENCHMARK (BM_ProcessorRealisticHeavyOneThread)->Unit (benchmark::kMicrosecond);

// The costliest voice (every unit at its costliest, bench/BenchSupport.h) in the same loads:
// realistic, four layers of 16 held notes, and the worst case, four layers of 64, every effect on
// in all five chains; with the helpers the cores allow and on one thread, back to back and paced.
static void BM_ProcessorCostliest (benchmark::State& state)
{
    const int notes = (int)state.range (0);
    const bool oneThread = state.range (1) != 0, paced = state.range (2) != 0;
    renderProcessor (state, {&BenchPatches::costliestVoice, notes, true, oneThread, paced});
}
BENCHMARK (BM_ProcessorCostliest)
    ->ArgNames ({"notes", "one_thread", "paced"})
    ->ArgsProduct ({{16, 64}, {0, 1}, {0, 1}})
    ->Unit (benchmark::kMillisecond)
    ->Iterations (862)
    ->UseRealTime();

// The costliest loads rendered three times over (862 blocks each, 10 s of audio), each run by a
// new processor set up alike. Counters:
//   longest_best_block_ms      the slowest block when each block counts with its best wall time
//                              over the three runs: the load's own longest block, with what the
//                              machine took from one run only left out
//   longest_best_block_cpu_ms  the same with the calling thread's processor time
//   longest_block_ms, longest_block_cpu_ms
//                              the slowest single block of all three runs, as in the loads above
static void BM_ProcessorCostliestBestOfRuns (benchmark::State& state)
{
    const int notes = (int)state.range (0);
    const bool oneThread = state.range (1) != 0, paced = state.range (2) != 0;
    renderProcessorRuns (state, {&BenchPatches::costliestVoice, notes, true, oneThread, paced}, 3, 862);
}
BENCHMARK (BM_ProcessorCostliestBestOfRuns)
    ->ArgNames ({"notes", "one_thread", "paced"})
    ->ArgsProduct ({{16, 64}, {0, 1}, {0, 1}})
    ->Unit (benchmark::kMillisecond)
    ->Iterations (1)
    ->UseRealTime();

// The worst case's patch 12 s after its notes ended (every tail over), without the units that
// make sound of their own (chorus and vinyl off), and with them.
static void BM_ProcessorCostliestAfterRelease (benchmark::State& state)
{
    const bool selfNoiseOff = state.range (0) == 0;
    Load load{&BenchPatches::costliestVoice, 64, true};
    load.selfNoiseOff = selfNoiseOff;
    load.releasedBlocks = (int)(12.0 * rate / blockSize) + 1;
    renderProcessor (state, load);
}
BENCHMARK (BM_ProcessorCostliestAfterRelease)->ArgName ("self_noise")->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);

// The idle processor: the default patch and no notes.
static void BM_ProcessorIdle (benchmark::State& state)
{
    renderProcessor (state, {});
}
BENCHMARK (BM_ProcessorIdle)->Unit (benchmark::kMicrosecond);

// Memory the processor holds once prepared at 96 kHz (default patch, 512-sample blocks):
//   rss_growth_MB  growth of the resident set over construction and prepareToPlay
//   hwm_growth_MB  growth of the resident high-water mark over the same span
//   heap_MB        heap bytes newly in use
// Freed pages of earlier benchmarks may be reused, so run it alone for the resident figures:
// --benchmark_filter=BM_ProcessorMemory96k
static void BM_ProcessorMemory96k (benchmark::State& state)
{
    initialiseJuceOnce();
    constexpr double mb = 1024.0 * 1024.0;

    for (auto _ : state)
    {
        const auto rssBefore = statusKb ("VmRSS:");
        const auto hwmBefore = statusKb ("VmHWM:");
        const auto heapBefore = heapInUse();

        auto processor = std::make_unique<OrvaneProcessor>();
        processor->prepareToPlay (96000.0, blockSize);

        state.counters["rss_growth_MB"] = (double)(statusKb ("VmRSS:") - rssBefore) * 1024.0 / mb;
        state.counters["hwm_growth_MB"] = (double)(statusKb ("VmHWM:") - hwmBefore) * 1024.0 / mb;
        state.counters["heap_MB"] = (double)(heapInUse() - heapBefore) / mb;

        state.PauseTiming();
        processor.reset();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_ProcessorMemory96k)->Iterations (1)->Unit (benchmark::kMillisecond);

// The machine's own scatter: the same fixed work every block (a one-pole over 80 kB, about as long
// as a realistic block), timed as the loads are. Its longest block over its median shows how much
// of a load's longest block the machine adds to work that does not change; run it in the same
// minute and on the same core as the load it is set beside.
static void BM_MachineConstantWork (benchmark::State& state)
{
    std::vector<float> input (20000, 1.0f), output (20000, 0.5f);
    BlockTimes blockCpuMs ((std::size_t)state.max_iterations);
    for (auto _ : state)
    {
        const auto switchesBefore = threadSwitches();
        const auto cpuStart = threadCpuSeconds();
        for (int pass = 0; pass < 300; ++pass)
        {
            float sum = 0.0f;
            for (std::size_t i = 0; i < output.size(); ++i)
            {
                output[i] = output[i] * 0.999f + input[i] * 0.001f;
                sum += output[i];
            }
            benchmark::DoNotOptimize (sum);
        }
        blockCpuMs.add (1000.0 * (threadCpuSeconds() - cpuStart), threadSwitches() - switchesBefore);
    }
    blockCpuMs.report (state, "block_cpu_ms");
}
BENCHMARK (BM_MachineConstantWork)->Unit (benchmark::kMillisecond)->Iterations (862);
