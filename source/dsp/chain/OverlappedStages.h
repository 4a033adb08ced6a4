#pragma once

// Two recursive stages of the chain run in one loop, so that their feedback paths overlap.

#include <algorithm>

namespace halcyon::dsp
{
/** Samples per group in runOverlapped: a multiple of the block math's eight floats. */
inline constexpr int overlapGroup = 16;

/** Runs two recursive stages over a chunk of `count` samples in one loop, the second a group of
    overlapGroup samples behind the first, so that a step of the one does not wait on a step of
    the other: a loop over one stage runs at the pace of its feedback, and the two stages' feedback
    paths now run at once.

    Each stage is given as `stage (then)`: it takes out its state, calls then (step) with its
    per-sample step, and puts the state back. first's step and second's step each see
    n = 0, 1, ..., count - 1 in order, so each stage computes what a loop of its own computes,
    bit for bit. between (from, to), the memoryless step from the one to the other, runs on each
    group [from, to) after first has finished it and before second starts it. */
template <typename First, typename Between, typename Second>
[[gnu::always_inline]] inline void runOverlapped (int count, First&& first, Between&& between, Second&& second) noexcept
{
    if (count <= 0)
        return;
    first ([&] (auto&& firstStep)
           { second ([&] (auto&& secondStep)
                     {
        int from = 0;
        int to = std::min (overlapGroup, count);
        for (int n = 0; n < to; ++n)
            firstStep (n);
        between (0, to);
        while (to < count)
        {
            // first on the group [to, next), second on [from, to), the full group before it
            const int next = std::min (to + overlapGroup, count);
            int i = 0;
            for (; to + i < next; ++i)
            {
                firstStep (to + i);
                secondStep (from + i);
            }
            for (; from + i < to; ++i)
                secondStep (from + i);
            between (to, next);
            from = to;
            to = next;
        }
        for (int n = from; n < to; ++n)
            secondStep (n); }); });
}
} // namespace halcyon::dsp
