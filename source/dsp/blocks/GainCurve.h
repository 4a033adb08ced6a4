#pragma once

// The gain curve both detectors share.

#include "dsp/math/ChannelLanes.h"

namespace halcyon::dsp
{
/** 0.01 (-40 dB): the detector level above which the curve reduces the gain. */
inline constexpr float gainCurveThreshold = 0.01f;
/** Keeps the curve's division finite as the level falls towards 0. */
inline constexpr float gainCurveFloor = 0.0001f;

/** Gain curve G(e; s): 1 up to the threshold, then (e - s(e - threshold)) / (e + floor);
    per lane for V = ChannelPair. */
template <typename V>
V gainCurve (V e, float s) noexcept
{
    return choose (isLessOrEqual (e, gainCurveThreshold), V (1.0f), (e - s * (e - gainCurveThreshold)) / (e + gainCurveFloor));
}
} // namespace halcyon::dsp
