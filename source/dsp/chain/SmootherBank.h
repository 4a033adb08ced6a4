#pragma once

#include "dsp/blocks/ParamSmoother.h"
#include "dsp/math/Conversions.h"

#include <array>
#include <cstring>

namespace halcyon::dsp
{
/** Indices of the parameter smoothers both modules have. */
enum SmootherIndex : int
{
    smOutMeter,
    smTransAmount,
    smTrans,
    smBias,
    smOutput,
    smOutCal,
    smInCal,
    smBoost,
    smInput,
    smPad,
    smSlope,
    smLimPump,
    smRelease,
    smGrCal,
    smOutTrim,
    numCommonSmoothers
};

/** A bank of N parameter smoothers advanced together. */
template <std::size_t N>
struct SmootherBank
{
    std::array<ParamSmoother, N> smoothers {};
    std::array<float, N> values {}; // the smoothed values of the current sample

    void advance (const std::array<float, N>& targets, float pole) noexcept
    {
        for (std::size_t i = 0; i < N; ++i)
            values[i] = smoothers[i].process (targets[i], pole);
    }

    /** advance `length` times, writing each sample's smoothed values to a row of `rows`. The
        smoothers and targets are local copies, so that the rows' stores cannot alias them and
        the compiler can keep them in vector registers. */
    template <std::size_t Stride>
    void advanceOver (int length, const std::array<float, N>& targets, float pole, float (*rows)[Stride]) noexcept
    {
        static_assert (N <= Stride, "a row holds every smoothed value");
        auto bank = smoothers;
        const auto t = targets;
        for (int n = 0; n < length; ++n)
            for (std::size_t i = 0; i < N; ++i)
                rows[n][i] = bank[i].process (t[i], pole);
        smoothers = bank;
        if (length > 0)
            std::copy (rows[length - 1], rows[length - 1] + N, values.begin());
    }

    /** Puts every smoother where its target settles it, as if it had been running for ever:
        at the recursion's fixed point, taken exactly and then run in single precision until it
        stands still. After a reset the controls then act at their set values from the first
        sample on, instead of fading in from 0. */
    void settleAt (const std::array<float, N>& targets, float pole) noexcept
    {
        for (std::size_t i = 0; i < N; ++i)
        {
            auto& smoother = smoothers[i];
            smoother.y = static_cast<float> (static_cast<double> (targets[i]) / (1.0 - static_cast<double> (pole)));
            for (int step = 0; step < 64; ++step)
            {
                const float before = smoother.y;
                const float after = smoother.process (targets[i], pole);
                if (std::memcmp (&before, &after, sizeof before) == 0)
                    break;
            }
            values[i] = smoother.y;
        }
    }

    /** Whether advancing would leave every smoothed value as it is, bit for bit. Then every
        later advance with the same targets does so too, and a chunk can skip them. */
    bool isSettled (const std::array<float, N>& targets, float pole) const noexcept
    {
        for (std::size_t i = 0; i < N; ++i)
        {
            const float next = pole * smoothers[i].y + targets[i];
            if (std::memcmp (&next, &smoothers[i].y, sizeof next) != 0 || std::memcmp (&next, &values[i], sizeof next) != 0)
                return false;
        }
        return true;
    }
};
} // namespace halcyon::dsp
