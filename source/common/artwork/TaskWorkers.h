#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

/** Threads that run queued tasks: urgent ones (an editor waits) before background ones.
    Destroying it stops the threads once their current tasks end; queued tasks are dropped. */
class TaskWorkers
{
public:
    explicit TaskWorkers (int count);
    ~TaskWorkers();

    /** Queues a task; `first` puts it ahead of the others of its kind. */
    void add (std::function<void()> task, bool urgent, bool first);

    /** Runs one queued task on the calling thread, an urgent one if there is; false when none is queued. */
    bool runOne();

private:
    std::function<void()> take();
    std::function<void()> takeLocked();
    void work();

    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::function<void()>> urgentTasks, backgroundTasks;
    bool stopping = false;
    std::vector<std::thread> threads;
};
