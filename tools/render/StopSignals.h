#pragma once

namespace halcyon
{
/** Catches SIGINT, SIGTERM, SIGHUP and SIGPIPE so a run can stop cleanly: the first one
    only asks the renders to stop (each abandons its file, removing its temporary file); a
    second SIGINT, SIGTERM or SIGHUP ends the process at once, as the signal normally does. */
void catchStopSignals();

/** The stop signal that arrived, or 0. Safe to call from any thread, every block. */
int stopSignal() noexcept;
} // namespace halcyon
