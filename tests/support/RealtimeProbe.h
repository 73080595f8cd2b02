#pragma once

#include <initializer_list>
#include <pthread.h>
#include <vector>

// Counts, for the calling thread only, what a real-time path must not do: heap allocations and
// frees (the global operator new and delete of this test binary, and the C allocator where it can
// be intercepted) and mutex locks other than an allowed set (where they can be intercepted).
// Other threads of the process are never counted.
namespace RealtimeProbe
{
struct Counts
{
    long allocations = 0;
    long frees = 0;
    long foreignLocks = 0; // locks of mutexes outside the allowed set
    long allowedLocks = 0;
};

// True when the C allocator and pthread mutexes are intercepted (not in sanitizer builds, whose
// runtimes own those functions); operator new and delete are always counted.
bool interceptsAllocator() noexcept;
bool interceptsLocks() noexcept;

// Arms the probe on this thread for its lifetime.
class Scope
{
public:
    // Mutexes (as the addresses of their juce::CriticalSection objects) that may be locked.
    explicit Scope (std::initializer_list<const void*> allowedMutexes = {}) noexcept;
    ~Scope();

    Scope (const Scope&) = delete;
    Scope& operator= (const Scope&) = delete;

    Counts counts() const noexcept;
};

// Arms the probe for its lifetime on other threads of the process, given by their handles (at
// most eight), with one count for all of them. One at a time.
class ThreadsScope
{
public:
    explicit ThreadsScope (const std::vector<pthread_t>& threads,
                           std::initializer_list<const void*> allowedMutexes = {}) noexcept;
    ~ThreadsScope();

    ThreadsScope (const ThreadsScope&) = delete;
    ThreadsScope& operator= (const ThreadsScope&) = delete;

    Counts counts() const noexcept;
};
} // namespace RealtimeProbe
