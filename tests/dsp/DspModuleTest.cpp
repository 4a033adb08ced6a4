// Behaviour of the compressor modules dsp408M and dsp408S: the edge cases that matter.

#include "DspTestHelpers.h"

#include "dsp/math/BlockMathWide.h"
#include "dsp/math/Conversions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

using namespace halcyon::test::dsp;

namespace
{
/** Runs `in` through a rig in one-sample blocks and records a meter cell after every sample. */
template <typename R>
std::vector<float> meterTrace (R& rig, const Signal& in, const char* meter)
{
    std::vector<float> trace (in.size());
    for (std::size_t n = 0; n < in.size(); ++n)
    {
        rig.run (Signal { in[n] }, 1);
        trace[n] = rig.get (meter);
    }
    return trace;
}
} // namespace

//==============================================================================
TEST (DspMono, SilenceGivesExactlyZeroOutAndDarkLamps)
{
    for (bool mode : { false, true })
    {
        MonoRig rig;
        rig.setMode (mode);
        const auto out = rig.run (silence (1.0));
        for (float y : out)
            ASSERT_EQ (y, 0.0f);
        EXPECT_EQ (rig.get ("THRESHOLD"), 0.0f);
        EXPECT_EQ (rig.get ("OVERLOAD"), 0.0f);
    }
}

struct MeterBarCase
{
    float meter, grCal;
    double at100ms, at2s; // expected METERBAR
};

inline void PrintTo (const MeterBarCase& c, std::ostream* out) { *out << "METER " << c.meter << ", GRCAL " << c.grCal; }

class DspMonoMeterBar : public testing::TestWithParam<MeterBarCase>
{
};

TEST_P (DspMonoMeterBar, OnSilence)
{
    const auto& c = GetParam();
    MonoRig rig;
    rig.set ("METER", c.meter);
    rig.set ("GRCAL", c.grCal);
    rig.run (silence (0.1));
    EXPECT_NEAR (rig.get ("METERBAR"), c.at100ms, 0.05);
    rig.run (silence (1.9));
    EXPECT_NEAR (rig.get ("METERBAR"), c.at2s, 0.01);
}

INSTANTIATE_TEST_SUITE_P (
    DspTable,
    DspMonoMeterBar,
    testing::Values (
        // METER 0: gain reduction, which on silence is GRCAL dB (exactly 0 at the init value)
        MeterBarCase { 0.0f, 0.0f, 0.0, 0.0 },
        // GRCAL's smoother starts settled, so only the 80 ms rise of the bar remains: 2 (1 - e^(-t/t2))
        MeterBarCase { 0.0f, 2.0f, 2.0 * (1.0 - std::exp (-0.1 / 0.08)), 2.0 },
        // METER 1 and 2 (and any other value): the output level, falling towards -20 in 100 ms
        MeterBarCase { 1.0f, 0.0f, -20.0 * (1.0 - std::exp (-1.0)), -20.0 },
        MeterBarCase { 2.0f, 0.0f, -20.0 * (1.0 - std::exp (-1.0)), -20.0 },
        MeterBarCase { 0.5f, 0.0f, -20.0 * (1.0 - std::exp (-1.0)), -20.0 }));

TEST (DspMono, MeterBarOfGainReductionIsExactlyZeroOnSilence)
{
    MonoRig rig;
    const auto trace = meterTrace (rig, silence (0.05), "METERBAR");
    for (float v : trace)
        ASSERT_EQ (v, 0.0f);
}

//==============================================================================
struct DryCase
{
    double freq, expectedDb, toleranceDb;
};

inline void PrintTo (const DryCase& c, std::ostream* out) { *out << c.freq << " Hz"; }

class DspMonoDryPath : public testing::TestWithParam<DryCase>
{
};

