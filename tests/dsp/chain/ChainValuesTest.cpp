// The chain's rate constants, switch values, input sanitising, per-sample values and block math.

#include "DspTestHelpers.h"
#include "dsp/chain/ChainControls.h"
#include "dsp/chain/ChannelChain.h"

#include <gtest/gtest.h>

using namespace halcyon::dsp;
using namespace halcyon::test::dsp;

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
    const RestoresCpuBuilds restore;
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
}
