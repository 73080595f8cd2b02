#pragma once

#include <csignal>
#include <sys/resource.h>

namespace test_support
{
// Lowers the largest file this process may write for the test's lifetime, so that a write past it
// fails as on a full disk (tests run as root, where permissions make nothing fail). The signal the
// system sends for such a write is ignored, so the write itself reports the failure.
struct ScopedFileSizeLimit
{
    explicit ScopedFileSizeLimit (rlim_t bytes)
    {
        ::getrlimit (RLIMIT_FSIZE, &previous);
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        rlimit lowered = previous;
        lowered.rlim_cur = bytes;
        ::setrlimit (RLIMIT_FSIZE, &lowered);
    }

    ~ScopedFileSizeLimit()
    {
        ::setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

    ScopedFileSizeLimit (const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator= (const ScopedFileSizeLimit&) = delete;

    rlimit previous{};
    void (*previousHandler) (int) = nullptr;
};
} // namespace test_support
