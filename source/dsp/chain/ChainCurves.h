#pragma once

// The chain's knob curves: SLOPE to the gain curve's slope factor, RELEASE to seconds, and the level map of INPUT and OUTPUT.

#include "dsp/blocks/Breakpoint.h"
#include "dsp/math/Conversions.h"

namespace halcyon::dsp
{
inline constexpr Breakpoint slopeTable[] = { { 0.0f, 0.002f }, { 2.0f, 0.096f }, { 5.0f, 0.24f }, { 6.0f, 0.35f }, { 7.0f, 0.65f }, { 10.0f, 0.9f } };
inline constexpr Breakpoint releaseTable[] = { { 0.0f, 0.001f }, { 2.0f, 0.05f }, { 5.0f, 0.1f }, { 8.0f, 0.8f }, { 10.0f, 4.0f } };
inline constexpr Breakpoint levelTable[] = { { 0.31988952f, 0.0f }, { 0.56234133f, 0.56234133f }, { 100.0f, 100.0f } };

/** slopeFactor = 1 - interpolation of the SLOPE knob (0 ... 10) over slopeTable. */
inline float slopeFactorFor (float slope) noexcept
{
    const int i = (slope >= 2.0f && slope < 5.0f)   ? 1
                  : (slope >= 5.0f && slope < 6.0f) ? 2
                  : (slope >= 6.0f && slope < 7.0f) ? 3
                  : (slope >= 7.0f)                 ? 4
                                                    : 0;
    return 1.0f - interpolate (slopeTable, i, slope);
}

/** Release time in seconds for the RELEASE knob (0 ... 10). */
inline float releaseTimeFor (float release) noexcept
{
    const int i = (release >= 2.0f && release < 5.0f)   ? 1
                  : (release >= 5.0f && release < 8.0f) ? 2
                  : (release >= 8.0f)                   ? 3
                                                        : 0;
    return interpolate (releaseTable, i, release);
}

/** Level map of INPUT and OUTPUT: value = knob dB + 40 (smoothed); g = 10^(value/20); the
    identity from g = 0.56234133 upward, fading linearly to 0 at g = 0.31988952. */
inline float levelMap (float value) noexcept
{
    const float g = dbToGain (value);
    return interpolate (levelTable, g >= 0.56234133f ? 1 : 0, g);
}
} // namespace halcyon::dsp
