/*
 * Counts heap allocations, frees and mutex locks made on chosen threads while a scope is armed. It
 * replaces the global new and delete operators, and, outside sanitizer builds, also malloc,
 * calloc, realloc, free, pthread_mutex_lock and pthread_mutex_trylock. A Scope arms thread_local
 * counters for the thread that creates it. A ThreadsScope arms one shared set of atomic counters
 * for a list of threads. Locks on mutexes the scope lists as allowed are counted apart from all
 * other locks, and counts() reads the totals.
 */
#include "support/RealtimeProbe.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <new>

#include <atomic>
#include <dlfcn.h>
#include <pthread.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Under the address or thread sanitizer the C functions are left alone, and only operator new and
// delete are counted.
#define ORVANE_PROBE_INTERPOSES 0
#else
#define ORVANE_PROBE_INTERPOSES 1
#endif

namespace
{
// Both scope kinds keep at most 16 allowed mutexes and drop any beyond that without notice.
constexpr int maxAllowedMutexes = 16;

// Plain data only: touched from inside malloc and pthread_mutex_lock, so it must never allocate.
struct ThreadState
{
    bool armed;
    long allocations;
    long frees;
    long foreignLocks;
    long allowedLocks;
    int numAllowed;
    const void* allowed[maxAllowedMutexes];
};

// Being thread_local, a Scope counts only the thread that armed it; other threads' state stays
// zeroed and disarmed.
thread_local ThreadState state{};

// The threads watched by a ThreadsScope, and their counts. Atomics only: read from inside malloc
// on every thread of the process.
constexpr int maxWatchedThreads = 8;

struct WatchedThreads
{
    std::atomic<bool> armed;
    std::atomic<int> numThreads, numAllowed;
    std::atomic<pthread_t> threads[maxWatchedThreads];
    std::atomic<const void*> allowed[maxAllowedMutexes];
    std::atomic<long> allocations, frees, foreignLocks, allowedLocks;
};

WatchedThreads watched{};

bool isWatchedThread() noexcept
{
    // This acquire load pairs with the release store that ends the ThreadsScope constructor, so a
    // thread that sees `armed` also sees the thread list and its length.
    if (!watched.armed.load (std::memory_order_acquire))
        return false;

    const auto self = pthread_self();
    const auto count = watched.numThreads.load (std::memory_order_relaxed);

    for (int i = 0; i < count; ++i)
        if (pthread_equal (watched.threads[i].load (std::memory_order_relaxed), self))
            return true;

    return false;
}

void noteAllocation() noexcept
{
    // A thread's own Scope takes precedence: a thread that is also watched by a ThreadsScope
    // counts only toward its Scope.
    if (state.armed)
        ++state.allocations;
    else if (isWatchedThread())
        watched.allocations.fetch_add (1);
}

void noteFree (void* pointer) noexcept
{
    // Freeing null does nothing, so it is not counted as a free.
    if (pointer == nullptr)
        return;

    if (state.armed)
        ++state.frees;
    else if (isWatchedThread())
        watched.frees.fetch_add (1);
}

[[maybe_unused]] void noteWatchedLock (const void* mutex) noexcept
{
    const auto count = watched.numAllowed.load (std::memory_order_relaxed);

    // Checks the allowed list one entry at a time; any mutex not on it counts as foreign.
    for (int i = 0; i < count; ++i)
    {
        if (watched.allowed[i].load (std::memory_order_relaxed) == mutex)
        {
            watched.allowedLocks.fetch_add (1);
            return;
        }
    }

    watched.foreignLocks.fetch_add (1);
}

[[maybe_unused]] void noteLock (const void* mutex) noexcept
{
    if (!state.armed)
    {
        if (isWatchedThread())
            noteWatchedLock (mutex);

        return;
    }

    for (int i = 0; i < state.numAllowed; ++i)
    {
        if (state.allowed[i] == mutex)
        {
            ++state.allowedLocks;
            return;
        }
    }

    ++state.foreignLocks;
}
} // namespace

#if ORVANE_PROBE_INTERPOSES
namespace
{
using MutexFunction = int (*) (pthread_mutex_t*);
std::atomic<MutexFunction> realLock{nullptr}, realTrylock{nullptr};

// The C library's own function, looked up on first use. The lookup itself takes the loader's
// internal locks, which do not come back through these wrappers.
MutexFunction realMutexFunction (std::atomic<MutexFunction>& slot, const char* name) noexcept
{
    auto function = slot.load (std::memory_order_acquire);

    // Two threads may both find the slot empty and both look the function up; each stores the same
    // pointer.
    if (function == nullptr)
    {
        function = reinterpret_cast<MutexFunction> (dlsym (RTLD_NEXT, name));
        slot.store (function, std::memory_order_release);
    }

    return function;
}
} // namespace

extern "C"
{
    // These glibc entry points do the real work, so the wrappers below count and then forward
    // without calling themselves again.
    void* __libc_malloc (std::size_t) noexcept;
    void* __libc_calloc (std::size_t, std::size_t) noexcept;
    void* __libc_realloc (void*, std::size_t) noexcept;
    void __libc_free (void*) noexcept;

    void* malloc (std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* pointer, std::size_t size) noexcept
    {
        // Every realloc counts as one allocation, whether it grows, shrinks or starts from null,
        // and never as a free.
        noteAllocation();
        return __libc_realloc (pointer, size);
    }

    void free (void* pointer) noexcept
    {
        noteFree (pointer);
        __libc_free (pointer);
    }

    int pthread_mutex_lock (pthread_mutex_t* mutex) noexcept
    {
        noteLock (mutex);
        return realMutexFunction (realLock, "pthread_mutex_lock") (mutex);
    }

    int pthread_mutex_trylock (pthread_mutex_t* mutex) noexcept
    {
        noteLock (mutex);
        return realMutexFunction (realTrylock, "pthread_mutex_trylock") (mutex);
    }
}

