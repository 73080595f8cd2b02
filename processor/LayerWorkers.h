#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>

// Helper threads that share one block's independent jobs with the audio thread. The audio thread
// hands the jobs out by number through one atomic word, takes jobs itself, and waits for the ones
// the helpers took: a short spin, then a futex. Nothing on the audio thread allocates or takes a
// lock; the helpers sleep on a futex between blocks and run each job with the audio thread's
// floating-point mode (denormals flushed alike) and, where the system allows, its scheduling class.
// A job that no helper takes in time is run by the audio thread, so a late helper only adds work
// to the audio thread, never a wait for a thread that has not started a job.
//
// Threads start and stop on the message thread while no block runs. With no helpers (one core, or
// a platform without futexes) every job runs in turn on the calling thread.
class LayerWorkers
{
public:
    static constexpr int maxHelpers = 3;
    static constexpr int maxJobs = 64;

    using JobFunction = void (*) (void* context, int job) noexcept;

    LayerWorkers() = default;
    ~LayerWorkers();

    LayerWorkers (const LayerWorkers&) = delete;
    LayerWorkers& operator= (const LayerWorkers&) = delete;

    // Helpers worth starting: one fewer than the cores the calling thread may run on, at most
    // maxHelpers; 0 on one core and where the helpers cannot sleep on a futex.
    static int helpersForThisMachine() noexcept;

    // Message thread, no block running: runs `count` helpers (clamped to 0..maxHelpers), stopping
    // and restarting them only when the count changes.
    void start (int count);

    // Message thread, no block running: stops and joins the helpers.
    void stop() noexcept;

    int getNumHelpers() const noexcept { return numHelpers; }

    // Audio thread: calls function (context, j) once for every j in 0 .. numJobs - 1 (at most
    // maxJobs), on the helpers and on this thread, in no set order. Returns when every job has
    // ended. One job, or no helpers: the jobs run in order on this thread.
    void run (JobFunction function, void* context, int numJobs) noexcept;

    // Jobs run so far on the helpers rather than on the calling thread.
    std::uint64_t getJobsRunByHelpers() const noexcept { return jobsOnHelpers.load (std::memory_order_relaxed); }

    // A helper's thread, for tools that watch it.
    std::thread::native_handle_type nativeHandle (int helper) { return helpers[(size_t)helper].native_handle(); }

private:
    void helperLoop (std::uint32_t seenGeneration) noexcept;
    // Takes and runs jobs of the block being handed out until none is left to take.
    void takeJobs (bool onHelper) noexcept;
    void followSchedulingClass (int& appliedPolicy, int& appliedPriority) noexcept;

    std::array<std::thread, maxHelpers> helpers;
    int numHelpers = 0;

    // The block's jobs: [generation 32 bits | job count 16 | next job 16]. Every take is a
    // compare-exchange of the whole word, so a helper can never take a job of a block that ended.
    std::atomic<std::uint64_t> jobWord{0};
    std::uint32_t blocksHandedOut = 0; // audio thread only

    // Written before the job word is published, read after a job is taken.
    std::atomic<JobFunction> jobFunction{nullptr};
    std::atomic<void*> jobContext{nullptr};
    std::atomic<std::intptr_t> fpStatus{0};
    std::atomic<int> schedPolicy{0}, schedPriority{0};

    // Futex words: the helpers sleep on `generation`, the audio thread on `jobsDone`.
    std::atomic<std::uint32_t> generation{0};
    std::atomic<std::uint32_t> jobsDone{0};
    std::atomic<bool> stopping{false};

    std::atomic<std::uint64_t> jobsOnHelpers{0};
};
