/*
 * The handler only stores a number in a lock-free atomic, so it is safe to run at any point of the
 * program; the program's threads learn of the signal by polling stopSignal().
 */
#include "StopSignals.h"

#include <atomic>
#include <csignal>

namespace halcyon
{
namespace
{
    std::atomic<int> caught { 0 };
    static_assert (std::atomic<int>::is_always_lock_free, "read and written from a signal handler");

    extern "C" void onStopSignal (int signal)
    {
        caught.store (signal, std::memory_order_relaxed);
    }
} // namespace

void catchStopSignals()
{
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset (&action.sa_mask);
    // SA_RESTART lets most interrupted system calls carry on instead of failing with EINTR.
    action.sa_flags = (int) (SA_RESETHAND | SA_RESTART); // the second signal takes its default course
    sigaction (SIGINT, &action, nullptr);
    sigaction (SIGTERM, &action, nullptr);
}

int stopSignal() noexcept
{
    return caught.load (std::memory_order_relaxed);
}
} // namespace halcyon
