// The building blocks shared by both compressor modules.

#include "DspTestHelpers.h"
#include "dsp/blocks/Breakpoint.h"
#include "dsp/blocks/DcBlockerChain.h"
#include "dsp/blocks/GainCurve.h"
#include "dsp/blocks/ParamSmoother.h"
#include "dsp/blocks/PeakHolder.h"
#include "dsp/blocks/StateVariableSection.h"
#include "dsp/blocks/SwitchingOnePole.h"
#include "dsp/chain/ChainControls.h"
#include "dsp/chain/ChainCurves.h"
#include "dsp/chain/ChannelChain.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

using namespace halcyon::dsp;

namespace
{
constexpr float rate = 48000.0f;

bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0; }
} // namespace

//==============================================================================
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

//==============================================================================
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

//==============================================================================
static double steadyGain (float freq, const std::function<float (float)>& filter)
{
    // amplitude ratio of a sine over the last 0.5 s of 1.5 s
    const int n = 72000;
    double inSum = 0.0, outSum = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const float x = (float) std::sin (6.283185307179586 * freq * i / rate);
        const float y = filter (x);
        if (i >= n - 24000)
        {
            inSum += (double) x * x;
            outSum += (double) y * y;
        }
    }
    return std::sqrt (outSum / inSum);
}

TEST (DspBlocks, HighShelfHasUnityDcGainAndASquaredAboveTheCorner)
{
    const float A = dbToAmplitude (-6.0f);
    const float t = std::tan (3.1415927f / rate * 2000.0f);
    SvfSection dcSection, hfSection;
    const auto c = ShelfCoefs::make (t * std::sqrt (A), A);
    EXPECT_NEAR (steadyGain (20.0f, [&] (float x)
                             { return dcSection.highShelf (x, c); }),
                 1.0,
                 2e-3);
    EXPECT_NEAR (steadyGain (20000.0f, [&] (float x)
                             { return hfSection.highShelf (x, c); }),
                 A * A,
                 0.02);
}

TEST (DspBlocks, BellHasGainASquaredAtItsCentre)
{
    const float A = dbToAmplitude (6.0f);
    const float g = std::tan (3.1415927f / rate * 2000.0f);
    SvfSection centre, far;
    const auto c = BellCoefs::make (g, 2.0f / A, A);
    EXPECT_NEAR (steadyGain (2000.0f, [&] (float x)
                             { return centre.bell (x, c); }),
                 A * A,
                 0.01);
    EXPECT_NEAR (steadyGain (30.0f, [&] (float x)
                             { return far.bell (x, c); }),
                 1.0,
                 0.02);
}

TEST (DspBlocks, InverseShelvesAndInverseBellsCancel)
{
    const float t = std::tan (3.1415927f / rate * 2000.0f);
    const float preA = dbToAmplitude (-6.0f), postA = dbToAmplitude (6.0f);
    const auto pre = ShelfCoefs::make (t * std::sqrt (preA), preA);
    const auto post = ShelfCoefs::make (t * std::sqrt (postA), postA);
    const float tA = dbToAmplitude (-24.0f), tAinv = dbToAmplitude (24.0f);
    const float tG = std::tan (3.1415927f / rate * 600.0f);
    const auto b1 = BellCoefs::make (tG, 43.47826f / tA, tA);
    const auto b2 = BellCoefs::make (tG, 43.47826f / tAinv, tAinv);

    SvfSection s1, s2, s3, s4;
    std::uint32_t state = 1;
    double maxErr = 0.0;
    for (int n = 0; n < 48000; ++n)
    {
        state = state * 1664525u + 1013904223u;
        const float x = (float) (state >> 8) / 8388608.0f - 1.0f;
        const float y = s4.bell (s3.bell (s2.highShelf (s1.highShelf (x, pre), post), b1), b2);
        maxErr = std::max (maxErr, (double) std::fabs (y - x));
    }
    EXPECT_LT (maxErr, 1e-4);
}

