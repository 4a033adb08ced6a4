#pragma once

// The small named building blocks of the compressor modules.
// Header-only so that the per-sample code inlines; single precision throughout; no allocation.

#include "dsp/ChannelLanes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace halcyon::dsp
{
/** 2^-23: the guard for divisions by times and breakpoint segment widths. */
inline constexpr float eps = 1.1920929e-7f;
/** The smallest normal float: the floor of every linear-to-dB conversion. */
inline constexpr float tiny = 1.1754944e-38f;

//==============================================================================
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

//==============================================================================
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

//==============================================================================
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

/** Gain curve G(e; s): 1 up to the 0.01 threshold, then (e - s(e - 0.01)) / (e + 0.0001);
    per lane for V = ChannelPair. */
template <typename V>
V gainCurve (V e, float s) noexcept
{
    return choose (isLessOrEqual (e, 0.01f), V (1.0f), (e - s * (e - 0.01f)) / (e + 0.0001f));
}

//==============================================================================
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

//==============================================================================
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
