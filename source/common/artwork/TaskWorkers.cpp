/*
 * Serves an urgent and a background queue, both under one lock, with a fixed number of threads.
 * Callers of runOne lend their own thread, and since both ways go through takeLocked they follow
 * the same priority.
 */
#include "common/artwork/TaskWorkers.h"

TaskWorkers::TaskWorkers (int count)
{
    for (int i = 0; i < count; ++i)
        threads.emplace_back ([this]
                              { work(); });
}

TaskWorkers::~TaskWorkers()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        // Set under the lock, so that a thread between testing the condition and going to sleep
        // cannot miss it.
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
    wake.notify_one();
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
            if (stopping)
                return;
            task = takeLocked();
        }
        // Runs with the lock released: tasks may queue further tasks through add, which takes the
        // same non-recursive mutex.
        task();
    }
}
