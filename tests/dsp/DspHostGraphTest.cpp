// The module host Halcyon408DSP<float> and the graph HalcyonC480Graph<float>.

#include "DspTestHelpers.h"

#include "dsp/HalcyonC480Graph.h"

#include <gtest/gtest.h>

#include <string>

using namespace halcyon::test::dsp;

namespace
{
using Graph = HalcyonC480Graph<float>;
using Host = Halcyon408DSP<float>;

/** Writes the processor's default parameter values and the MODE-off table through the graph. */
void pushDefaults (Graph& g)
{
    // A Graph argument lands here and not in the template below, because overload resolution
    // prefers a plain function to a template when both match equally well.
    halcyon::test::pushToGraph (g);
}

/** The same through a module's control map. */
template <typename R>
void pushDefaults (R& rig)
{
    // The last argument is true for a StereoRig and false for every other rig type, so it is
    // settled at compile time from R.
    halcyon::test::setParameters ([&rig] (const char* name, float value)
                                  { rig.set (name, value); },
                                  halcyon::test::parameterDefaults,
                                  std::is_same_v<R, StereoRig>);
    rig.setMode (false);
}

/** Runs a signal through the graph in blocks, pushing the parameters before each block as the
    processor does. The buffer has max(numIn, numOut) channels; channels without input are cleared. */
/** Runs the signals through block by block, pushing the processor's defaults before each
    block as setParams does, then `settings` on top. */
std::vector<Signal> runGraph (Graph& g, const std::vector<Signal>& in, int numOut, int blockSize = 480, const std::function<void (Graph&)>& settings = {})
{
    const int numChannels = std::max ((int) in.size(), numOut);
    // The first signal sets the length for all of them, so `in` must not be empty and the other
    // signals must be at least as long: the copy below reads `count` samples from each.
    const auto length = in[0].size();
    std::vector<Signal> out ((std::size_t) numChannels, Signal (length));
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    for (std::size_t start = 0; start < length; start += (std::size_t) blockSize)
    {
        // The last block may be shorter. With 1000 samples and a block size of 480 the blocks are
        // 480, 480 and 40.
        const int count = (int) std::min<std::size_t> ((std::size_t) blockSize, length - start);
        // The final `true` keeps the existing allocation when the last block shrinks. Old contents
        // are not preserved in any orderly way, which is why the clear comes next.
        buffer.setSize (numChannels, count, false, false, true);
        // Processing is in place, so without this a channel that has no input would feed the
        // previous block's output back into the graph.
        buffer.clear();
        for (std::size_t ch = 0; ch < in.size(); ++ch)
            buffer.copyFrom ((int) ch, 0, in[ch].data() + start, count);
        // This overwrites setters called before runGraph for each control the defaults cover. A
        // test that wants another value has to pass it through `settings`, which runs afterwards
        // and before process sees the block.
        pushDefaults (g);
        if (settings)
            settings (g);
        g.process (buffer);
        for (int ch = 0; ch < numChannels; ++ch)
            std::copy (buffer.getReadPointer (ch), buffer.getReadPointer (ch) + count, out[(std::size_t) ch].begin() + (long) start);
    }
    return out;
}
} // namespace

//==============================================================================
TEST (DspGraph, MonoInputIntoStereoOutputRunsTheStereoModuleOnBothSides)
{
    Graph g;
    // One input and two outputs: the buffer's second channel arrives silent, so the right side can
    // only match the reference if the graph feeds it from the first.
    g.prepare (48000.0, 480, 1, 2);
    const auto in = drums (0.6, 1.0);
    const auto out = runGraph (g, { in }, 2);

    StereoRig reference;
    pushDefaults (reference);
    const auto expected = reference.run (in, in);
    EXPECT_EQ (maxAbsDiff (out[0], expected.first), 0.0);
    EXPECT_EQ (maxAbsDiff (out[1], expected.second), 0.0);
    EXPECT_EQ (maxAbsDiff (out[0], out[1]), 0.0);
    EXPECT_GT (maxAbsDiff (out[0], in), 0.01); // processed, not passed through
}

TEST (DspGraph, MonoRunsTheMonoModule)
{
    Graph g;
    g.prepare (48000.0, 480, 1, 1);
    const auto in = drums (0.6, 1.0);
    const auto out = runGraph (g, { in }, 1);
    MonoRig reference;
    pushDefaults (reference);
    EXPECT_EQ (maxAbsDiff (out[0], reference.run (in)), 0.0);
    EXPECT_EQ (g.getModuleHost().getChannelCount(), 1);
}