TEST_P (DspMonoDryPath, MixZeroIsTheInputThroughEightTenHertzHighPasses)
{
    const auto& c = GetParam();
    for (bool mode : { false, true })
    {
        MonoRig rig;
        rig.setMode (mode);
        rig.set ("MIX", 0.0f);
        rig.set ("INPUT", -10.0f); // a level that compresses hard: the wet path must not leak
        const auto in = sine (c.freq, 0.5, 3.0);
        const auto out = rig.run (in);
        const auto from = samples (2.0), to = samples (3.0);
        EXPECT_NEAR (rmsDb (out, from, to) - rmsDb (in, from, to), c.expectedDb, c.toleranceDb) << c.freq << " Hz";

        // The shelves and the transient bells of the dry chain cancel: what is left is exactly
        // the eight-stage DC-blocker chain.
        const auto k = halcyon::dsp::RateConstants::make (sampleRate);
        halcyon::dsp::DcBlockerChain<8> reference;
        Signal expected (in.size());
        for (std::size_t n = 0; n < in.size(); ++n)
            expected[n] = reference.process (in[n], k.dcPole, k.dcGain);
        EXPECT_LT (maxAbsDiff (out, expected, samples (1.0)), 1e-4);
    }
}

INSTANTIATE_TEST_SUITE_P (DspTable,
                          DspMonoDryPath,
                          testing::Values (DryCase { 50.0, -1.4, 0.1 }, DryCase { 20.0, -7.8, 0.1 }, DryCase { 1000.0, 0.0, 0.01 }));

TEST (DspMono, OutTrimActsOnTheWetSignalOnly)
{
    const auto in = drums (0.5, 1.5);
    const auto from = samples (1.0), to = in.size();
    auto runWith = [&] (float mix, float outTrim)
    {
        MonoRig rig;
        rig.set ("MIX", mix);
        rig.set ("OUTTRIM", outTrim);
        return rig.run (in);
    };
    // MIX 100: the output scales with OUTTRIM (after its smoother has settled)
    const auto wet0 = runWith (100.0f, 0.0f), wet6 = runWith (100.0f, 6.0f);
    for (std::size_t n = from; n < to; n += 97)
        ASSERT_NEAR (wet6[n], wet0[n] * std::pow (10.0f, 0.3f), 1e-5f);
    // MIX 0: OUTTRIM never changes the dry part
    const auto dry0 = runWith (0.0f, 0.0f), dry6 = runWith (0.0f, 6.0f);
    EXPECT_EQ (maxAbsDiff (dry0, dry6), 0.0);
}

TEST (DspMono, OutputAtTheBottomSilencesTheWetPath)
{
    MonoRig rig;
    rig.set ("OUTPUT", -50.0f);
    rig.set ("MIX", 100.0f);
    const auto out = rig.run (drums (0.5, 1.0));
    EXPECT_LT (rms (out, samples (0.5), samples (1.0)), 1e-6);
}

//==============================================================================
TEST (DspMono, InPadSteps)
{
    // A quiet tone (no gain reduction, nearly linear chain): the pad positions differ by their dB.
    const auto in = sine (1000.0, 0.01, 1.0);
    const auto from = samples (0.5), to = samples (1.0);
    auto levelFor = [&] (float pad)
    {
        MonoRig rig;
        rig.set ("IN-PAD", pad);
        return rmsDb (rig.run (in), from, to);
    };
    const double pad0 = levelFor (0.0f), pad1 = levelFor (1.0f), pad2 = levelFor (2.0f);
    EXPECT_NEAR (pad1 - pad0, 12.0, 0.1);
    EXPECT_NEAR (pad2 - pad1, 14.0, 0.1);
    for (float other : { 1.5f, 0.5f, -1.0f, 3.0f }) // any other value: -4 dB, like 2
        EXPECT_EQ (levelFor (other), pad2) << other;
}

