/*
 * Runs tasks from two queues that share one mutex. A call to add puts a task in the urgent or the
 * background queue and wakes one thread; work and runOne both take from the front through
 * takeLocked, which leaves background tasks alone while an urgent one waits. Without threads, add
 * drains the queues itself before it returns, unless a task running there called it.
 */
#include "artwork/TaskWorkers.h"

#include <algorithm>
#include <system_error>

TaskWorkers::TaskWorkers (int count, const halcyon::ThreadStarter& start)
{
    const auto wanted = std::clamp (count, 0, maximumThreads);
    threads.reserve ((size_t) wanted);
    for (int i = 0; i < wanted; ++i)
    {
        try
        {
            threads.push_back (start ([this]
                                      { work(); }));
        }
        catch (const std::system_error&)
        {
            break; // at the thread limit: the ones started do the work
        }
    }
}

TaskWorkers::~TaskWorkers()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        // Set under the lock: a thread that has just found the queues empty could otherwise miss
        // the wake-up and sleep on, and join would not return.
        stopping = true;
    }
    wake.notify_all();
    for (auto& thread : threads)
        thread.join();
}

void TaskWorkers::add (std::function<void()> task, bool urgent, bool first)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        auto& queue = urgent ? urgentTasks : backgroundTasks;
        if (first)
            queue.push_front (std::move (task));
        else
            queue.push_back (std::move (task));
    }

    if (! threads.empty())
    {
        wake.notify_one();
        return;
    }

    // No thread: this one runs the queue, once, however many tasks the tasks queue.
    if (runningQueued)
        return;
    runningQueued = true;
    while (runOne())
    {
    }
    runningQueued = false;
}

bool TaskWorkers::runOne()
{
    auto task = take();
    if (task == nullptr)
        return false;
    task();
    return true;
}

std::function<void()> TaskWorkers::take()
{
    const std::lock_guard<std::mutex> guard (lock);
    return takeLocked();
}

std::function<void()> TaskWorkers::takeLocked()
{
    auto& queue = urgentTasks.empty() ? backgroundTasks : urgentTasks;
    if (queue.empty())
        return {};
    auto task = std::move (queue.front());
    queue.pop_front();
    return task;
}

void TaskWorkers::work()
{
    for (;;)
    {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> guard (lock);
            wake.wait (guard, [this]
                       { return stopping || ! urgentTasks.empty() || ! backgroundTasks.empty(); });
            // Checked before the queues, so that a stop drops what is still queued.
            if (stopping)
                return;
            task = takeLocked();
        }
        // Outside the lock, so that a task can itself call add.
        task();
    }
}
