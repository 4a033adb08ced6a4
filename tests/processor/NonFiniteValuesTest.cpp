// A value that is no finite number, through every door a value comes in by:
// a preset file, a host state and a host setting a parameter. Nothing
// non-finite may reach the engine, the display or a file saved afterwards.

#include "EditorTestSupport.h"
#include "SineBlock.h"
#include "TestSupport.h"
#include "processor/HalcyonC480Processor.h"

#include <gtest/gtest.h>

using namespace halcyon::test;

namespace
{
constexpr float slopeDefault = 2.0f;

/** What a door gives SLOPE for a value text, and what it should become. */
struct TextCase
{
    const char* text;
    float expected;
};

const TextCase textCases[] = {
    { "NaN", slopeDefault },
    { "nan", slopeDefault },
    { "inf", slopeDefault },
    { "-inf", slopeDefault },
    { "1e400", slopeDefault }, // too large for any float
    { "50", 10.0f }, // finite and out of range: clamped, as always
    { "-3", 0.0f },
    { "7.5", 7.5f },
};

/** One processed block; true when every output sample is finite. */
bool processesFinitely (HalcyonC480Processor& processor)
{
    processor.prepareToPlay (48000.0, 256);
    const auto block = halcyon::test::processSineBlock (processor, 256, 0.2f);
    return halcyon::test::allFinite (block) && block.getMagnitude (0, 256) > 1.0e-4f;
}

/** True when every parameter value a saved text holds is a finite number. */
bool savesFinitely (const juce::String& text)
{
    const auto xml = juce::parseXML (text);
    if (xml == nullptr)
        return false;
    for (auto* child : xml->getChildIterator())
        if (! child->hasAttribute ("value") || ! std::isfinite (child->getStringAttribute ("value").getDoubleValue()))
            return false;
    return true;
}

juce::String stateText (HalcyonC480Processor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize())->toString();
}

TEST (NonFiniteValues, FromAPresetFileTheParameterTakesItsDefault)
{
    // Inside the user preset tree, where a preset is saved over.
    const auto folder = HalcyonC480Processor::location().getChildFile ("Presets").getChildFile ("User").getChildFile ("nonfinite");
    ASSERT_TRUE (folder.createDirectory());
    for (const auto& c : textCases)
    {
        HalcyonC480Processor processor;
        processor.getPresetManager().setFailureReporter ([] (const juce::String&, const juce::String&) {});
        const auto file = folder.getNonexistentChildFile ("case", ".preset");
        file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Parameters presetName=\"x\">\n"
                              "  <PARAM id=\"INPUT\" value=\"-10.0\"/>\n  <PARAM id=\"SLOPE\" value=\""
                              + juce::String (c.text) + "\"/>\n</Parameters>\n");

        processor.getPresetManager().loadPreset (file);
        SCOPED_TRACE (c.text);
        EXPECT_FLOAT_EQ (parameterValue (processor, "SLOPE"), c.expected);
        EXPECT_FLOAT_EQ (parameterValue (processor, "INPUT"), -10.0f) << "the rest loads as usual";
        EXPECT_TRUE (processesFinitely (processor));

        processor.getPresetManager().savePreset();
        EXPECT_TRUE (savesFinitely (file.loadFileAsString())) << file.loadFileAsString();
        EXPECT_TRUE (savesFinitely (stateText (processor)));
    }
}

TEST (NonFiniteValues, FromAHostStateTheParameterTakesItsDefault)
{
    for (const auto& c : textCases)
    {
        HalcyonC480Processor source;
        setParameter (source, "INPUT", -7.0f);
        juce::MemoryBlock state;
        source.getStateInformation (state);
        auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        for (auto* child : xml->getChildIterator())
            if (child->getStringAttribute ("id") == "SLOPE")
                child->setAttribute ("value", c.text);
        juce::MemoryBlock edited;
        juce::AudioProcessor::copyXmlToBinary (*xml, edited);

        HalcyonC480Processor restored;
        restored.setStateInformation (edited.getData(), (int) edited.getSize());
        SCOPED_TRACE (c.text);
        EXPECT_FLOAT_EQ (parameterValue (restored, "SLOPE"), c.expected);
        EXPECT_FLOAT_EQ (parameterValue (restored, "INPUT"), -7.0f);
        EXPECT_TRUE (processesFinitely (restored));
        EXPECT_TRUE (savesFinitely (stateText (restored)));
    }
}

TEST (NonFiniteValues, FromAHostANaNKeepsThePreviousValueAndInfinitiesClamp)
{
    const std::pair<float, float> cases[] = {
        { std::numeric_limits<float>::quiet_NaN(), 7.5f },
        { std::numeric_limits<float>::infinity(), 10.0f },
        { -std::numeric_limits<float>::infinity(), 0.0f },
        { 1.5f, 10.0f },
    };

    for (auto [sent, expected] : cases)
    {
        HalcyonC480Processor processor;
        RecordingListener help;
        HalcyonEditor panel (processor, help);
        setParameter (processor, "SLOPE", 7.5f);

        // What a VST3 host's parameter change does inside the plug-in.
        auto* slope = processor.getParameterTree().getParameter ("SLOPE");
        slope->setValue (sent);
        slope->sendValueChangedMessageToListeners (sent);
        pumpMessages (20);

        SCOPED_TRACE (sent);
        EXPECT_FLOAT_EQ (slope->convertFrom0to1 (slope->getValue()), expected) << "what the host reads back";
        EXPECT_FLOAT_EQ (parameterValue (processor, "SLOPE"), expected) << "what the engine reads";
        EXPECT_FLOAT_EQ ((float) panel.slope.getValue(), expected) << "what the knob shows";
        EXPECT_TRUE (processesFinitely (processor));
        pumpMessages (600); // the tree takes parameter values on its own timer
        EXPECT_TRUE (savesFinitely (stateText (processor)));
    }
}
} // namespace
