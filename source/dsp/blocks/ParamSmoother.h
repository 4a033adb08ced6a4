#pragma once

// A parameter smoother.

namespace halcyon::dsp
{
/** Parameter smoother: y = pole * y' + target, target already scaled by the input weight. */
struct ParamSmoother
{
    float y = 0.0f;

    float process (float target, float pole) noexcept
    {
        y = pole * y + target;
        return y;
    }
};
} // namespace halcyon::dsp
