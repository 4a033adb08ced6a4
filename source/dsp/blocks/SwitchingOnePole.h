#pragma once

// The one-pole whose coefficient switches between rise and fall.

#include "dsp/math/ChannelLanes.h"

namespace halcyon::dsp
{
/** Switching one-pole: coef = rise if x > y' (strictly), else fall; y = x(1-coef) + y' coef,
    computed as x + coef (y' - x), which keeps the compare, one subtraction and one multiply-add
    on the feedback path. V is the lane type (float, or ChannelPair for two channels at once). */
template <typename V>
struct SwitchingOnePoleOf
{
    V y = 0.0f;

    V process (V x, V rise, V fall) noexcept
    {
        const V coef = choose (isGreater (x, y), rise, fall);
        y = x + coef * (y - x);
        return y;
    }
};

using SwitchingOnePole = SwitchingOnePoleOf<float>;
} // namespace halcyon::dsp