namespace
{
void* rawAllocate (std::size_t size) noexcept
{
    // A zero-byte request becomes one byte, so operator new still returns a distinct, non-null
    // pointer.
    return __libc_malloc (size == 0 ? 1 : size);
}

void rawFree (void* pointer) noexcept
{
    __libc_free (pointer);
}
} // namespace
#else
namespace
{
void* rawAllocate (std::size_t size) noexcept
{
    return std::malloc (size == 0 ? 1 : size);
}

void rawFree (void* pointer) noexcept
{
    std::free (pointer);
}
} // namespace
#endif

namespace
{
void* countedNew (std::size_t size)
{
    noteAllocation();

    if (auto* pointer = rawAllocate (size))
        return pointer;

    throw std::bad_alloc();
}

void* countedAlignedNew (std::size_t size, std::align_val_t alignment) noexcept
{
    noteAllocation();
    void* pointer = nullptr;
    // posix_memalign needs an alignment that is a multiple of sizeof(void*). Smaller ones are
    // raised, so align_val_t 4 becomes 8 on a 64-bit build.
    const auto align = std::max (sizeof (void*), static_cast<std::size_t> (alignment));

    if (posix_memalign (&pointer, align, size == 0 ? 1 : size) != 0)
        return nullptr;

    return pointer;
}

void countedDelete (void* pointer) noexcept
{
    noteFree (pointer);
    rawFree (pointer);
}
} // namespace

void* operator new (std::size_t size)
{
    return countedNew (size);
}
void* operator new[] (std::size_t size)
{
    return countedNew (size);
}
// The nothrow forms count the request but return null on failure instead of throwing.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return rawAllocate (size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return rawAllocate (size);
}
void* operator new (std::size_t size, std::align_val_t alignment)
{
    if (auto* pointer = countedAlignedNew (size, alignment))
        return pointer;

    throw std::bad_alloc();
}
void* operator new[] (std::size_t size, std::align_val_t alignment)
{
    if (auto* pointer = countedAlignedNew (size, alignment))
        return pointer;

    throw std::bad_alloc();
}

// Every delete form ends in countedDelete and ignores size and alignment, since free also releases
// memory obtained from posix_memalign.
void operator delete (void* pointer) noexcept
{
    countedDelete (pointer);
}
void operator delete[] (void* pointer) noexcept
{
    countedDelete (pointer);
}
void operator delete (void* pointer, std::size_t) noexcept
{
    countedDelete (pointer);
}
void operator delete[] (void* pointer, std::size_t) noexcept
{
    countedDelete (pointer);
}
void operator delete (void* pointer, std::align_val_t) noexcept
{
    countedDelete (pointer);
}
void operator delete[] (void* pointer, std::align_val_t) noexcept
{
    countedDelete (pointer);
}
void operator delete (void* pointer, std::size_t, std::align_val_t) noexcept
{
    countedDelete (pointer);
}
void operator delete[] (void* pointer, std::size_t, std::align_val_t) noexcept
{
    countedDelete (pointer);
}

namespace RealtimeProbe
{
bool interceptsAllocator() noexcept
{
    return ORVANE_PROBE_INTERPOSES != 0;
}
bool interceptsLocks() noexcept
{
    return ORVANE_PROBE_INTERPOSES != 0;
}

// Resets every count and the allowed list, then arms last, so counting starts from zero.
Scope::Scope (std::initializer_list<const void*> allowedMutexes) noexcept
{
    state = {};

    for (auto* mutex : allowedMutexes)
        if (state.numAllowed < maxAllowedMutexes)
            state.allowed[state.numAllowed++] = mutex;

    state.armed = true;
}

Scope::~Scope()
{
    // Disarming stops counting but keeps the counts.
    state.armed = false;
}

Counts Scope::counts() const noexcept
{
    return {state.allocations, state.frees, state.foreignLocks, state.allowedLocks};
}

// Zeroes the counters, fills the thread and mutex lists, publishes their lengths, and arms last
// with a release store. Threads beyond the first 8 are not watched.
ThreadsScope::ThreadsScope (const std::vector<pthread_t>& threads,
                            std::initializer_list<const void*> allowedMutexes) noexcept
{
    for (auto* counter : {&watched.allocations, &watched.frees, &watched.foreignLocks, &watched.allowedLocks})
        counter->store (0);

    int numThreads = 0;
    for (const auto thread : threads)
        if (numThreads < maxWatchedThreads)
            watched.threads[numThreads++].store (thread);

    int numAllowed = 0;
    for (auto* mutex : allowedMutexes)
        if (numAllowed < maxAllowedMutexes)
            watched.allowed[numAllowed++].store (mutex);

    watched.numThreads.store (numThreads);
    watched.numAllowed.store (numAllowed);
    watched.armed.store (true, std::memory_order_release);
}

ThreadsScope::~ThreadsScope()
{
    watched.armed.store (false);
}

// Reads each counter on its own, so a watched thread still running can make the four totals come
// from slightly different moments.
Counts ThreadsScope::counts() const noexcept
{
    return {watched.allocations.load(), watched.frees.load(), watched.foreignLocks.load(),
            watched.allowedLocks.load()};
}
} // namespace RealtimeProbe
