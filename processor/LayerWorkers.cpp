/*
 * Runs a block's independent jobs on up to maxHelpers helper threads and on the calling audio
 * thread. run stores the job function, context, floating-point mode and scheduling class,
 * publishes a packed job word and bumps the generation futex. Helpers waiting in helperLoop then
 * wake, take on those settings and join the audio thread in takeJobs, which claims job numbers by
 * compare-exchange on that word. The audio thread spins, then sleeps on jobsDone until every job
 * has counted itself. start and stop create and join the helpers, using the same generation word
 * together with the stopping flag.
 */
#include "processor/LayerWorkers.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <climits>

#if defined(__linux__)
#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>
// Futexes are reached through the raw Linux system call, so only Linux builds get helpers from
// helpersForThisMachine; elsewhere it reports 0.
#define ORVANE_LAYER_WORKERS 1
#else
#define ORVANE_LAYER_WORKERS 0
#endif

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace
{
// The futex calls pass the kernel the atomic's address as a plain 32-bit word, which holds only if
// the atomic has that size and needs no lock.
static_assert (sizeof (std::atomic<std::uint32_t>) == sizeof (std::uint32_t)
               && std::atomic<std::uint32_t>::is_always_lock_free);
static_assert (std::atomic<std::uint64_t>::is_always_lock_free);

// Pauses before a helper goes to sleep between blocks, and before the audio thread sleeps while a
// helper finishes: a few tens of microseconds on current processors.
constexpr int helperSpins = 2000;
constexpr int waitSpins = 4000;

void spinPause() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

#if ORVANE_LAYER_WORKERS
std::uint32_t* futexAddress (std::atomic<std::uint32_t>& word) noexcept
{
    return reinterpret_cast<std::uint32_t*> (&word);
}

// Sleeps while the word still holds `expected` (or until a wake-up or a signal).
void futexWait (std::atomic<std::uint32_t>& word, std::uint32_t expected) noexcept
{
    // The kernel compares the word with `expected` before sleeping, so a bump landing between the
    // caller's load and this call returns at once instead of losing the wake-up.
    syscall (SYS_futex, futexAddress (word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

void futexWakeAll (std::atomic<std::uint32_t>& word) noexcept
{
    syscall (SYS_futex, futexAddress (word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}
#else
void futexWait (std::atomic<std::uint32_t>&, std::uint32_t) noexcept
{
    std::this_thread::yield();
}

void futexWakeAll (std::atomic<std::uint32_t>&) noexcept {}
#endif

// The floating-point control word (rounding, denormal flushing) of the calling thread.
std::intptr_t readFpMode() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    return (std::intptr_t)_mm_getcsr();
#elif defined(__aarch64__)
    std::uint64_t fpcr = 0;
    asm volatile("mrs %0, fpcr" : "=r"(fpcr));
    return (std::intptr_t)fpcr;
#else
    return juce::FloatVectorOperations::areDenormalsDisabled() ? 1 : 0;
#endif
}

void writeFpMode (std::intptr_t mode) noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_setcsr ((unsigned int)mode);
#elif defined(__aarch64__)
    asm volatile("msr fpcr, %0" : : "r"((std::uint64_t)mode));
#else
    juce::FloatVectorOperations::disableDenormalisedNumberSupport (mode != 0);
#endif
}

// Block 7 with 4 jobs, 2 already taken, is (7 << 32) | (4 << 16) | 2: jobCountOf gives 4 and
// nextJobOf gives 2.
constexpr std::uint64_t jobCountOf (std::uint64_t word) noexcept
{
    return (word >> 16) & 0xffff;
}

constexpr std::uint64_t nextJobOf (std::uint64_t word) noexcept
{
    return word & 0xffff;
}
} // namespace

LayerWorkers::~LayerWorkers()
{
    stop();
}

int LayerWorkers::helpersForThisMachine() noexcept
{
#if ORVANE_LAYER_WORKERS
    int cores = 0;
    cpu_set_t allowed;
    CPU_ZERO (&allowed);

    if (sched_getaffinity (0, sizeof (allowed), &allowed) == 0)
        cores = CPU_COUNT (&allowed);
    else
        cores = (int)std::thread::hardware_concurrency();

    // One core stays with the audio thread: 8 allowed cores give 7, clamped to 3; a single core
    // gives 0.
    return std::clamp (cores - 1, 0, maxHelpers);
#else
    return 0;
#endif
}

void LayerWorkers::start (int count)
{
    count = std::clamp (count, 0, maxHelpers);

    if (count == numHelpers)
        return;

    stop();
    // stop left the flag set; new helpers started before clearing it would return on their first
    // wake-up.
    stopping.store (false);

    const auto seen = generation.load();

    for (int i = 0; i < count; ++i)
        helpers[(size_t)i] = std::thread ([this, seen] { helperLoop (seen); });

    numHelpers = count;
}

void LayerWorkers::stop() noexcept
{
    if (numHelpers == 0)
        return;

    stopping.store (true);
    // `stopping` is stored before the bump, so a helper woken by it cannot miss the flag and
    // returns instead of taking jobs.
    generation.fetch_add (1, std::memory_order_release);
    futexWakeAll (generation);

    for (int i = 0; i < numHelpers; ++i)
        helpers[(size_t)i].join();

    numHelpers = 0;
}

void LayerWorkers::run (JobFunction function, void* context, int numJobs) noexcept
{
    numJobs = std::clamp (numJobs, 0, maxJobs);

    if (numHelpers == 0 || numJobs < 2)
    {
        for (int job = 0; job < numJobs; ++job)
            function (context, job);

        return;
    }

    // These relaxed stores reach a helper through the release store of jobWord below and the
    // acquire load or compare-exchange in takeJobs.
    jobFunction.store (function, std::memory_order_relaxed);
    jobContext.store (context, std::memory_order_relaxed);
    fpStatus.store (readFpMode(), std::memory_order_relaxed);

#if ORVANE_LAYER_WORKERS
    sched_param param{};
    const auto policy = sched_getscheduler (0);

    if (policy >= 0 && sched_getparam (0, &param) == 0)
    {
        schedPolicy.store (policy, std::memory_order_relaxed);
        schedPriority.store (param.sched_priority, std::memory_order_relaxed);
    }
#endif

    // No job of the previous block is still running, since the previous run returned only after
    // all had counted themselves, so the count can restart at 0.
    jobsDone.store (0, std::memory_order_relaxed);
    // The block number in the upper half makes a compare-exchange with a word loaded during an
    // earlier block fail, even when its count and next job match.
    ++blocksHandedOut;
    jobWord.store (((std::uint64_t)blocksHandedOut << 32) | ((std::uint64_t)numJobs << 16),
                   std::memory_order_release);
    generation.fetch_add (1, std::memory_order_release);
    futexWakeAll (generation);

    takeJobs (false);

    int spins = 0;

    for (auto done = jobsDone.load (std::memory_order_acquire); done != (std::uint32_t)numJobs;
         done = jobsDone.load (std::memory_order_acquire))
    {
        if (spins < waitSpins)
        {
            ++spins;
            spinPause();
        }
        else
        {
            // Passing `done` makes the wait return at once if a job ended after the load; the
            // helper that ends the last job wakes this thread.
            futexWait (jobsDone, done);
        }
    }
}

void LayerWorkers::takeJobs (bool onHelper) noexcept
{
    auto word = jobWord.load (std::memory_order_acquire);

    while (nextJobOf (word) < jobCountOf (word))
    {
        if (!jobWord.compare_exchange_weak (word, word + 1, std::memory_order_acq_rel, std::memory_order_acquire))
            continue;

        // The block cannot end before this job does, so its fields stay as they were published.
        const auto job = (int)nextJobOf (word);
        const auto count = (std::uint32_t)jobCountOf (word);

        if (onHelper)
            writeFpMode (fpStatus.load (std::memory_order_relaxed));

        jobFunction.load (std::memory_order_relaxed) (jobContext.load (std::memory_order_relaxed), job);

        if (onHelper)
            jobsOnHelpers.fetch_add (1, std::memory_order_relaxed);

        // Only a helper wakes the audio thread: when the audio thread ends the last job itself, it
        // is not waiting.
        if (jobsDone.fetch_add (1, std::memory_order_acq_rel) + 1 == count && onHelper)
            futexWakeAll (jobsDone);

        word = jobWord.load (std::memory_order_acquire);
    }
}

void LayerWorkers::helperLoop (std::uint32_t seenGeneration) noexcept
{
    // Starting from the helper's own class means followSchedulingClass calls the system only once
    // the audio thread's class differs.
    int appliedPolicy = 0, appliedPriority = 0;
#if ORVANE_LAYER_WORKERS
    sched_param own{};
    appliedPolicy = sched_getscheduler (0);
    if (sched_getparam (0, &own) == 0)
        appliedPriority = own.sched_priority;
#endif

    for (;;)
    {
        int spins = 0;
        auto now = generation.load (std::memory_order_acquire);

        while (now == seenGeneration)
        {
            if (spins < helperSpins)
            {
                ++spins;
                spinPause();
            }
            else
            {
                futexWait (generation, seenGeneration);
            }

            now = generation.load (std::memory_order_acquire);
        }

        seenGeneration = now;

        // Reached only after generation changed, and stop stores the flag before its bump, so the
        // acquire load above makes the flag visible here.
        if (stopping.load (std::memory_order_acquire))
            return;

        followSchedulingClass (appliedPolicy, appliedPriority);
        takeJobs (true);
    }
}

// The helpers run in the audio thread's scheduling class, so that a real-time audio thread does
// not wait on helpers that ordinary threads can push aside. Where the system refuses, they stay as
// they are and do not ask again until the audio thread's class changes.
void LayerWorkers::followSchedulingClass (int& appliedPolicy, int& appliedPriority) noexcept
{
#if ORVANE_LAYER_WORKERS
    const auto policy = schedPolicy.load (std::memory_order_relaxed);
    const auto priority = schedPriority.load (std::memory_order_relaxed);

    if (policy == appliedPolicy && priority == appliedPriority)
        return;

    sched_param param{};
    param.sched_priority = priority;
    sched_setscheduler (0, policy, &param);

    appliedPolicy = policy;
    appliedPriority = priority;
#else
    juce::ignoreUnused (appliedPolicy, appliedPriority);
#endif
}
