#pragma once

// The state-variable section and the coefficients of its shelves and bells.

#include "dsp/math/ChannelLanes.h"

#include <cmath>

namespace halcyon::dsp
{
/** The terms of a state-variable section that its feedback uses: with D = g(g + k) + 1,
    1/D, g/D and 2g, computed once per coefficient change so the per-sample loop only multiplies. */
struct SvfCoefs
{
    float g = 0.0f, invD = 1.0f, gOverD = 0.0f, twoG = 0.0f;

    static SvfCoefs make (float g, float k) noexcept
    {
        const float invD = 1.0f / (g * (g + k) + 1.0f);
        return { g, invD, g * invD, g + g };
    }
};

/** Coefficients of a high shelf (k = 1): prewarped gain g, amplitude A (gain A*A above the corner). */
struct ShelfCoefs
{
    SvfCoefs svf;
    float A = 1.0f, oneMinusA = 0.0f, oneMinusA2 = 0.0f;

    static ShelfCoefs make (float g, float A) noexcept
    {
        return { SvfCoefs::make (g, 1.0f), A, 1.0f - A, 1.0f - A * A };
    }
};

/** Coefficients of a bell: prewarped gain g, damping k = q / A, amplitude A (gain A*A at centre). */
struct BellCoefs
{
    SvfCoefs svf;
    float depth = 0.0f; // k * (A*A - 1)

    static BellCoefs make (float g, float k, float A) noexcept
    {
        return { SvfCoefs::make (g, k), k * (A * A - 1.0f) };
    }
};

/** State-variable section (trapezoidal integration) with its two output forms. */
template <typename V>
struct SvfSectionOf
{
    V ic1 = 0.0f, ic2 = 0.0f;

    struct Taps
    {
        V bp, lp;
    };

    /** bp = (g(x - ic2) + ic1) / D; lp = ic2 + g bp; then the state update ic1 = 2 bp - ic1,
        ic2 = 2 lp - ic2, which is ic2 + 2g bp.
        The section's cost is its feedback, so the division is a multiply by 1/D, ic2's update
        is one multiply-add, and where multiply-adds fuse, bp's is the one through ic2 (ic1 / D is
        rounded on its own, off the path): the same filter, differing from the formulas above
        only in the last bits of a sample. */
    Taps tick (V x, const SvfCoefs& c) noexcept
    {
        const V bp = c.gOverD * (x - ic2) + rounded (c.invD * ic1);
        const V lp = ic2 + c.g * bp;
        ic1 = 2.0f * bp - ic1;
        // a barrier, not a rounding (the sum is rounded already): it keeps GCC from packing the
        // two states into one register, whose shuffles would lengthen the feedback path
        ic2 = rounded (ic2 + c.twoG * bp);
        return { bp, lp };
    }

    /** y = A(A x + (1 - A) bp) + (1 - A*A) lp. */
    V highShelf (V x, const ShelfCoefs& c) noexcept
    {
        const auto t = tick (x, c.svf);
        return c.A * (c.A * x + c.oneMinusA * t.bp) + c.oneMinusA2 * t.lp;
    }

    /** y = x + k (A*A - 1) bp. */
    V bell (V x, const BellCoefs& c) noexcept
    {
        const auto t = tick (x, c.svf);
        return x + c.depth * t.bp;
    }
};

using SvfSection = SvfSectionOf<float>;
} // namespace halcyon::dsp
