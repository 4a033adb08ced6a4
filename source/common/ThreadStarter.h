#pragma once

#include <functional>
#include <thread>

namespace halcyon
{
/** Starts a thread that runs `body`; throws std::system_error when it cannot (the process
    is at its thread limit). The classes that start threads take one, so a test can hand
    them one that fails. */
using ThreadStarter = std::function<std::thread (std::function<void()> body)>;

/** The real one. */
inline std::thread startThread (std::function<void()> body)
{
    return std::thread (std::move (body));
}
} // namespace halcyon
