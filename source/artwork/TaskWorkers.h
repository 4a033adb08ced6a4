#pragma once

#include "common/ThreadStarter.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

/** Threads that run queued tasks: urgent ones (an editor waits) before background ones.
    Destroying it stops the threads once their current tasks end; queued tasks are dropped.

    A thread that cannot be started (the process is at its thread limit) is simply not
    there: the others do the work, and with none at all every task runs on the thread that
    queues it, when it is queued.

    Not juce::ThreadPool: JUCE 7's pool runs jobs in the order they came, cannot put one
    first, and gives a waiting thread no way to run a queued job itself, while the editor's
    first paint needs its urgent pictures ahead of every background one and helps decode
    them on the message thread (`runOne`) rather than sleep. */
class TaskWorkers
{
public:
    /** At most this many threads, however many cores: a few decode a picture about as fast. */
    static constexpr int maximumThreads = 4;

    /** Starts up to `count` threads (at most `maximumThreads`). */
    explicit TaskWorkers (int count, const halcyon::ThreadStarter& start = halcyon::startThread);
    ~TaskWorkers();

    /** Queues a task; `first` puts it ahead of the others of its kind. */
    void add (std::function<void()> task, bool urgent, bool first);

    /** Runs one queued task on the calling thread, an urgent one if there is; false when none is queued. */
    bool runOne();

    /** How many threads run tasks (0: the tasks run where they are queued). */
    int getNumThreads() const noexcept { return (int) threads.size(); }

private:
    std::function<void()> take();
    std::function<void()> takeLocked();
    void work();

    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::function<void()>> urgentTasks, backgroundTasks;
    bool stopping = false;
    bool runningQueued = false; // without threads: the queuing thread is running the queue
    std::vector<std::thread> threads;
};