TEST (DspMono, MeterSwitchSelectsTheSource)
{
    const auto in = drums (0.5, 1.0);
    auto barFor = [&] (float meter)
    {
        MonoRig rig;
        rig.set ("METER", meter);
        rig.set ("INPUT", -20.0f);
        rig.set ("OUTPUT", -20.0f);
        return meterTrace (rig, in, "METERBAR");
    };
    const auto gr = barFor (0.0f), out12 = barFor (1.0f), out4 = barFor (2.0f);
    for (float other : { 0.5f, 1.5f, -1.0f, 3.0f }) // any other value: the +4 dB weighting
        EXPECT_EQ (barFor (other), out4) << other;

    // The output-level chain is homogeneous: the +12 dB weighting reads exactly 8 dB above the
    // +4 dB one wherever neither is clamped.
    int compared = 0;
    for (std::size_t n = samples (0.5); n < in.size(); ++n)
    {
        if (out12[n] < 2.9f && out4[n] > -19.9f)
        {
            ASSERT_NEAR (out12[n] - out4[n], 8.0f, 0.05f) << n;
            ++compared;
        }
    }
    EXPECT_GT (compared, 10000);

    // The gain-reduction reading never exceeds GRCAL (0) and shows a real reduction here.
    for (float v : gr)
        ASSERT_LE (v, 1e-6f);
    EXPECT_LT (gr.back(), -6.0f);
}

//==============================================================================
TEST (DspMono, ThresholdGateReactsOnlyToPositiveExcursions)
{
    MonoRig rig;
    rig.run (silence (0.5)); // settle the smoothers
    // x = -0.2 gives a scaled input of about -0.04: beyond the threshold, but negative
    const auto negative = meterTrace (rig, dc (-0.2f, 0.2), "THRESHOLD");
    for (float v : negative)
        ASSERT_EQ (v, 0.0f);
    const auto positive = meterTrace (rig, dc (0.2f, 0.2), "THRESHOLD");
    EXPECT_GT (positive.back(), 0.999f);
}

TEST (DspMono, ThresholdLampHoldsFor50msThenFallsWith50ms)
{
    MonoRig rig;
    rig.run (silence (0.5));
    rig.run (dc (0.2f, 0.1));
    ASSERT_GT (rig.get ("THRESHOLD"), 0.999f);

    const auto trace = meterTrace (rig, silence (0.2), "THRESHOLD");
    const std::size_t hold = 2400; // 50 ms at 48 kHz
    for (std::size_t n = 0; n < hold; ++n)
        ASSERT_GT (trace[n], 0.999f) << n;
    EXPECT_LT (trace[hold], trace[hold - 1]);
    EXPECT_NEAR (trace[hold - 1 + 2400], std::exp (-1.0), 0.005); // one 50 ms time constant later
}

TEST (DspMono, ScaledInputAtOrBelowTheThresholdGetsNoGainReduction)
{
    // x = 0.04 scales to about 0.008: below 0.01, so the wet chain sees the full level. Compare
    // with a 6 dB quieter copy: a linear relation of the outputs shows no gain change.
    const auto loud = sine (1000.0, 0.04, 1.0), quiet = sine (1000.0, 0.02, 1.0);
    MonoRig a, b;
    a.setMode (false);
    b.setMode (false);
    const auto from = samples (0.5), to = samples (1.0);
    EXPECT_NEAR (rmsDb (a.run (loud), from, to) - rmsDb (b.run (quiet), from, to), 6.02, 0.05);
    EXPECT_EQ (a.get ("THRESHOLD"), 0.0f);
}

TEST (DspMono, LoudInputIsCompressedAndLightsTheLamps)
{
    MonoRig rig;
    rig.set ("INPUT", -20.0f); // +20 dB into the detector
    const auto out = rig.run (drums (0.9, 2.0));
    EXPECT_TRUE (allFinite (out));
    EXPECT_GT (rig.get ("THRESHOLD"), 0.0f);
    for (float y : out)
        ASSERT_LE (std::fabs (y), 1.0f); // the final tanh bounds the wet signal
}

