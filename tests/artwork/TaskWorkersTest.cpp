// The picture workers near the process's thread limit: a thread that cannot start is
// left out, and with none at all the tasks run where they are queued.

#include "artwork/TaskWorkers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <system_error>

namespace
{
/** Starts `allowed` threads, then fails as std::thread does at the thread limit. */
halcyon::ThreadStarter failingAfter (int allowed)
{
    return [allowed, started = 0] (std::function<void()> body) mutable
    {
        if (started++ >= allowed)
            throw std::system_error (std::make_error_code (std::errc::resource_unavailable_try_again));
        return std::thread (std::move (body));
    };
}

TEST (TaskWorkers, StartsAtMostAFewThreadsAndDoesEveryTaskWithWhatItGets)
{
    struct Case
    {
        int asked, allowed, expected;
    };
    const Case cases[] = {
        { 64, 64, TaskWorkers::maximumThreads }, // many cores: a small cap
        { 2, 64, 2 },
        { 8, 1, 1 }, // the limit is reached after the first
        { 8, 0, 0 }, // no thread at all
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.asked << " asked, " << c.allowed << " allowed");
        TaskWorkers workers (c.asked, failingAfter (c.allowed));
        EXPECT_EQ (workers.getNumThreads(), c.expected);

        // Tasks that queue more tasks, as a picture's decoding queues its filtering.
        std::atomic<int> done { 0 };
        for (int i = 0; i < 20; ++i)
            workers.add ([&workers, &done]
                         {
                             workers.add ([&done]
                                          { ++done; },
                                          true,
                                          true);
                             ++done; },
                         i % 2 == 0,
                         false);

        if (c.expected == 0)
            EXPECT_EQ (done, 40) << "without threads, every task is done before add returns";

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
        while (done < 40 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        EXPECT_EQ (done, 40);
    }
}
} // namespace