TEST (DspBlocks, StateVariableSectionFollowsItsLiteralFormulasInEveryLane)
{
    // The section multiplies by 1/D and updates ic2 as ic2 + 2g bp; its taps and states must
    // stay within float rounding of the literal formulas (run in double; at Q = 20 the rounding
    // of the coefficients alone moves the output by about 1e-5), and four lanes side by side must
    // each give their single-lane floats bit for bit.
    struct Literal
    {
        double ic1 = 0.0, ic2 = 0.0;
        double bp = 0.0, lp = 0.0;
        void tick (double x, double g, double D)
        {
            bp = (g * (x - ic2) + ic1) / D;
            lp = ic2 + g * bp;
            ic1 = 2.0 * bp - ic1;
            ic2 = 2.0 * lp - ic2;
        }
    };
    const std::pair<float, float> coefficients[] = { { 0.0013f, 1.5f }, { 0.13f, 2.0f }, { 0.9f, 0.05f }, { 3.7f, 43.0f } };
    for (const auto& [g, k] : coefficients)
    {
        const auto c = SvfCoefs::make (g, k);
        const double D = (double) g * ((double) g + k) + 1.0;
        Literal literal[4];
        SvfSection one[4];
        SvfSectionOf<ChannelQuad> four;
        std::uint32_t state = 7;
        double worst = 0.0;
        for (int n = 0; n < 20000; ++n)
        {
            float x[4];
            for (auto& v : x)
            {
                state = state * 1664525u + 1013904223u;
                v = (n % 5000 < 2500 ? 1.0f : 0.01f) * ((float) (state >> 8) / 8388608.0f - 1.0f);
            }
            const auto quadTaps = four.tick (ChannelQuad::load (x), c);
            for (int lane = 0; lane < 4; ++lane)
            {
                literal[lane].tick (x[lane], g, D);
                const auto taps = one[lane].tick (x[lane], c);
                const std::pair<float, double> pairs[] = { { taps.bp, literal[lane].bp }, { taps.lp, literal[lane].lp }, { one[lane].ic1, literal[lane].ic1 }, { one[lane].ic2, literal[lane].ic2 } };
                for (const auto& [got, want] : pairs)
                    worst = std::max (worst, std::fabs (got - want) / std::max (1.0, std::fabs (want)));
                ASSERT_TRUE (sameBits (quadTaps.bp.lane (lane), taps.bp) && sameBits (quadTaps.lp.lane (lane), taps.lp)
                             && sameBits (four.ic1.lane (lane), one[lane].ic1) && sameBits (four.ic2.lane (lane), one[lane].ic2))
                    << "g " << g << ", lane " << lane << ", sample " << n;
            }
        }
        EXPECT_LT (worst, 5e-5) << "g " << g;
    }
}

TEST (DspBlocks, DcBlockerChainIsAnEightfold10HzHighPass)
{
    const auto k = RateConstants::make (48000);
    // The analytic response of one stage y = g (p y' + x - x').
    const auto stageDb = [&] (double f)
    {
        const double w = 6.283185307179586 * f / 48000.0;
        const double b = k.dcGain, a = (double) k.dcGain * k.dcPole;
        const double num = b * b * 2.0 * (1.0 - std::cos (w));
        const double den = 1.0 - 2.0 * a * std::cos (w) + a * a;
        return 10.0 * std::log10 (num / den);
    };
    EXPECT_NEAR (stageDb (10.0), -3.01, 0.02); // corner at 10 Hz

    for (float f : { 20.0f, 50.0f, 1000.0f })
    {
        DcBlockerChain<8> chain;
        const double measured = 20.0 * std::log10 (steadyGain (f, [&] (float x)
                                                               { return chain.process (x, k.dcPole, k.dcGain); }));
        EXPECT_NEAR (measured, 8.0 * stageDb (f), 0.02) << f << " Hz";
    }

    DcBlockerChain<8> chain;
    float y = 1.0f;
    for (int n = 0; n < 48000; ++n)
        y = chain.process (1.0f, k.dcPole, k.dcGain);
    EXPECT_LT (std::fabs (y), 1e-3f); // DC is removed
}