TEST (DspMono, ResetClearsTheStateButKeepsControls)
{
    MonoRig rig;
    rig.set ("MIX", 50.0f);
    rig.run (drums (0.5, 0.5));
    rig.module.instanceClear();
    const auto out = rig.run (silence (0.2));
    for (float y : out)
        ASSERT_EQ (y, 0.0f);
    EXPECT_EQ (rig.get ("MIX"), 50.0f);
}

TEST (DspMono, BlockSizeDoesNotChangeTheResultOrTheMeters)
{
    // The meters' recursions run partly in the next chunk's loops and are finished at the end of
    // each block: after the same samples, every block size must leave the same meter cells.
    const auto in = drums (0.7, 0.5);
    for (const float meter : { 0.0f, 1.0f, 2.0f })
    {
        MonoRig reference;
        reference.set ("METER", meter);
        const auto expected = reference.run (in, 480);
        for (const int blockSize : { 37, 1, 64, 65, 4096 })
        {
            MonoRig rig;
            rig.set ("METER", meter);
            EXPECT_EQ (maxAbsDiff (rig.run (in, blockSize), expected), 0.0) << "blocks of " << blockSize;
            for (const char* cell : { "THRESHOLD", "METERBAR", "OVERLOAD" })
                EXPECT_EQ (rig.get (cell), reference.get (cell)) << cell << ", METER " << meter << ", blocks of " << blockSize;
        }
    }
}

TEST (DspMono, ComputeInPlace)
{
    const auto in = drums (0.7, 0.3);
    MonoRig a, b;
    const auto expected = a.run (in);
    Signal buffer = in;
    float* io[] = { buffer.data() };
    b.module.compute ((int) buffer.size(), io, io);
    EXPECT_EQ (maxAbsDiff (buffer, expected), 0.0);
}

//==============================================================================
// A non-finite input sample enters the module as silence and leaves no trace behind.

struct PoisonCase
{
    float poison;
    float mix;
    const char* name;
};

inline void PrintTo (const PoisonCase& c, std::ostream* out) { *out << c.name; }

class DspNonFiniteInput : public testing::TestWithParam<PoisonCase>
{
};

TEST_P (DspNonFiniteInput, MonoTreatsItAsSilenceAndRecoversAtOnce)
{
    const auto& c = GetParam();
    auto clean = drums (0.6, 1.0);
    const std::size_t at = samples (0.3) + 17;
    clean[at] = 0.0f;
    auto poisoned = clean;
    poisoned[at] = c.poison;
    poisoned[at + 1000] = c.poison;
    clean[at + 1000] = 0.0f;

    MonoRig a, b;
    a.set ("MIX", c.mix);
    b.set ("MIX", c.mix);
    const auto expected = a.run (clean);
    const auto out = b.run (poisoned);
    ASSERT_TRUE (allFinite (out));
    for (std::size_t n = 0; n < out.size(); ++n)
        ASSERT_TRUE (sameBits (out[n], expected[n])) << "sample " << n;
    EXPECT_TRUE (sameBits (a.get ("METERBAR"), b.get ("METERBAR")));
    EXPECT_TRUE (sameBits (a.get ("THRESHOLD"), b.get ("THRESHOLD")));
    EXPECT_TRUE (sameBits (a.get ("OVERLOAD"), b.get ("OVERLOAD")));
}

