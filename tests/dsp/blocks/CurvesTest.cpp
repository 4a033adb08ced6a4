// Breakpoint interpolation, the knob curves, the gain curve and the dB conversions.

#include "DspTestHelpers.h"
#include "dsp/blocks/Breakpoint.h"
#include "dsp/blocks/GainCurve.h"
#include "dsp/chain/ChainCurves.h"
#include "dsp/math/Conversions.h"

#include <gtest/gtest.h>

using namespace halcyon::dsp;
using namespace halcyon::test::dsp;

struct BreakpointCase
{
    float knob, expected;
};

TEST (DspBlocks, SlopeFactorBreakpoints)
{
    const BreakpointCase cases[] = {
        { 0.0f, 0.998f }, { 2.0f, 0.904f }, { 5.0f, 0.76f }, { 6.0f, 0.65f }, { 7.0f, 0.35f }, { 10.0f, 0.1f }, { 1.0f, 1.0f - 0.049f }, // inside the first segment
        { 8.5f, 1.0f - 0.775f }, // inside the last segment
        { -1.0f, 1.0f - (0.002f - 0.047f) }, // extrapolates along the first segment
        { 11.0f, 1.0f - (0.9f + 0.25f / 3.0f) }, // and along the last
    };
    for (const auto& c : cases)
        EXPECT_NEAR (slopeFactorFor (c.knob), c.expected, 1e-6f) << "SLOPE " << c.knob;
}

TEST (DspBlocks, ReleaseTimeBreakpoints)
{
    const BreakpointCase cases[] = {
        { 0.0f, 0.001f },
        { 2.0f, 0.05f },
        { 5.0f, 0.1f },
        { 8.0f, 0.8f },
        { 10.0f, 4.0f },
        { 1.0f, 0.0255f },
        { 9.0f, 2.4f },
        { 11.0f, 5.6f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (releaseTimeFor (c.knob), c.expected, 1e-6f * std::max (1.0f, c.expected)) << "RELEASE " << c.knob;
}

TEST (DspBlocks, BreakpointSegmentWidthIsGuarded)
{
    const Breakpoint flat[] = { { 1.0f, 0.0f }, { 1.0f, 1.0f } };
    const float y = interpolate (flat, 0, 1.0f);
    EXPECT_TRUE (std::isfinite (y));
    EXPECT_EQ (y, 0.0f);
    EXPECT_TRUE (std::isfinite (interpolate (flat, 0, 2.0f)));
}

TEST (DspBlocks, LevelMapIsTheIdentityAboveMinus5dBAndFadesBelow)
{
    // value = knob + 40
    EXPECT_NEAR (levelMap (0.0f), 1.0f, 1e-6f); // knob -40: 0 dB
    EXPECT_NEAR (levelMap (40.0f), 100.0f, 1e-3f); // knob 0: +40 dB
    EXPECT_NEAR (levelMap (-5.0f), 0.56234133f, 1e-6f); // knob -45: the knee
    EXPECT_NEAR (levelMap (-9.9f), 0.0f, 1e-4f); // knob -49.9: faded out
    EXPECT_LT (levelMap (-10.0f), 0.0f); // knob -50: negative ...
    EXPECT_NEAR (gainToDb (levelMap (-10.0f)), -758.6f, 0.1f); // ... which the floor makes -758 dB
    EXPECT_NEAR (levelMap (-7.0f), (dbToGain (-7.0f) - 0.31988952f) * 0.56234133f / (0.56234133f - 0.31988952f), 1e-6f);
}

TEST (DspBlocks, GainCurve)
{
    EXPECT_EQ (gainCurve (0.0f, 0.9f), 1.0f);
    EXPECT_EQ (gainCurve (0.01f, 0.9f), 1.0f);
    EXPECT_NEAR (gainCurve (0.5f, 0.904f), (0.5f - 0.904f * 0.49f) / 0.5001f, 1e-7f);
    // Above the threshold the output level e * G follows a line of slope 1 - s.
    const float s = 0.6f;
    const float a = 0.2f * gainCurve (0.2f, s) * 0.2001f / 0.2f;
    const float b = 0.4f * gainCurve (0.4f, s) * 0.4001f / 0.4f;
    EXPECT_NEAR ((b - a) / 0.2f, 1.0f - s, 1e-5f);
}

TEST (DspBlocks, DbConversions)
{
    EXPECT_NEAR (dbToGain (-20.0f), 0.1f, 1e-7f);
    EXPECT_NEAR (dbToAmplitude (-20.0f), std::sqrt (0.1f), 1e-6f);
    EXPECT_NEAR (gainToDb (0.0f), -758.6f, 0.1f);
    EXPECT_NEAR (gainToDb (-3.0f), -758.6f, 0.1f);
    EXPECT_EQ (timeToCoef (0.0f, 1.0f / rate), 0.0f);
    EXPECT_EQ (timeToCoef (1e-7f, 1.0f / rate), 0.0f);
    EXPECT_NEAR (timeToCoef (0.1f, 1.0f / rate), std::exp (-1.0f / 4800.0f), 1e-7f);
}
