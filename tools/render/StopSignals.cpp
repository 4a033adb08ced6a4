#include "StopSignals.h"

#include <atomic>
#include <csignal>
#include <initializer_list>

namespace halcyon
{
namespace
{
    std::atomic<int> caught { 0 };
    static_assert (std::atomic<int>::is_always_lock_free, "read and written from a signal handler");

    extern "C" void onStopSignal (int signal)
    {
        // The first signal decides the exit code; a SIGPIPE after a ^C does not change it.
        auto none = 0;
        caught.compare_exchange_strong (none, signal, std::memory_order_relaxed);
    }
} // namespace

void catchStopSignals()
{
    struct sigaction action
    {
    };
    action.sa_handler = onStopSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = (int) (SA_RESETHAND | SA_RESTART); // the second signal takes its default course
    // A closed terminal (SIGHUP) ends a run as ^C does.
    for (const auto signal : { SIGINT, SIGTERM, SIGHUP })
        sigaction (signal, &action, nullptr);

    // So does a reader of the output that went away; every later line written to it raises
    // the signal again, which must not end the process before the run has cleaned up.
    action.sa_flags = SA_RESTART;
    sigaction (SIGPIPE, &action, nullptr);
}

int stopSignal() noexcept
{
    return caught.load (std::memory_order_relaxed);
}
} // namespace halcyon