TEST (DspGraph, StereoRunsTheStereoModule)
{
    Graph g;
    g.prepare (44100.0, 256, 2, 2);
    // The sides differ in level, 0.6 against 0.3, so swapped or summed channels could not pass the
    // exact comparison.
    const auto left = drums (0.6, 1.0, 3u), right = drums (0.3, 1.0, 4u);
    const auto out = runGraph (g, { left, right }, 2, 256);
    // The reference needs the same 44100 as the graph, since the smoothing and filter coefficients
    // are derived from the rate.
    StereoRig reference (44100);
    pushDefaults (reference);
    const auto expected = reference.run (left, right, 256);
    // the helper's signals are laid out for 48 kHz; only the sample values matter here
    EXPECT_EQ (maxAbsDiff (out[0], expected.first), 0.0);
    EXPECT_EQ (maxAbsDiff (out[1], expected.second), 0.0);
}

TEST (DspGraph, ABlockLongerThanPreparedGivesTheSameResult)
{
    // 3000 samples: longer than the 480 prepared and than the module host's 1024-sample
    // pieces, against the module run over each block in one piece.
    constexpr int longBlock = 3000;
    Graph g;
    g.prepare (48000.0, 480, 2, 2);
    const auto l = drums (0.6, 0.5, 5u), r = drums (0.6, 0.5, 6u);
    // Cut into full pieces of 1024, one block of 3000 becomes 1024 + 1024 + 952. A difference of
    // exactly 0 means that state and smoothers carry across those seams unchanged.
    const auto out = runGraph (g, { l, r }, 2, longBlock);
    StereoRig reference;
    pushDefaults (reference);
    const auto expected = reference.run (l, r, longBlock);
    EXPECT_EQ (maxAbsDiff (out[0], expected.first), 0.0);
    EXPECT_EQ (maxAbsDiff (out[1], expected.second), 0.0);
}

TEST (DspGraph, LatencyIsZeroAndResetClearsTheState)
{
    Graph g;
    // Read before the first prepare, so the latency must not depend on a rate or block size having
    // been set.
    EXPECT_EQ (g.getLatency(), 0);
    g.prepare (48000.0, 480, 2, 2);
    // The output is ignored; the loud run is there to fill the filters, envelopes and smoothers
    // that reset has to clear.
    runGraph (g, { drums (0.8, 0.5), drums (0.8, 0.5, 99u) }, 2);
    g.reset();
    // Any leftover tail would show up as a nonzero sample. Exact zeros are a fair demand even with
    // a bias, because tanh(x + bias) - tanh(bias) is exactly 0 for x = 0.
    const auto out = runGraph (g, { silence (0.3), silence (0.3) }, 2);
    for (const auto& ch : out)
        for (float y : ch)
            ASSERT_EQ (y, 0.0f);
}

TEST (DspGraph, APrepareReplacesTheRateAndChannelsOfTheLastOne)
{
    Graph g;
    g.prepare (48000.0, 480, 2, 2);
    g.prepare (96000.0, 64, 1, 2);
    // Both modules must take the new rate, whichever of them the channel count selects.
    EXPECT_EQ (g.getModuleHost().getMonoModule().getSampleRate(), 96000);
    EXPECT_EQ (g.getModuleHost().getStereoModule().getSampleRate(), 96000);
    const auto fromMono = runGraph (g, { drums (0.8, 0.3) }, 2, 64);
    EXPECT_EQ (maxAbsDiff (fromMono[0], fromMono[1]), 0.0) << "one input feeds both sides";

    // Only the input count changes here, from 1 to 2. If the single-input routing survived, the
    // left signal would be copied to the right and the difference would be 0 instead of above
    // 0.01.
    g.prepare (96000.0, 64, 2, 2);
    const auto fromStereo = runGraph (g, { drums (0.8, 0.3), silence (0.3) }, 2, 64);
    EXPECT_GT (maxAbsDiff (fromStereo[0], fromStereo[1]), 0.01) << "two inputs stay apart";
}

TEST (DspGraph, PrepareResetsTheControlsToTheirInitValues)
{
    Graph g;
    g.prepare (48000.0, 480, 2, 2);
    // Both values lie away from the init values checked below (-10 against -40, 40 against 0), so
    // the test fails if prepare leaves them standing. It follows that parameters have to be pushed
    // again after each prepare.
    g.setInputTrim (-10.0f);
    g.setHPF (40.0f);
    g.prepare (48000.0, 480, 2, 2);
    EXPECT_EQ (g.getModuleHost().getStereoMap().getParamValue ("INPUT"), -40.0f);
    EXPECT_EQ (g.getModuleHost().getMonoMap().getParamValue ("INPUT"), -40.0f);
    EXPECT_EQ (g.getModuleHost().getStereoMap().getParamValue ("HPF"), 0.0f);
}

