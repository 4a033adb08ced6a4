// The host's program list: the factory presets by name, loaded as the preset menu loads them,
// from the message thread or from a host's own thread.

#include "TestSupport.h"
#include "processor/HalcyonC480Processor.h"

#include <gtest/gtest.h>

#include <future>
#include <map>

namespace
{
float valueOf (HalcyonC480Processor& processor, const char* id)
{
    return processor.getParameterTree().getRawParameterValue (id)->load();
}

struct ProgramCase
{
    int index;
    const char* name;
    float input, mix, mode;
};

// The first, a layout-3 preset (MODE last, no OUTTRIM) and the last.
const ProgramCase programCases[] = {
    { 0, "Default", -25.0f, 100.0f, 0.0f },
    { 1, "808 & Heartbreak", -27.3f, 40.0f, 1.0f },
    { 15, "Brindle Acoustic Energy_start", -29.0f, 83.0f, 1.0f },
    { 33, "Rim Clap Limited & wide", -11.1f, 100.0f, 0.0f },
};

TEST (ProcessorPrograms, TheFactoryPresetsAreTheProgramsInMenuOrder)
{
    HalcyonC480Processor processor;
    auto& factory = processor.getPresetManager().getFactoryPresets();

    ASSERT_EQ (processor.getNumPrograms(), 34);
    juce::StringArray names;
    for (int i = 0; i < processor.getNumPrograms(); ++i)
    {
        names.add (processor.getProgramName (i));
        EXPECT_EQ (names[i], factory.getFactoryPresetName (i));
    }
    EXPECT_FALSE (names.contains ({})) << "a program without a name";
    for (const auto& expected : programCases)
        EXPECT_EQ (processor.getProgramName (expected.index), expected.name);

    // The user's presets are no programs, and no program is current before one is loaded.
    EXPECT_EQ (processor.getProgramName (34), juce::String());
    EXPECT_EQ (processor.getCurrentProgram(), 0);
}

TEST (ProcessorPrograms, SetCurrentProgramLoadsThePresetAsTheMenuDoes)
{
    for (const auto& expected : programCases)
    {
        SCOPED_TRACE (expected.name);
        HalcyonC480Processor processor;
        auto* outtrim = processor.getParameterTree().getParameter (ParamIDs::outtrim);
        outtrim->setValueNotifyingHost (outtrim->convertTo0to1 (6.0f));

        processor.setCurrentProgram (expected.index);

        EXPECT_NEAR (valueOf (processor, ParamIDs::input), expected.input, 1.0e-3);
        EXPECT_NEAR (valueOf (processor, ParamIDs::mix), expected.mix, 1.0e-3);
        EXPECT_EQ (valueOf (processor, ParamIDs::mode), expected.mode);
        EXPECT_EQ (valueOf (processor, ParamIDs::outtrim), 0.0f);
        auto& presets = processor.getPresetManager();
        EXPECT_EQ (presets.getCurrentPresetName(), expected.name);
        EXPECT_EQ (processor.presetPathValue.toString(), KXFactoryPresets::makeFactoryPath (expected.name));
        EXPECT_TRUE (presets.isFactory());
        EXPECT_TRUE (presets.isPresetSaved());
        EXPECT_EQ (processor.getCurrentProgram(), expected.index);
    }

    HalcyonC480Processor processor;
    processor.setCurrentProgram (5);
    for (const auto outside : { -1, 34, 1000 })
        processor.setCurrentProgram (outside);
    EXPECT_EQ (processor.getCurrentProgram(), 5) << "an index outside the list changed the preset";
}

TEST (ProcessorPrograms, CurrentProgramFollowsThePresetChosenInTheEditorAndTheHostState)
{
    HalcyonC480Processor processor;
    auto& presets = processor.getPresetManager();

    presets.loadFactoryPreset (9);
    EXPECT_EQ (processor.getCurrentProgram(), 9);
    presets.loadNextPreset();
    EXPECT_EQ (processor.getCurrentProgram(), 10);

    // A user preset is no program.
    const auto folder = halcyon::test::makeScratchFolder ("programs");
    const auto file = folder.getChildFile ("Mine.preset");
    presets.savePresetAs (file);
    EXPECT_EQ (processor.getCurrentProgram(), 0);

    // A session saved on a factory preset reopens on it.
    presets.loadFactoryPreset (21);
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    HalcyonC480Processor reopened;
    reopened.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (reopened.getCurrentProgram(), 21);
    EXPECT_EQ (reopened.getPresetManager().getCurrentPresetName(), "Brindle LV Chest_start");
}

TEST (ProcessorPrograms, AHostThreadChangesTheProgramWithoutWaitingForTheMessageThread)
{
    HalcyonC480Processor processor;

    // The message thread waits here, as a host's GUI thread that holds its lock does.
    auto change = std::async (std::launch::async, [&]
                              {
                                  processor.setCurrentProgram (6);
                                  return processor.getCurrentProgram(); });
    ASSERT_EQ (change.wait_for (std::chrono::seconds (1)), std::future_status::ready) << "the program change waited for the message thread";
    EXPECT_EQ (change.get(), 6);
    EXPECT_NEAR (valueOf (processor, ParamIDs::output), -21.7f, 1.0e-3);

    halcyon::test::pumpMessages (100);
    EXPECT_EQ (processor.getPresetManager().getCurrentPresetName(), "Jedi Master");
    EXPECT_EQ (processor.presetPathValue.toString(), KXFactoryPresets::makeFactoryPath ("Jedi Master"));
    EXPECT_TRUE (processor.getPresetManager().isPresetSaved());
    EXPECT_EQ (processor.getCurrentProgram(), 6);
}
} // namespace

namespace
{
/** Hears which parameters the processor announces to its wrapper. */
struct AnnouncedValues : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { values[index] = value; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    std::map<int, float> values;
};

TEST (ProcessorLv2, PreparingAnnouncesEveryValueForTheHostThatAskedForThem)
{
    // JUCE's LV2 client sends out every value it hears of; without this a host sees zeros.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    HalcyonC480Processor lv2;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    lv2.setCurrentProgram (1);

    AnnouncedValues heard;
    lv2.addListener (&heard);
    lv2.prepareToPlay (48000.0, 512);
    lv2.removeListener (&heard);
    ASSERT_EQ (heard.values.size(), lv2.getParameters().size());
    for (auto* parameter : lv2.getParameters())
        EXPECT_EQ (heard.values[parameter->getParameterIndex()], parameter->getValue());

    // Other formats' hosts ask the parameters themselves, and hear of nothing here.
    HalcyonC480Processor other;
    AnnouncedValues unheard;
    other.addListener (&unheard);
    other.prepareToPlay (48000.0, 512);
    other.removeListener (&unheard);
    EXPECT_TRUE (unheard.values.empty());
}
} // namespace
