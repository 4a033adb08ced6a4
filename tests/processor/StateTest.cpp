// Host state: what getStateInformation writes and setStateInformation accepts,
// and the settings file's place in the data folder.

#include "TestSupport.h"
#include "processor/HalcyonC480Processor.h"

#include <gtest/gtest.h>

namespace
{
/** Values in each parameter's own units, none of them a default. */
const std::pair<const char*, float> nonDefaults[] = {
    { ParamIDs::input, -12.3f },
    { ParamIDs::slope, 7.25f },
    { ParamIDs::release, 0.5f },
    { ParamIDs::hpf, 42.0f },
    { ParamIDs::output, -31.7f },
    { ParamIDs::mix, 63.0f },
    { ParamIDs::meter, 2.0f },
    { ParamIDs::pad, 1.0f },
    { ParamIDs::outtrim, -4.5f },
    { ParamIDs::mode, 1.0f },
};

float valueOf (HalcyonC480Processor& processor, const char* id)
{
    return processor.getParameterTree().getRawParameterValue (id)->load();
}

void setValue (HalcyonC480Processor& processor, const char* id, float value)
{
    auto* parameter = processor.getParameterTree().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

juce::MemoryBlock stateOf (HalcyonC480Processor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

TEST (ProcessorState, RoundTripsEveryParameterThePresetPathAndTheIdentity)
{
    HalcyonC480Processor source;
    for (const auto& [id, value] : nonDefaults)
        setValue (source, id, value);
    source.presetPathValue = "/somewhere/My Bus.preset";
    source.getParameterTree().state.setProperty ("presetName", "My Bus", nullptr);

    const auto block = stateOf (source);
    EXPECT_FALSE (source.getParameterTree().state.hasProperty ("presetPath"));

    HalcyonC480Processor target;
    target.setStateInformation (block.getData(), (int) block.getSize());

    for (const auto& [id, value] : nonDefaults)
        EXPECT_NEAR (valueOf (target, id), value, 1.0e-4) << id;

    const auto& state = target.getParameterTree().state;
    EXPECT_EQ (target.presetPathValue.toString(), "/somewhere/My Bus.preset");
    EXPECT_FALSE (state.hasProperty ("presetPath")) << "presetPath lives only in the saved copy";
    EXPECT_EQ (state.getProperty ("presetName").toString(), "My Bus");
    EXPECT_EQ (state.getProperty ("companyName").toString(), "Kaleidobox");
    EXPECT_EQ (state.getProperty ("pluginName").toString(), "KX Halcyon 480 Levelkeeper");
    EXPECT_EQ (state.getProperty ("version").toString(), "1.0.2");
}

TEST (ProcessorState, SavedXmlHasTheRootAttributesInOrderAndOneParamPerParameter)
{
    HalcyonC480Processor processor;
    processor.presetPathValue = "$FACTORY/Default.preset";
    const auto block = stateOf (processor);

    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("Parameters"));

    const char* attributes[] = { "presetName", "companyName", "pluginName", "version", "presetPath" };
    ASSERT_EQ (xml->getNumAttributes(), (int) std::size (attributes));
    for (int i = 0; i < xml->getNumAttributes(); ++i)
        EXPECT_EQ (xml->getAttributeName (i), attributes[i]);
    EXPECT_EQ (xml->getStringAttribute ("presetPath"), "$FACTORY/Default.preset");

    EXPECT_EQ (xml->getNumChildElements(), 11); // the tree's ten and OVERSAMPLING
    EXPECT_EQ (xml->getChildByAttribute ("id", "OVERSAMPLING")->getStringAttribute ("value"), "0");
    EXPECT_EQ (xml->getChildByAttribute ("id", "INPUT")->getStringAttribute ("value"), "-25.0");
}

TEST (ProcessorState, StateWithoutPresetPathLeavesThePathEmpty)
{
    HalcyonC480Processor source;
    auto state = source.getParameterTree().copyState();
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*state.createXml(), block);

    HalcyonC480Processor target;
    target.presetPathValue = "/old/path.preset";
    target.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (target.presetPathValue.toString(), "");
}

TEST (ProcessorState, ForeignOrDamagedBlocksChangeNothing)
{
    juce::MemoryBlock otherRoot;
    {
        juce::XmlElement properties ("PROPERTIES");
        properties.setAttribute ("presetPath", "/evil.preset");
        properties.createNewChildElement ("PARAM")->setAttribute ("id", "INPUT");
        properties.getChildElement (0)->setAttribute ("value", "-3.0");
        juce::AudioProcessor::copyXmlToBinary (properties, otherRoot);
    }

    juce::MemoryBlock garbage;
    for (int i = 0; i < 300; ++i)
        garbage.append ("\x13\x37\xff\x00", 4);

    juce::MemoryBlock truncated;
    {
        HalcyonC480Processor source;
        setValue (source, ParamIDs::input, -3.0f);
        const auto full = stateOf (source);
        truncated.append (full.getData(), full.getSize() / 2);
    }

    const juce::MemoryBlock* blocks[] = { &otherRoot, &garbage, &truncated };
    for (const auto* block : blocks)
    {
        HalcyonC480Processor target;
        setValue (target, ParamIDs::input, -12.3f);
        target.presetPathValue = "/kept.preset";

        target.setStateInformation (block->getData(), (int) block->getSize());
        target.setStateInformation (nullptr, 0);

        EXPECT_NEAR (valueOf (target, ParamIDs::input), -12.3f, 1.0e-4);
        EXPECT_EQ (target.presetPathValue.toString(), "/kept.preset");
    }
}

TEST (ProcessorSettings, SettingsFileLivesInTheDataFolder)
{
    HalcyonC480Processor processor;
    const auto expectedFolder = juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {}))
                                    .getChildFile ("Kaleidobox")
                                    .getChildFile ("Halcyon 480 Levelkeeper");
    EXPECT_EQ (HalcyonC480Processor::location(), expectedFolder);
    EXPECT_TRUE (HalcyonC480Processor::location().isAChildOf (halcyon::test::testHome()));

    auto* settings = processor.getProperties()->getCommonSettings (true);
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (settings->getFile(), expectedFolder.getChildFile ("KX Halcyon 480 Levelkeeper.settings"));
    EXPECT_EQ (processor.getProperties()->getUserSettings()->getFile(), settings->getFile()) << "common and user settings are one file";

    settings->setValue ("sizeRatio", 0.5);
    EXPECT_TRUE (settings->saveIfNeeded());
    EXPECT_TRUE (settings->getFile().existsAsFile());
}
} // namespace
