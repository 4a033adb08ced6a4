#pragma once

// A peak holder.

#include "dsp/math/ChannelLanes.h"

namespace halcyon::dsp
{
/** Peak holder with a hold length in samples (a float), on ints or floats. The timer counts
    whole samples (at most the hold length plus one), so it is exact in float lanes too. */
template <typename T, typename Timer = int>
struct PeakHolder
{
    T held = 0;
    Timer timer = 0;

    T process (T v, float holdLength) noexcept
    {
        const auto reset = either (isGreaterOrEqual (v, held), isGreaterOrEqual (asFloat (timer), holdLength));
        timer = choose (reset, Timer (0), timer + Timer (1));
        held = choose (reset, v, held);
        return held;
    }
};
} // namespace halcyon::dsp