//==============================================================================
struct SetterCase
{
    const char* setter;
    void (Graph::*call) (float);
    const char* control;
    // True when the setter writes the mono map as well as the stereo one; false for controls that
    // only the stereo map has.
    bool toMono;
    // Must differ from what the mono map holds after prepare, or the test could not tell a write
    // from no write. It is compared exactly, so a setter may not scale or convert it.
    float value;
};

/** Named in test listings by the setter it calls. */
inline void PrintTo (const SetterCase& c, std::ostream* out) { *out << c.setter << " = " << c.value; }

// The fixture holds nothing: each case builds its own Graph, so no control value carries over from
// one setter to the next.
class DspGraphSetters : public testing::TestWithParam<SetterCase>
{
};

TEST_P (DspGraphSetters, WriteTheValueUnchangedToTheNamedControl)
{
    const auto& c = GetParam();
    Graph g;
    g.prepare (48000.0, 480, 2, 2);
    auto& host = g.getModuleHost();
    // Read before the capture starts, and only where the mono map has the control, so that what is
    // captured comes from the setter alone.
    const float monoBefore = c.toMono ? host.getMonoMap().getParamValue (c.control) : 0.0f;

    testing::internal::CaptureStderr();
    (g.*c.call) (c.value);
    // Fetching the text also ends the capture, so it has to come before the map lookups below.
    EXPECT_EQ (testing::internal::GetCapturedStderr(), "") << c.setter; // no lookup failed
    EXPECT_EQ (host.getStereoMap().getParamValue (c.control), c.value) << c.setter;
    if (c.toMono)
    {
        EXPECT_NE (monoBefore, c.value);
        EXPECT_EQ (host.getMonoMap().getParamValue (c.control), c.value) << c.setter;
    }
    else
    {
        // HPF and Mismatch never reach the mono map (which has no such control)
        EXPECT_FALSE (host.getMonoMap().findCell (c.control)) << c.setter;
    }
}

// The lambda at the end names each case after its setter. GoogleTest requires these names to be
// unique and made of letters, digits or underscores, so a setter can appear only once in this
// table.
INSTANTIATE_TEST_SUITE_P (
    DspTable,
    DspGraphSetters,
    testing::Values (SetterCase { "setInputTrim", &Graph::setInputTrim, "INPUT", true, -12.5f },
                     SetterCase { "setOutputTrim", &Graph::setOutputTrim, "OUTPUT", true, -33.3f },
                     SetterCase { "setMeter", &Graph::setMeter, "METER", true, 2.0f },
                     SetterCase { "setPad", &Graph::setPad, "IN-PAD", true, 1.0f },
                     SetterCase { "setMix", &Graph::setMix, "MIX", true, 42.0f },
                     SetterCase { "setHPF", &Graph::setHPF, "HPF", false, 77.0f },
                     SetterCase { "setSlope", &Graph::setSlope, "SLOPE", true, 7.25f },
                     SetterCase { "setRelease", &Graph::setRelease, "RELEASE", true, 9.5f },
                     SetterCase { "setOutTrim", &Graph::setOutTrim, "OUTTRIM", true, -3.5f },
                     SetterCase { "setAttack", &Graph::setAttack, "attack", true, 0.0012f },
                     SetterCase { "setKnee", &Graph::setKnee, "knee", true, 0.0001f },
                     SetterCase { "setLimPump", &Graph::setLimPump, "LimPump", true, 2.5f },
                     SetterCase { "setTrans", &Graph::setTrans, "Trans", true, 2000.0f },
                     SetterCase { "setTransAmount", &Graph::setTransAmount, "TransAmount", true, -36.0f },
                     SetterCase { "setBoost", &Graph::setBoost, "Boost", true, 1.5f },
                     SetterCase { "setBias", &Graph::setBias, "Bias", true, 0.1f },
                     SetterCase { "setMismatch", &Graph::setMismatch, "Mismatch", false, 0.2f }),
    [] (const testing::TestParamInfo<SetterCase>& info)
    { return std::string (info.param.setter); });

