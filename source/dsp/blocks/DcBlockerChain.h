#pragma once

// A chain of first-order DC blockers.

#include "dsp/math/ChannelLanes.h"

#include <array>
#include <cstddef>

namespace halcyon::dsp
{
/** A chain of N first-order DC blockers y = gain (pole y' + x - x'), each stage fed by the
    previous one. State: the chain's input history and the N stage outputs. */
template <std::size_t N, typename V = float>
struct DcBlockerChain
{
    V inputHistory = 0.0f;
    V stage[N] = {};

    V process (V x, float pole, float gain) noexcept
    {
        V in = x;
        V previousIn = inputHistory;
        inputHistory = x;
        for (std::size_t i = 0; i < N; ++i)
        {
            const V y = gain * (pole * stage[i] + in - previousIn);
            previousIn = stage[i];
            stage[i] = y;
            in = y;
        }
        return in;
    }

    /** process() over `count` samples: feed (n) gives input n, in the order n = 0, 1, ...;
        take (n, y) receives output n. The stages run skewed: in step n, stage i works on sample
        n - 1 - i, so that a step's N recursions do not wait on each other, where within one
        sample each waits on the one before it. Each stage computes what process() computes,
        bit for bit; feed's own work (a filter before the chain) runs beside them. */
    template <typename Feed, typename Take>
    void run (int count, float pole, float gain, Feed&& feed, Take&& take) noexcept
    {
        // each stage's last input and last output, as of the last sample it worked on
        V lastIn[N], lastOut[N];
        for (std::size_t i = 0; i < N; ++i)
        {
            lastIn[i] = i == 0 ? inputHistory : stage[i - 1];
            lastOut[i] = stage[i];
        }
        V fed = 0.0f; // feed's value of the step before

        constexpr int depth = static_cast<int> (N);
        const auto step = [&] (int n, auto allActive) noexcept
        {
            // from the last stage down: each takes its predecessor's output of the step before
            for (int i = depth - 1; i >= 0; --i)
            {
                const int sample = n - 1 - i;
                if (! allActive && (sample < 0 || sample >= count))
                    continue;
                const V x = i == 0 ? fed : lastOut[i - 1];
                const V y = gain * (pole * lastOut[i] + x - lastIn[i]);
                lastIn[i] = x;
                lastOut[i] = y;
                if (i == depth - 1)
                    take (sample, y);
            }
            if (allActive || n < count)
                fed = feed (n);
        };

        // the chain fills for `depth` steps, runs with every stage working up to step count,
        // then drains
        int n = 0;
        for (; n < std::min (depth, count); ++n)
            step (n, std::false_type {});
        for (; n < count; ++n)
            step (n, std::true_type {});
        for (; n < count + depth; ++n)
            step (n, std::false_type {});

        inputHistory = lastIn[0];
        for (std::size_t i = 0; i < N; ++i)
            stage[i] = lastOut[i];
    }
};
} // namespace halcyon::dsp