TEST_P (DspNonFiniteInput, StereoTreatsItAsSilenceOnEitherChannel)
{
    const auto& c = GetParam();
    for (int channel : { 0, 1 })
    {
        Signal clean[2] = { drums (0.6, 0.8, 1u), drums (0.4, 0.8, 2u) };
        const std::size_t at = samples (0.25) + 3;
        clean[channel][at] = 0.0f;
        Signal poisoned[2] = { clean[0], clean[1] };
        poisoned[channel][at] = c.poison;

        StereoRig a, b;
        for (auto* r : { &a, &b })
        {
            r->set ("MIX", c.mix);
            r->set ("HPF", 60.0f);
        }
        const auto expected = a.run (clean[0], clean[1]);
        const auto out = b.run (poisoned[0], poisoned[1]);
        ASSERT_TRUE (allFinite (out.first) && allFinite (out.second));
        for (std::size_t n = 0; n < out.first.size(); ++n)
        {
            ASSERT_TRUE (sameBits (out.first[n], expected.first[n])) << "channel 0 sample " << n;
            ASSERT_TRUE (sameBits (out.second[n], expected.second[n])) << "channel 1 sample " << n;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (DspTable,
                          DspNonFiniteInput,
                          testing::Values (PoisonCase { std::numeric_limits<float>::quiet_NaN(), 100.0f, "NaN_wet" },
                                           PoisonCase { std::numeric_limits<float>::quiet_NaN(), 0.0f, "NaN_dry" },
                                           PoisonCase { std::numeric_limits<float>::quiet_NaN(), 50.0f, "NaN_mix" },
                                           PoisonCase { std::numeric_limits<float>::infinity(), 100.0f, "inf_wet" },
                                           PoisonCase { std::numeric_limits<float>::infinity(), 0.0f, "inf_dry" },
                                           PoisonCase { -std::numeric_limits<float>::infinity(), 100.0f, "neginf_wet" },
                                           PoisonCase { -std::numeric_limits<float>::infinity(), 0.0f, "neginf_dry" }),
                          [] (const testing::TestParamInfo<PoisonCase>& info)
                          { return std::string (info.param.name); });

//==============================================================================
TEST (DspStereo, SilenceGivesExactlyZeroOnBothChannels)
{
    StereoRig rig;
    rig.set ("HPF", 100.0f);
    const auto out = rig.run (silence (1.0), silence (1.0));
    for (std::size_t n = 0; n < out.first.size(); ++n)
    {
        ASSERT_EQ (out.first[n], 0.0f);
        ASSERT_EQ (out.second[n], 0.0f);
    }
    EXPECT_EQ (rig.get ("THRESHOLD"), 0.0f);
    EXPECT_EQ (rig.get ("OVERLOAD"), 0.0f);
}

TEST (DspStereo, LinkZeroEqualsTheMonoModulePerChannel)
{
    for (bool mode : { false, true })
    {
        const auto left = drums (0.8, 1.5, 7u);
        const auto right = concat ({ sine (220.0, 0.3, 0.75), drums (0.5, 0.75, 9u, 0.2) });

        StereoRig stereo;
        MonoRig monoL, monoR;
        stereo.setMode (mode);
        monoL.setMode (mode);
        monoR.setMode (mode);
        for (const auto& [name, value] : { std::pair<const char*, float> { "INPUT", -22.0f }, { "SLOPE", 6.5f }, { "RELEASE", 3.0f }, { "MIX", 80.0f }, { "OUTPUT", -35.0f } })
        {
            stereo.set (name, value);
            monoL.set (name, value);
            monoR.set (name, value);
        }
        stereo.set ("HPF", 0.0f);
        stereo.set ("Mismatch", 0.5f); // scaled by the link: no effect at HPF 0

        // The mono module runs its channel in one lane of the same lane code, so each stereo
        // lane computes what the mono module computes, bit for bit, on every build (where the
        // compiler fuses multiply-adds, it fuses them alike).
        const auto out = stereo.run (left, right);
        EXPECT_EQ (maxAbsDiff (out.first, monoL.run (left)), 0.0);
        EXPECT_EQ (maxAbsDiff (out.second, monoR.run (right)), 0.0);
        // the stereo labels resolve to channel 1's meter cells
        EXPECT_EQ (stereo.get ("METERBAR"), monoR.get ("METERBAR"));
        EXPECT_EQ (stereo.get ("THRESHOLD"), monoR.get ("THRESHOLD"));
    }
}

TEST (DspStereo, MeterLabelsReachChannelOne)
{
    StereoRig loudLeft, loudRight;
    loudLeft.run (dc (0.3f, 0.3), silence (0.3));
    loudRight.run (silence (0.3), dc (0.3f, 0.3));
    EXPECT_EQ (loudLeft.get ("THRESHOLD"), 0.0f);
    EXPECT_GT (loudRight.get ("THRESHOLD"), 0.99f);
}

TEST (DspStereo, FullLinkAppliesTheDeeperGainToBothChannels)
{
    // Channel 0 compresses hard, channel 1 is a copy 40 dB down (below the threshold on its own).
    // With a low output level the wet chain is nearly linear, so equal gains keep the 40 dB.
    const auto loud = sine (1000.0, 0.8, 1.5);
    Signal quiet (loud.size());
    for (std::size_t n = 0; n < loud.size(); ++n)
        quiet[n] = loud[n] * 0.01f;

    auto runWith = [&] (float hpf)
    {
        StereoRig rig;
        rig.set ("OUTPUT", -45.0f);
        rig.set ("HPF", hpf);
        return rig.run (loud, quiet);
    };
    const auto linked = runWith (100.0f), unlinked = runWith (0.0f);
    const auto from = samples (1.0), to = samples (1.5);

    // the loud channel already has the deeper gain: linking leaves it alone
    EXPECT_LT (maxAbsDiff (linked.first, unlinked.first, from), 1e-6);
    // the quiet channel is lowered by the same number of dB as the loud one
    EXPECT_NEAR (rmsDb (linked.first, from, to) - rmsDb (linked.second, from, to), 40.0, 0.3);
    const double unlinkedSpread = rmsDb (unlinked.first, from, to) - rmsDb (unlinked.second, from, to);
    EXPECT_LT (unlinkedSpread, 30.0); // without the link the quiet channel keeps its level
}

TEST (DspStereo, MismatchSlowsChannelOnesRelease)
{
    // A loud burst, then a quieter tone during the release.
    const auto in = concat ({ sine (500.0, 0.9, 0.5), sine (500.0, 0.15, 0.6) });
    const auto from = samples (0.52), to = samples (0.8);

    auto runWith = [&] (float hpf, float mismatch)
    {
        StereoRig rig;
        rig.set ("RELEASE", 6.0f);
        rig.set ("HPF", hpf);
        rig.set ("Mismatch", mismatch);
        return rig.run (in, in);
    };

    // Partial link: channel 1 releases more slowly, so it stays lower than channel 0 ...
    const auto partial = runWith (50.0f, 0.5f);
    EXPECT_GT (rmsDb (partial.first, from, to) - rmsDb (partial.second, from, to), 0.1);
    // ... which is the mismatch's doing: without it identical channels stay identical.
    const auto partialPlain = runWith (50.0f, 0.0f);
    EXPECT_EQ (maxAbsDiff (partialPlain.first, partialPlain.second), 0.0);

    // Full link: both follow channel 1's slower recovery, staying equal (up to the link
    // smoother's last-bit distance from 1) and below the no-mismatch case.
    const auto full = runWith (100.0f, 0.5f);
    const auto plain = runWith (100.0f, 0.0f);
    EXPECT_LT (maxAbsDiff (full.first, full.second, samples (0.3)), 1e-4);
    EXPECT_GT (rmsDb (plain.first, from, to) - rmsDb (full.first, from, to), 0.2);
    EXPECT_GT (rmsDb (plain.second, from, to) - rmsDb (full.second, from, to), 0.2);

    // No link: the mismatch has no effect.
    const auto none = runWith (0.0f, 0.5f);
    EXPECT_EQ (maxAbsDiff (none.first, none.second), 0.0);
}

TEST (DspStereo, LinkFadesInAfterClear)
{
    // Right after init the link smoother starts at 0: the first samples behave unlinked.
    const auto loud = sine (1000.0, 0.8, 0.2);
    Signal quiet (loud.size());
    for (std::size_t n = 0; n < loud.size(); ++n)
        quiet[n] = loud[n] * 0.01f;
    StereoRig linked, unlinked;
    linked.set ("HPF", 100.0f);
    const auto a = linked.run (loud, quiet);
    const auto b = unlinked.run (loud, quiet);
    const auto early = samples (0.002), late = samples (0.15);
    EXPECT_LT (std::fabs (a.second[early] - b.second[early]), std::fabs (a.second[late] - b.second[late]) + 1e-9f);
    EXPECT_GT (rms (b.second, late, loud.size()), 2.0 * rms (a.second, late, loud.size()));
}

//==============================================================================
TEST (DspBuilds, TheAvx512BuildGivesTheAvx2BuildsOutputAndMetersBitForBit)
{
    // The AVX-512 build of the chunk loop is the AVX2 build's code with more registers: both
    // modules give the same output and every cell the same value after every block, bit for bit,
    // for each meter source and voicing. (A vectorised difference whose fused product moved with
    // the instruction set once moved the output meters' last bits.)
    namespace wide = halcyon::dsp::blockmath::wide;
    const RestoresCpuBuilds restore;
    wide::setAvx512Enabled (true);
    if (! wide::isAvx512Enabled())
        GTEST_SKIP() << "this CPU runs no AVX-512 build here";

    const auto left = concat ({ sine (997.0, 0.2, 0.25), drums (0.7, 0.25) }), right = concat ({ sine (511.0, 0.15, 0.25), drums (0.5, 0.25, 777u) });
    struct Result
    {
        Signal mono, stereoLeft, stereoRight;
        std::vector<float> cells;
    };
    const auto render = [&] (bool avx512, float meter, bool vintage)
    {
        wide::setAvx512Enabled (avx512);
        MonoRig mono;
        StereoRig stereo;
        Result r;
        for (auto* map : { &mono.map, &stereo.map })
        {
            map->setParamValue ("METER", meter);
            map->setParamValue ("INPUT", 20.0f); // -20 dB on the knob
            map->setParamValue ("SLOPE", 6.0f);
        }
        mono.setMode (vintage);
        stereo.setMode (vintage);
        constexpr std::size_t block = 300;
        for (std::size_t start = 0; start < left.size(); start += block)
        {
            const auto end = std::min (left.size(), start + block);
            const Signal l (left.begin() + (long) start, left.begin() + (long) end), rr (right.begin() + (long) start, right.begin() + (long) end);
            const auto m = mono.run (l, (int) block);
            const auto [sl, sr] = stereo.run (l, rr, (int) block);
            r.mono.insert (r.mono.end(), m.begin(), m.end());
            r.stereoLeft.insert (r.stereoLeft.end(), sl.begin(), sl.end());
            r.stereoRight.insert (r.stereoRight.end(), sr.begin(), sr.end());
            for (auto* map : { &mono.map, &stereo.map })
                for (const auto& path : map->getFullPaths())
                    r.cells.push_back (map->getParamValue (path));
        }
        return r;
    };
    const auto bitEqualAll = [] (const std::vector<float>& a, const std::vector<float>& b)
    {
        return a.size() == b.size() && std::equal (a.begin(), a.end(), b.begin(), [] (float x, float y)
                                                   { return sameBits (x, y); });
    };

    for (const float meter : { 0.0f, 1.0f, 2.0f })
        for (const bool vintage : { false, true })
        {
            SCOPED_TRACE ("METER " + std::to_string ((int) meter) + (vintage ? ", vintage" : ", modern"));
            const auto wide512 = render (true, meter, vintage);
            const auto wide256 = render (false, meter, vintage);
            EXPECT_TRUE (bitEqualAll (wide512.mono, wide256.mono));
            EXPECT_TRUE (bitEqualAll (wide512.stereoLeft, wide256.stereoLeft));
            EXPECT_TRUE (bitEqualAll (wide512.stereoRight, wide256.stereoRight));
            EXPECT_TRUE (bitEqualAll (wide512.cells, wide256.cells));
        }
}