TEST (DspBlocks, DcBlockerChainRunSkewedGivesTheBitsOfOneSampleAtATime)
{
    // run works skewed over a chunk, with a ramp in and out of eight steps (and, on two lanes,
    // with the stages paired in one register): chunks shorter than the chain, as long and
    // longer, one after the other, must give process()'s bits and state in every lane
    const auto k = RateConstants::make (48000);
    const auto in = halcyon::test::dsp::drums (0.8, 0.1);
    const auto check = [&] (auto lanes)
    {
        using V = decltype (lanes);
        constexpr int count = LaneTraits<V>::count;
        const auto input = [&] (std::size_t n)
        {
            float x[4];
            for (int lane = 0; lane < count; ++lane)
                x[lane] = in[n] * (1.0f - 0.7f * (float) lane);
            return LaneTraits<V>::load (x);
        };
        DcBlockerChain<8, V> skewed, oneByOne;
        std::size_t start = 0;
        for (int length : { 1, 3, 7, 8, 9, 64, 2, 40, 128 })
        {
            std::vector<V> out ((std::size_t) length);
            skewed.run (
                length, k.dcPole, k.dcGain, [&] (int n)
                { return input (start + (std::size_t) n); },
                [&] (int n, V y)
                { out[(std::size_t) n] = y; });
            for (int n = 0; n < length; ++n)
            {
                const V want = oneByOne.process (input (start + (std::size_t) n), k.dcPole, k.dcGain);
                for (int lane = 0; lane < count; ++lane)
                    ASSERT_TRUE (sameBits (LaneTraits<V>::lane (out[(std::size_t) n], lane), LaneTraits<V>::lane (want, lane)))
                        << count << " lanes, lane " << lane << ", sample " << start + (std::size_t) n;
            }
            ASSERT_EQ (std::memcmp (&skewed, &oneByOne, sizeof skewed), 0) << count << " lanes, state after sample " << start + (std::size_t) length;
            start += (std::size_t) length;
        }
    };
    check (float {});
    check (ChannelPair {});
    check (ChannelQuad {});
}

//==============================================================================
TEST (DspBlocks, RateConstantsAndTheirClamp)
{
    const auto k = RateConstants::make (48000);
    EXPECT_FLOAT_EQ (k.smoothGain, 44.1f / 48000.0f);
    EXPECT_FLOAT_EQ (k.hold50, 2400.0f);
    EXPECT_FLOAT_EQ (k.hold10, 480.0f);
    EXPECT_FLOAT_EQ (k.hold1, 48.0f);
    EXPECT_FLOAT_EQ (k.vu250, std::exp (-4.0f / 48000.0f));
    EXPECT_FLOAT_EQ (k.invRate, 1.0f / 48000.0f);

    const auto high = RateConstants::make (384000);
    const auto top = RateConstants::make (192000);
    EXPECT_EQ (std::memcmp (&high, &top, sizeof high), 0); // clamped to 192000
    const auto low = RateConstants::make (0);
    EXPECT_FLOAT_EQ (low.invRate, 1.0f); // clamped to 1
}

TEST (DspBlocks, DriveIsConvertedFromDbTwice)
{
    Controls c {};
    resetControls (c);
    const auto b = BlockValues::make (c, RateConstants::make (48000));
    EXPECT_NEAR (b.driveGain, 1.0293f, 1e-4f);
    EXPECT_NEAR (b.driveInverse, 0.97150f, 1e-5f);
}

TEST (DspBlocks, InPadSwitchValues)
{
    const struct
    {
        float pad, db;
    } cases[] = { { 0.0f, -30.0f }, { 1.0f, -18.0f }, { 2.0f, -4.0f }, { 0.5f, -4.0f }, { 1.5f, -4.0f }, { -1.0f, -4.0f }, { 3.0f, -4.0f }, { 0.999f, -4.0f } };
    for (const auto& c : cases)
        EXPECT_EQ (padDbFor (c.pad), c.db) << "IN-PAD " << c.pad;
}

