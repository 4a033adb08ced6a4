// The texts of every parameter's values as hosts, the footer and the bubble show them,
// and the values hosts get back for texts typed in their generic editors.

#include "processor/ParameterText.h"
#include "EditorTestSupport.h"
#include "TestSupport.h"
#include "dsp/blocks/GainCurve.h"
#include "dsp/chain/ChainCurves.h"
#include "processor/HalcyonC480Processor.h"

#include <gtest/gtest.h>

using namespace halcyon::test;

namespace
{
// The id must be one the tree knows: getParameter gives null for others, and the result is
// dereferenced here.
juce::RangedAudioParameter& parameter (HalcyonC480Processor& processor, const char* id)
{
    return *processor.getParameterTree().getParameter (id);
}

juce::String textOf (HalcyonC480Processor& processor, const char* id, float value)
{
    auto& p = parameter (processor, id);
    return p.getText (p.convertTo0to1 (value), 0);
}

TEST (ParameterText, EveryParameterReadsAsTheMusicianSetsIt)
{
    HalcyonC480Processor processor;
    // Each row holds the id, the value in the parameter's own units, the text and the label. A
    // unit stands in one place only: INPUT has "dB" as its label, while PAD and RELEASE carry
    // theirs in the text and leave the label empty, so a host that appends the label does not show
    // it twice.
    const std::tuple<const char*, float, const char*, const char*> cases[] = {
        { "INPUT", -15.0f, "-15.0", "dB" },
        { "OUTPUT", 0.0f, "0.0", "dB" },
        { "OUTTRIM", 3.5f, "+3.5", "dB" },
        { "OUTTRIM", -12.0f, "-12.0", "dB" },
        { "SLOPE", 2.0f, "2.00 \xc2\xb7 3.7:1", "" },
        { "SLOPE", 0.0f, "0.00 \xc2\xb7 137:1", "" },
        { "SLOPE", 10.0f, "10.00 \xc2\xb7 1.0:1", "" },
        { "RELEASE", 0.0f, "1.0 ms", "" },
        { "RELEASE", 5.0f, "100 ms", "" },
        { "RELEASE", 3.0f, "66.7 ms", "" },
        { "RELEASE", 10.0f, "4.00 s", "" },
        { "HPF", 35.0f, "35", "%" },
        { "MIX", 100.0f, "100", "%" },
        { "METER", 0.0f, "GR", "" },
        { "METER", 1.0f, "+12", "" },
        { "METER", 2.0f, "+4", "" },
        { "PAD", 0.0f, "-30 dB", "" },
        { "PAD", 1.0f, "-18 dB", "" },
        { "PAD", 2.0f, "-4 dB", "" },
        { "MODE", 1.0f, "Vintage", "" },
        { "MODE", 0.0f, "Modern", "" },
    };
    for (auto [id, value, text, unit] : cases)
    {
        EXPECT_EQ (textOf (processor, id, value), juce::String::fromUTF8 (text)) << id << " " << value;
        EXPECT_EQ (parameter (processor, id).getLabel(), unit) << id;
    }
}

TEST (ParameterText, TheSlopeRatioAndReleaseTimeAreTheChainsOwn)
{
    // The ratio over the 20 dB above the curve's threshold, from the chain's own curve.
    for (auto position : { 0.0f, 2.0f, 5.5f, 10.0f })
    {
        const auto factor = halcyon::dsp::slopeFactorFor (position);
        // An input of 0.1 lies 20 dB above 0.01, and the curve gives the gain to multiply it by.
        // The ratio is those 20 dB over the rise of the output above 0.01: at SLOPE 2, about
        // 3.7:1, the output rises some 5.4 dB.
        const auto out = 0.1f * halcyon::dsp::gainCurve (0.1f, factor);
        EXPECT_NEAR (ParameterText::slopeRatio (position), 20.0f / (20.0f * std::log10 (out / 0.01f)), 1.0e-3f) << position;
        EXPECT_EQ (ParameterText::releaseSeconds (position), halcyon::dsp::releaseTimeFor (position));
    }
    // The last pair compared is 9.75 and 10. A strictly falling ratio means that a typed one such
    // as "4:1" belongs to no more than one position.
    for (float p = 0.0f; p < 9.99f; p += 0.25f)
        EXPECT_GT (ParameterText::slopeRatio (p), ParameterText::slopeRatio (p + 0.25f)) << "the ratio falls as SLOPE rises, at " << p;
}

TEST (ParameterText, EveryTextReadsBackAsItsValue)
{
    HalcyonC480Processor processor;
    for (const auto* id : ParamIDs::all)
    {
        auto& p = parameter (processor, id);
        const auto& range = p.getNormalisableRange();
        // One step per interval of the range, up to 1000; a range without an interval counts as
        // having one of 0.001. A range of 0 to 2 in whole steps gives 2, and the loop tries all
        // three values.
        const auto steps = juce::jmin (1000, juce::roundToInt ((range.end - range.start) / juce::jmax (range.interval, 1.0e-3f)));
        for (int i = 0; i <= steps; ++i)
        {
            // Snapped first, because a value between two legal ones could not come back equal from
            // its text.
            const auto value = range.snapToLegalValue (range.start + (range.end - range.start) * (float) i / (float) steps);
            const auto text = p.getText (p.convertTo0to1 (value), 0);
            EXPECT_FLOAT_EQ (p.convertFrom0to1 (p.getValueForText (text)), value) << id << " \"" << text << "\"";
            // Hosts may hand back the text with the label attached, so both forms must give the
            // same value.
            if (p.getLabel().isNotEmpty())
                EXPECT_FLOAT_EQ (p.convertFrom0to1 (p.getValueForText (text + " " + p.getLabel())), value) << id << " with its unit";
        }
    }
}

TEST (ParameterText, TypedFormsJunkAndValuesOutOfRange)
{
    HalcyonC480Processor processor;
    // Values set on purpose, so that junk, which must return the current value, can be told from a
    // fallback to zero or a range end. getValueForText only converts and sets nothing, so the
    // order of the cases does not matter.
    setParameter (processor, "INPUT", -20.0f);
    setParameter (processor, "RELEASE", 4.0f);
    const std::tuple<const char*, const char*, float> cases[] = {
        { "INPUT", "-12", -12.0f },
        { "INPUT", "\xe2\x88\x92"
                   "12.5 dB",
          -12.5f }, // a typographic minus
        { "INPUT", "-80 dB", -50.0f }, // limited to the range
        { "INPUT", "12", 0.0f },
        { "INPUT", "loud", -20.0f }, // junk leaves the value as it is
        { "INPUT", "-12 Hz", -20.0f },
        { "INPUT", "", -20.0f },
        { "OUTTRIM", "+3", 3.0f },
        { "SLOPE", "4:1", 1.8f }, // a ratio, found on the curve (slopeRatio (1.8) is 4.0)
        { "SLOPE", "3.5", 3.5f },
        { "SLOPE", "0.5:1", 2.0f }, // no ratio below 1:1: junk
        { "RELEASE", "250 ms", 5.64f },
        { "RELEASE", "0.25 s", 5.64f },
        { "RELEASE", "250", 5.64f }, // a bare number is in milliseconds
        { "RELEASE", "9 s", 10.0f },
        { "RELEASE", "slow", 4.0f },
        { "HPF", "50 %", 50.0f },
        { "MIX", "40% wet", 40.0f },
        { "METER", "gr", 0.0f },
        { "METER", "+12", 1.0f },
        { "METER", "4", 2.0f },
        { "METER", "1", 1.0f },
        { "PAD", "-18", 1.0f },
        { "PAD", "-4 dB", 2.0f },
        { "PAD", "0", 0.0f },
        { "PAD", "-7 dB", 0.0f },
        { "MODE", "vintage", 1.0f },
        { "MODE", "Off", 0.0f },
    };
    for (auto [id, text, expected] : cases)
    {
        auto& p = parameter (processor, id);
        // The tolerance covers positions written to two decimals, such as 5.64 for 250 ms, where
        // rounding alone can account for 0.005.
        EXPECT_NEAR (p.convertFrom0to1 (p.getValueForText (juce::String::fromUTF8 (text))), expected, 0.006f) << id << " \"" << text << "\"";
    }
}
} // namespace
