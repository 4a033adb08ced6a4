#pragma once

// The guards and the level, gain and time conversions every stage uses.

#include "dsp/math/ChannelLanes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace halcyon::dsp
{
/** 2^-23: the guard for divisions by times and breakpoint segment widths. */
inline constexpr float eps = 1.1920929e-7f;
/** The smallest normal float: the floor of every linear-to-dB conversion. */
inline constexpr float tiny = 1.1754944e-38f;

/** A non-finite input sample (NaN, +inf, -inf) enters the module as silence, so that one
    bad sample cannot poison every recursion of the chain for good.
    Every finite value, including -0 and subnormals, passes bit for bit. A bit test rather than
    std::isfinite so that it holds under any floating-point compiler flags. */
inline float sanitiseInput (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return (bits & 0x7f800000u) == 0x7f800000u ? 0.0f : x;
}

/** 10^(db/20). */
inline float dbToGain (float db) noexcept { return std::pow (10.0f, 0.05f * db); }

/** 10^(db/40): the linear amplitude A of the shelves and bells (gain A*A). */
inline float dbToAmplitude (float db) noexcept { return std::pow (10.0f, 0.025f * db); }

/** 20 * log10(max(tiny, gain)): a zero or negative gain becomes about -758 dB, never non-finite. */
inline float gainToDb (float gain) noexcept { return 20.0f * std::log10 (std::max (tiny, gain)); }

/** exp(-invRate / time), or 0 when |time| < eps. */
inline float timeToCoef (float time, float invRate) noexcept
{
    return std::fabs (time) < eps ? 0.0f : std::exp (-invRate / time);
}

/** max(lo, min(hi, v)), per lane for V = ChannelPair. */
template <typename V>
V clampTo (V v, float lo, float hi) noexcept
{
    return maxOf (lo, minOf (hi, v));
}
} // namespace halcyon::dsp
