// The parameter smoother, the switching one-pole and the peak holder.

#include "DspTestHelpers.h"
#include "dsp/blocks/ParamSmoother.h"
#include "dsp/blocks/PeakHolder.h"
#include "dsp/blocks/SwitchingOnePole.h"

#include <gtest/gtest.h>

using namespace halcyon::dsp;
using namespace halcyon::test::dsp;

TEST (DspBlocks, ParamSmootherSettlesOnTheControlValueWithA22msTimeConstant)
{
    const auto k = RateConstants::make (48000);
    ParamSmoother s;
    const float value = 7.0f;
    const int tau = (int) std::lround (48000.0 / 44.1); // about 1088 samples
    float y = 0.0f;
    for (int n = 0; n < tau; ++n)
        y = s.process (k.smoothGain * value, k.smoothPole);
    EXPECT_NEAR (y / value, 1.0 - std::exp (-1.0), 2e-3);
    for (int n = 0; n < 20 * tau; ++n)
        y = s.process (k.smoothGain * value, k.smoothPole);
    // In single precision the recursion stops where the increment falls below half an ulp, a
    // relative distance of about 2^-24 / smoothGain from the target.
    EXPECT_NEAR (y, value, value * 2e-4);
}

TEST (DspBlocks, ParamSmootherReachesAnExactFixedPoint)
{
    // The exact per-sample caching relies on settled smoothers holding still bit for bit.
    const auto k = RateConstants::make (48000);
    for (float value : { 40.0f, -14.0f, 0.05f, 600.0f, 1.0f, 0.001f })
    {
        ParamSmoother s;
        for (int n = 0; n < 200000; ++n)
            s.process (k.smoothGain * value, k.smoothPole);
        const float settled = s.y;
        s.process (k.smoothGain * value, k.smoothPole);
        EXPECT_TRUE (sameBits (settled, s.y)) << value;
    }
}

TEST (DspBlocks, SwitchingOnePoleRisesAndFallsWithItsOwnCoefficient)
{
    SwitchingOnePole p;
    EXPECT_FLOAT_EQ (p.process (1.0f, 0.5f, 0.9f), 0.5f); // x > y': rise
    EXPECT_FLOAT_EQ (p.process (0.0f, 0.5f, 0.9f), 0.45f); // falling
    SwitchingOnePole q;
    q.y = 0.25f;
    EXPECT_FLOAT_EQ (q.process (0.25f, 0.0f, 1.0f), 0.25f); // equal: uses the fall coefficient
    EXPECT_FLOAT_EQ (q.process (0.5f, 0.0f, 1.0f), 0.5f); // strictly greater: rise (0 = instant)
}

template <typename T>
static void expectHold (T high, T low)
{
    PeakHolder<T> h;
    const float holdLength = 5.0f;
    EXPECT_EQ (h.process (high, holdLength), high);
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ (h.process (low, holdLength), high) << n; // held for H samples after the peak
    EXPECT_EQ (h.process (low, holdLength), low); // then released
}

TEST (DspBlocks, PeakHolderHoldsForItsLengthOnIntsAndFloats)
{
    expectHold<int> (1, 0);
    expectHold<float> (0.8f, 0.1f);
}

TEST (DspBlocks, PeakHolderRestartsOnAnEqualOrLargerValue)
{
    PeakHolder<float> h;
    h.process (0.5f, 3.0f);
    h.process (0.1f, 3.0f);
    h.process (0.1f, 3.0f);
    EXPECT_EQ (h.process (0.5f, 3.0f), 0.5f); // equal value: timer restarts
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ (h.process (0.1f, 3.0f), 0.5f);
    EXPECT_EQ (h.process (0.9f, 3.0f), 0.9f); // larger value wins at once
}