TEST (DspBlocks, MeterSwitchValues)
{
    const struct
    {
        float meter;
        MeterSource source;
    } cases[] = {
        { 0.0f, MeterSource::gainReduction },
        { 1.0f, MeterSource::output12 },
        { 2.0f, MeterSource::output4 },
        { 0.5f, MeterSource::output4 },
        { 1.5f, MeterSource::output4 },
        { -1.0f, MeterSource::output4 },
        { 7.0f, MeterSource::output4 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (meterSourceFor (c.meter), c.source) << "METER " << c.meter;
}

//==============================================================================
TEST (DspBlocks, SanitiseInputPassesEveryFiniteValueBitForBit)
{
    const float finite[] = { 0.0f, -0.0f, 1.0f, -1.0f, 0.5f, FLT_MIN, -FLT_MIN, std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::denorm_min(), FLT_MAX, -FLT_MAX, 1e-30f, 123456.789f };
    for (float x : finite)
        EXPECT_TRUE (sameBits (sanitiseInput (x), x)) << x;
}

TEST (DspBlocks, SanitiseInputTurnsNonFiniteValuesIntoSilence)
{
    const float nonFinite[] = { std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::signaling_NaN(), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() };
    for (float x : nonFinite)
        EXPECT_TRUE (sameBits (sanitiseInput (x), 0.0f)) << x;
}

TEST (DspBlocks, SampleValuesMatchAFreshComputationEverySample)
{
    // Move the smoothers from zero to their targets, then one control after another (the cache
    // then recomputes only what depends on it, and a chunk's level gains are computed ahead)
    // and the knee. Each sample's values, through the cache alone and through the chunks of a
    // track, must equal SampleValues::make of the same smoothed values, bit for bit, the track's
    // level gains those computed for that sample alone, and the track's smoothers must give the
    // bits of smoothers advanced one sample at a time.
    const auto k = RateConstants::make (48000);
    Controls c {};
    resetControls (c);
    SmootherBank<numCommonSmoothers> bank, trackedBank;
    SampleValueCache cache;
    SampleValueTrack track;
    const std::pair<int, std::function<void()>> changes[] = {
        { 40000, [&]
          { c.release = 9.0f; } },
        { 48000, [&]
          { c.input = -12.0f; } },
        { 52000, [&]
          { c.trans = 900.0f; } },
        { 56000, [&]
          { c.boost = 3.0f, c.outCal = 1.0f; } },
        { 60000, [&]
          { c.bias = -0.2f, c.grCal = 2.0f, c.slope = 7.5f; } },
        { 64000, [&]
          { c.knee = 0.04f; } },
        { 66000, [&]
          { c.inCal = -6.0f, c.transAmount = 12.0f, c.output = -3.0f; } },
    };
    for (int start = 0; start < 70000; start += chunkSize)
    {
        for (const auto& [at, change] : changes)
            if (at >= start && at < start + chunkSize)
                change();
        const auto b = BlockValues::make (c, k);

        std::array<std::array<float, numCommonSmoothers>, chunkSize> smoothedOneByOne;
        for (int n = 0; n < chunkSize; ++n)
        {
            bank.advance (b.targets, k.smoothPole);
            smoothedOneByOne[(std::size_t) n] = bank.values;
            const auto& cached = cache.get (bank.values.data(), b.knee, k);
            const auto fresh = SampleValues::make (bank.values.data(), b.knee, k);
            ASSERT_EQ (std::memcmp (&cached, &fresh, sizeof fresh), 0) << "cache, sample " << start + n;
        }

        int covered = 0; // the runs of samples the track reports must cover the chunk
        track.track (chunkSize, trackedBank, b.targets, b.knee, k, [&] (int from, int to, const float* smoothed)
                     {
                         for (int n = from; n < to; ++n)
                         {
                             ASSERT_EQ (std::memcmp (smoothed, smoothedOneByOne[(std::size_t) n].data(), sizeof smoothedOneByOne[0]), 0) << "smoothers, sample " << start + n;
                             const auto fresh = SampleValues::make (smoothed, b.knee, k);
                             ASSERT_EQ (std::memcmp (&track[n], &fresh, sizeof fresh), 0) << "track, sample " << start + n;
                             ASSERT_EQ (std::memcmp (&track.latest(), &fresh, sizeof fresh), 0) << "track, sample " << start + n;
                         }
                         covered += to - from; });
        ASSERT_EQ (covered, chunkSize);

        // the level gains, which the track keeps per sample beside the table
        for (int n = 0; n < chunkSize; ++n)
        {
            const float* smoothed = smoothedOneByOne[(std::size_t) n].data();
            float input = 0.0f, output = 0.0f;
            SampleValues::levelGains (smoothed + smInput, smoothed + smInCal, 4.0f, &input, 1);
            SampleValues::levelGains (smoothed + smOutput, smoothed + smOutCal, 0.0f, &output, 1);
            ASSERT_TRUE (sameBits (track.inputGain (n), input) && sameBits (track.outputGain (n), output)) << "level gains, sample " << start + n;
        }
    }
}

TEST (DspBlocks, BlockMathIsWithinOneUlpOverItsRangesAndExactWhereTheChainRelies)
{
    // The chain's exp10, log10, tanh and sin: at most 1 float ULP from the correctly rounded
    // value (the double functions rounded to float) over the ranges the chain uses, at every
    // position of an array (vector lanes and scalar tail alike), on the baseline instruction
    // set and, where the CPU has them, on AVX2 and FMA.
    using namespace blockmath;
    for (const bool wideMath : { false, true })
    {
        wide::setEnabled (wideMath);
        SCOPED_TRACE (wide::isEnabled() ? "AVX2 and FMA" : "baseline");

        enum class Fn
        {
            exp10,
            log10,
            tanh,
            sin
        };
        struct Case
        {
            const char* name;
            Fn fn;
            double lo, hi;
            bool logarithmic;
        };
        const Case cases[] = {
            { "exp10", Fn::exp10, -37.0, 38.0, false },
            { "log10", Fn::log10, (double) FLT_MIN, 1e30, true },
            { "log10 near 1", Fn::log10, 0.5, 2.0, false },
            { "tanh", Fn::tanh, -12.0, 12.0, false },
            { "tanh small", Fn::tanh, -0.2, 0.2, false },
            { "sin", Fn::sin, -1.0, 1.0, false },
        };
        auto apply = [] (Fn fn, float* data, int count)
        {
            switch (fn)
            {
                case Fn::exp10:
                    return applyInPlace<Exp10> (data, count);
                case Fn::log10:
                    return applyInPlace<Log10> (data, count);
                case Fn::tanh:
                    return applyInPlace<Tanh> (data, count);
                case Fn::sin:
                    return applyInPlace<Sin> (data, count);
            }
        };
        auto exact = [] (Fn fn, double x)
        {
            switch (fn)
            {
                case Fn::exp10:
                    return std::pow (10.0, x);
                case Fn::log10:
                    return std::log10 (x);
                case Fn::tanh:
                    return std::tanh (x);
                case Fn::sin:
                    return std::sin (x);
            }
            return 0.0;
        };
        auto ordered = [] (float v)
        {
            std::int32_t i;
            std::memcpy (&i, &v, sizeof i);
            return i < 0 ? (std::int64_t) std::numeric_limits<std::int32_t>::min() - i : (std::int64_t) i;
        };
        constexpr int numPoints = 200003; // not a multiple of 4: the last values take the scalar tail
        for (const auto& c : cases)
        {
            std::vector<float> x (numPoints), y (numPoints);
            for (int i = 0; i < numPoints; ++i)
            {
                const double t = (double) i / (numPoints - 1);
                x[(std::size_t) i] = (float) (c.logarithmic ? c.lo * std::pow (c.hi / c.lo, t) : c.lo + (c.hi - c.lo) * t);
            }
            y = x;
            apply (c.fn, y.data(), numPoints);
            std::int64_t worst = 0;
            for (int i = 0; i < numPoints; ++i)
            {
                const auto distance = std::abs (ordered (y[(std::size_t) i]) - ordered ((float) exact (c.fn, x[(std::size_t) i])));
                worst = std::max (worst, distance);
                ASSERT_LE (distance, 1) << c.name << " of " << x[(std::size_t) i];
            }
            RecordProperty (c.name, (int) worst);
        }

        // exactly 0 dB below the threshold, unity gain at 0 dB, silence stays 0, and tanhOf gives
        // the saturator's tanh bit for bit (so tanh(x + bias) - tanh(bias) is 0 for x = 0)
        float values[] = { 1.0f, 0.0f, -0.0f, 0.0f, 0.0f };
        applyInPlace<Log10> (values, 1);
        applyInPlace<Exp10> (values + 1, 2);
        applyInPlace<Tanh> (values + 3, 1);
        applyInPlace<Sin> (values + 4, 1);
        EXPECT_TRUE (sameBits (values[0], 0.0f));
        EXPECT_TRUE (sameBits (values[1], 1.0f) && sameBits (values[2], 1.0f));
        EXPECT_TRUE (sameBits (values[3], 0.0f) && sameBits (values[4], 0.0f));
        for (float bias : { 0.05f, 0.1f, -0.3f, 0.9999f })
        {
            float lanes[5] = { bias, bias, bias, bias, bias };
            applyInPlace<Tanh> (lanes, 5);
            for (float t : lanes)
                EXPECT_TRUE (sameBits (t, tanhOf (bias))) << bias;
        }
    }
    wide::setEnabled (true);
}
