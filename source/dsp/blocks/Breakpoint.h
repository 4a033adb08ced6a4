#pragma once

// Breakpoint interpolation over a table of points.

#include "dsp/math/Conversions.h"

#include <cstddef>

namespace halcyon::dsp
{
/** Breakpoint interpolation. The caller finds the segment index with the explicit interval
    tests of its table; values beyond the ends extrapolate along the end segments. */
struct Breakpoint
{
    float x, y;
};

template <std::size_t N>
inline float interpolate (const Breakpoint (&points)[N], int segment, float v) noexcept
{
    static_assert (N >= 2, "a breakpoint table needs at least two points");
    const auto& a = points[segment];
    const auto& b = points[segment + 1];
    float d = b.x - a.x;
    d = d >= 0.0f ? std::max (eps, d) : std::min (-eps, d);
    return a.y + (v - a.x) * (b.y - a.y) / d;
}
} // namespace halcyon::dsp