//==============================================================================
TEST (DspGraph, GettersReadTheModuleOfTheChannelCount)
{
    Graph g;
    auto& host = g.getModuleHost();
    // The cells are written directly, with different values in each map, so the number a getter
    // returns shows which module it read: 0.25 is mono, 0.75 is stereo.
    host.getMonoMap().setParamValue ("THRESHOLD", 0.25f);
    host.getMonoMap().setParamValue ("OVERLOAD", 1.0f);
    host.getMonoMap().setParamValue ("METERBAR", -3.0f);
    host.getStereoMap().setParamValue ("THRESHOLD", 0.75f);
    host.getStereoMap().setParamValue ("OVERLOAD", 0.0f);
    host.getStereoMap().setParamValue ("METERBAR", -11.0f);

    // before the first prepare: the stereo module (channelCount 2)
    EXPECT_EQ (g.getThreshVal(), 0.75f);
    EXPECT_EQ (g.getODVal(), 0.0f);
    EXPECT_EQ (g.getGR(), -11.0f);
    EXPECT_EQ (g.getVU(), -11.0f);

    // init and instanceClear leave the output cells alone
    g.prepare (48000.0, 480, 1, 1);
    EXPECT_EQ (g.getThreshVal(), 0.25f);
    EXPECT_EQ (g.getODVal(), 1.0f);
    EXPECT_EQ (g.getGR(), -3.0f);
    EXPECT_EQ (g.getVU(), -3.0f);

    // The output count matters too: one input with two outputs selects the stereo module, so the
    // reading goes back to 0.75.
    g.prepare (48000.0, 480, 1, 2);
    EXPECT_EQ (g.getThreshVal(), 0.75f);

    g.prepare (48000.0, 480, 3, 3); // any other count: 0
    EXPECT_EQ (g.getThreshVal(), 0.0f);
    EXPECT_EQ (g.getGR(), 0.0f);
}

TEST (DspGraph, StereoGettersReportChannelOne)
{
    Graph g;
    g.prepare (48000.0, 480, 2, 2);
    runGraph (g, { dc (0.9f, 0.3), silence (0.3) }, 2);
    EXPECT_EQ (g.getThreshVal(), 0.0f); // channel 0 alone is loud
    // The same graph runs on without a reset, now with the signal on channel 1. Together the two
    // runs show that the getter follows channel 1 and not the louder side or a sum.
    runGraph (g, { silence (0.3), dc (0.9f, 0.3) }, 2);
    EXPECT_GT (g.getThreshVal(), 0.99f);
}

TEST (DspGraph, TheMeterReadingFollowsTheMeterControl)
{
    // METER 0 reads gain reduction, which OUTPUT does not change; METER 1 and 2 read the output level.
    auto reading = [] (float meter, float output, float input = -25.0f)
    {
        // Each reading gets a fresh graph, so no envelope or meter state from an earlier setting
        // can colour it.
        Graph g;
        g.prepare (48000.0, 480, 1, 1);
        runGraph (g, { drums (0.9, 1.0) }, 1, 480, [meter, output, input] (Graph& graph)
                  {
                      graph.setPad (2.0f); // the lightest pad (-4 dB): the drums are compressed
                      graph.setMeter (meter);
                      graph.setOutputTrim (output);
                      graph.setInputTrim (input); });
        return g.getVU();
    };

    // Only OUTPUT differs between these two, by 10. The check that the reduction is below -1 keeps
    // the equality from passing merely because nothing was compressed.
    const auto reductionLow = reading (0.0f, -25.0f), reductionHigh = reading (0.0f, -15.0f);
    EXPECT_LT (reductionLow, -1.0f);
    EXPECT_EQ (reductionLow, reductionHigh);
    // Gain reduction reads as a negative number, so more of it is a smaller value: a reading of -4
    // at INPUT -25 would have to fall below -5 at INPUT -15.
    EXPECT_LT (reading (0.0f, -25.0f, -15.0f), reductionLow - 1.0f) << "more INPUT, more gain reduction";
    // The output level rises with OUTPUT, and the +4 weighting reads 8 dB below the +12 one.
    EXPECT_GT (reading (1.0f, -25.0f), reading (1.0f, -40.0f) + 5.0f);
    EXPECT_NEAR (reading (1.0f, -25.0f) - reading (2.0f, -25.0f), 8.0f, 0.1f);
}

TEST (DspGraph, EveryControlAndMeterResolvesAtConstruction)
{
    Graph g;
    // No prepare comes first, so the names must already be resolved by the constructor.
    EXPECT_EQ (g.getModuleHost().unresolvedControls(), juce::StringArray());
}
