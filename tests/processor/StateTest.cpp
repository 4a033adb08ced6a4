// Host state: what getStateInformation writes and setStateInformation accepts,
// and the settings file's place in the data folder.

#include "TestSupport.h"
#include "processor/HalcyonC480Processor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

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

// The tree keeps this raw value in the parameter's own units, not as 0 to 1, so it can be compared
// directly with the table above. An id the tree does not know gives a null pointer here, so pass
// only ids from ParamIDs.
float valueOf (HalcyonC480Processor& processor, const char* id)
{
    return processor.getParameterTree().getRawParameterValue (id)->load();
}

void setValue (HalcyonC480Processor& processor, const char* id, float value)
{
    auto* parameter = processor.getParameterTree().getParameter (id);
    // The host-facing setter takes 0 to 1, so the value is converted first. The trip there and
    // back through the parameter's range can cost a little float precision, which is why the tests
    // compare with a tolerance of 1.0e-4.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

juce::MemoryBlock stateOf (HalcyonC480Processor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// Because the values set here differ from the defaults, a parameter lost in saving or in loading
// shows up as the default in the second processor and fails.
TEST (ProcessorState, RoundTripsEveryParameterThePresetPathAndTheIdentity)
{
    HalcyonC480Processor source;
    for (const auto& [id, value] : nonDefaults)
        setValue (source, id, value);
    source.presetPathValue = "/somewhere/My Bus.preset";
    // The name is a property of the live tree's root, while the path sits in a separate Value, so
    // the two reach the saved state by different routes.
    source.getParameterTree().state.setProperty ("presetName", "My Bus", nullptr);

    const auto block = stateOf (source);
    // Checked after the save, because it is the save that could leave the property behind in the
    // live tree.
    EXPECT_FALSE (source.getParameterTree().state.hasProperty ("presetPath"));

    HalcyonC480Processor target;
    target.setStateInformation (block.getData(), (int) block.getSize());

    for (const auto& [id, value] : nonDefaults)
        EXPECT_NEAR (valueOf (target, id), value, 1.0e-4) << id;

    const auto& state = target.getParameterTree().state;
    EXPECT_EQ (target.presetPathValue.toString(), "/somewhere/My Bus.preset");
    EXPECT_FALSE (state.hasProperty ("presetPath")) << "presetPath lives only in the saved copy";
    EXPECT_EQ (state.getProperty ("presetName").toString(), "My Bus");
    // The test sets none of these three itself; they come from the processor. The expected version
    // has to be changed together with the plugin's own.
    EXPECT_EQ (state.getProperty ("companyName").toString(), "Kaleidobox");
    EXPECT_EQ (state.getProperty ("pluginName").toString(), "KX Halcyon 480 Levelkeeper");
    EXPECT_EQ (state.getProperty ("version").toString(), "1.0.2");
}

TEST (ProcessorState, SavedXmlHasTheRootAttributesInOrderAndOneParamPerParameter)
{
    HalcyonC480Processor processor;
    processor.presetPathValue = "$FACTORY/Default.preset";
    const auto block = stateOf (processor);

    // This undoes the binary framing and returns null when the header or the XML is not valid, so
    // the pointer is asserted before it is used.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("Parameters"));

    const char* attributes[] = { "presetName", "companyName", "pluginName", "version", "presetPath" };
    // An ASSERT, because the loop below indexes the array of five names with the XML's own count
    // and would run past its end if there were more attributes.
    ASSERT_EQ (xml->getNumAttributes(), (int) std::size (attributes));
    for (int i = 0; i < xml->getNumAttributes(); ++i)
        EXPECT_EQ (xml->getAttributeName (i), attributes[i]);
    EXPECT_EQ (xml->getStringAttribute ("presetPath"), "$FACTORY/Default.preset");

    EXPECT_EQ (xml->getNumChildElements(), 11); // the tree's ten and OVERSAMPLING
    EXPECT_EQ (xml->getChildByAttribute ("id", "OVERSAMPLING")->getStringAttribute ("value"), "0");
    // Values are compared as text, so the number format is part of what is fixed here: "-25.0" for
    // this one, plain "0" for the oversampling entry.
    EXPECT_EQ (xml->getChildByAttribute ("id", "INPUT")->getStringAttribute ("value"), "-25.0");
}

TEST (ProcessorState, StateWithoutPresetPathLeavesThePathEmpty)
{
    HalcyonC480Processor source;
    // The live tree holds no presetPath, so a state made straight from its copy, without going
    // through getStateInformation, lacks the attribute.
    auto state = source.getParameterTree().copyState();
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*state.createXml(), block);

    HalcyonC480Processor target;
    // An older path is set first so that the empty result proves the restore cleared it, not
    // merely that a new processor starts without one.
    target.presetPathValue = "/old/path.preset";
    target.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (target.presetPathValue.toString(), "");
}

TEST (ProcessorState, ForeignOrDamagedBlocksChangeNothing)
{
    juce::MemoryBlock otherRoot;
    {
        // Path, id and value are all well formed here; what sets this block apart is its root tag,
        // which is not "Parameters". If the root were not checked, the path and an INPUT of -3.0
        // could get through.
        juce::XmlElement properties ("PROPERTIES");
        properties.setAttribute ("presetPath", "/evil.preset");
        properties.createNewChildElement ("PARAM")->setAttribute ("id", "INPUT");
        properties.getChildElement (0)->setAttribute ("value", "-3.0");
        juce::AudioProcessor::copyXmlToBinary (properties, otherRoot);
    }

    juce::MemoryBlock garbage;
    // The length is passed explicitly because the literal contains a zero byte. The result is 300
    // times 4, or 1200 bytes, that do not start with the header a state needs.
    for (int i = 0; i < 300; ++i)
        garbage.append ("\x13\x37\xff\x00", 4);

    juce::MemoryBlock truncated;
    {
        HalcyonC480Processor source;
        setValue (source, ParamIDs::input, -3.0f);
        const auto full = stateOf (source);
        // The first half keeps a valid header, but its XML breaks off before the root element
        // closes. The INPUT of -3.0 set above differs from the target's -12.3, so a partly applied
        // state would be noticed.
        truncated.append (full.getData(), full.getSize() / 2);
    }

    const juce::MemoryBlock* blocks[] = { &otherRoot, &garbage, &truncated };
    for (const auto* block : blocks)
    {
        HalcyonC480Processor target;
        setValue (target, ParamIDs::input, -12.3f);
        target.presetPathValue = "/kept.preset";

        target.setStateInformation (block->getData(), (int) block->getSize());
        // A null block of size zero follows on the same processor, so both calls together must
        // leave the parameter and the path as they were.
        target.setStateInformation (nullptr, 0);

        EXPECT_NEAR (valueOf (target, ParamIDs::input), -12.3f, 1.0e-4);
        EXPECT_EQ (target.presetPathValue.toString(), "/kept.preset");
    }
}

/** A state as JUCE's binary form holds it, from its XML text. */
juce::MemoryBlock stateFromText (const std::string& text)
{
    juce::MemoryBlock block;
    block.append ("VC2!", 4);
    // The length written counts the closing zero, which size() leaves out: a text of 10 characters
    // stores 11, and 11 bytes follow the eight of the header.
    const auto length = (juce::uint32) text.size() + 1;
    block.append (&length, 4);
    block.append (text.c_str(), text.size() + 1);
    return block;
}

// Nothing is escaped, so names must be free of XML's special characters, while body is inserted as
// raw markup. INPUT at -3.0 comes after the body and serves as the marker: if the state is
// accepted, the parameter moves there from the -12.3 the test sets.
std::string stateText (const std::string& presetName, const std::string& presetPath = "/p.preset", const std::string& body = {})
{
    return "<Parameters presetName=\"" + presetName + "\" presetPath=\"" + presetPath + "\">" + body
           + "<PARAM id=\"INPUT\" value=\"-3.0\"/></Parameters>";
}

TEST (ProcessorState, StatesLargerThanAnyFileOrWithOverlongNamesAreIgnoredQuickly)
{
    std::string references;
    // Two million references of five characters each make 10 MB of text, which a parser would have
    // to expand one by one.
    for (int i = 0; i < 2'000'000; ++i)
        references += "&amp;";

    struct Case
    {
        const char* what;
        std::string text;
    };
    // The last two cases are one character over the limit of 1024. The path reaches 1025 because
    // its slash counts along with the 1024 letters.
    const Case cases[] = { { "10 MB of entity references", stateText ("x", "/p.preset", "<a b=\"" + references + "\"/>") },
                           { "a 100 MB preset name", stateText (std::string (100'000'000, 'n')) },
                           { "a preset name of 1025 characters", stateText (std::string (1025, 'n')) },
                           { "a preset path of 1025 characters", stateText ("x", "/" + std::string (1024, 'p')) } };

    HalcyonC480Processor processor;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        setValue (processor, ParamIDs::input, -12.3f);
        processor.presetPathValue = "/kept.preset";
        // Built before the clock starts, so the time spent copying up to 100 MB is not charged to
        // the restore.
        const auto block = stateFromText (c.text);

        const auto start = std::chrono::steady_clock::now();
        processor.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_LT (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count(), 1.0);

        EXPECT_NEAR (valueOf (processor, ParamIDs::input), -12.3f, 1.0e-4);
        EXPECT_EQ (processor.presetPathValue.toString(), "/kept.preset");
        // No case may leave its name in the tree. The same processor is used throughout, so a name
        // that got in would still be there for the next case.
        EXPECT_EQ (processor.getParameterTree().state.getProperty ("presetName").toString(), "");
    }

    // The longest names allowed still restore.
    const auto longest = stateFromText (stateText (std::string (1024, 'n'), "/" + std::string (1023, 'p')));
    // This uses the processor that has just refused the four blocks, so it also shows that a
    // refusal does not stop later restores. INPUT moving to -3.0 proves that the state was taken.
    processor.setStateInformation (longest.getData(), (int) longest.getSize());
    EXPECT_NEAR (valueOf (processor, ParamIDs::input), -3.0f, 1.0e-4);
    EXPECT_EQ (processor.presetPathValue.toString().length(), 1024);
}

TEST (ProcessorState, AHostThreadRestoresWhileTheMessageThreadWaitsForItWithTheEditorOpen)
{
    if (! halcyon::test::hasDisplay())
        GTEST_SKIP() << "no display";

    // As a VST3 host runs it: the host's GUI thread is the message thread.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    // The wrapper type is picked up during construction, so it is set just before and put back
    // right after. Otherwise the second processor below, and those of later tests, would also
    // count as VST3.
    HalcyonC480Processor processor;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    ASSERT_EQ (processor.wrapperType, juce::AudioProcessor::wrapperType_VST3);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    editor->addToDesktop (0);
    editor->setVisible (true);
    halcyon::test::pumpMessages (100);

    HalcyonC480Processor source;
    setValue (source, ParamIDs::slope, 7.25f);
    source.getParameterTree().state.setProperty ("presetName", "Lead Vocal", nullptr);
    source.presetPathValue = "/somewhere/Lead Vocal.preset";
    const auto state = stateOf (source);

    // The message thread waits for the host's thread, as a host holding its GUI lock does.
    juce::MemoryBlock readBack;
    // The task holds references to processor, state and readBack, so it must finish before they go
    // out of scope, and readBack may only be read once it has.
    auto restore = std::async (std::launch::async, [&]
                               {
                                   processor.setStateInformation (state.getData(), (int) state.getSize());
                                   processor.getStateInformation (readBack); });
    // The message thread blocks here for up to a second without pumping. A restore that needed it
    // to handle a message would not be ready in time, and returned would be false.
    const auto returned = restore.wait_for (std::chrono::seconds (1)) == std::future_status::ready;
    EXPECT_TRUE (returned) << "the restore waited for the message thread";
    // If the restore is waiting for the message thread, pumping lets it finish, so the test
    // reports a failure instead of hanging in get().
    while (restore.wait_for (std::chrono::milliseconds (0)) != std::future_status::ready)
        halcyon::test::pumpMessages (10);
    restore.get();

    // The parameters follow at once, and so does what the host reads back.
    EXPECT_NEAR (valueOf (processor, ParamIDs::slope), 7.25f, 1.0e-4);
    // The host thread saved this block right after its restore, so it must already hold the new
    // values even if the tree itself is only updated later.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (readBack.getData(), (int) readBack.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("presetPath"), "/somewhere/Lead Vocal.preset");
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Lead Vocal");
    EXPECT_EQ (xml->getChildByAttribute ("id", "SLOPE")->getStringAttribute ("value"), "7.25");

    // The tree, the path and the editor once the message thread runs again.
    halcyon::test::pumpMessages (100);
    EXPECT_EQ (processor.presetPathValue.toString(), "/somewhere/Lead Vocal.preset");
    EXPECT_EQ (processor.getParameterTree().state.getProperty ("presetName").toString(), "Lead Vocal");
    EXPECT_EQ (processor.getPresetManager().getCurrentPresetName(), "Lead Vocal");
    // Checked a second time because work that ran during the pumping could have put an older value
    // back.
    EXPECT_NEAR (valueOf (processor, ParamIDs::slope), 7.25f, 1.0e-4);
    // The editor has to go before the processor it belongs to.
    editor.reset();
}

TEST (ProcessorSettings, SettingsFileLivesInTheDataFolder)
{
    HalcyonC480Processor processor;
    const auto expectedFolder = juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {}))
                                    .getChildFile ("Kaleidobox")
                                    .getChildFile ("Halcyon 480 Levelkeeper");
    EXPECT_EQ (HalcyonC480Processor::location(), expectedFolder);
    // The expected folder comes from an environment variable, so this confirms that it points into
    // the test home, where the save below writes its file.
    EXPECT_TRUE (HalcyonC480Processor::location().isAChildOf (halcyon::test::testHome()));

    auto* settings = processor.getProperties()->getCommonSettings (true);
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (settings->getFile(), expectedFolder.getChildFile ("KX Halcyon 480 Levelkeeper.settings"));
    EXPECT_EQ (processor.getProperties()->getUserSettings()->getFile(), settings->getFile()) << "common and user settings are one file";

    settings->setValue ("sizeRatio", 0.5);
    // saveIfNeeded also returns true when there is nothing to save, so a value is set first and
    // the file itself is looked for afterwards.
    EXPECT_TRUE (settings->saveIfNeeded());
    EXPECT_TRUE (settings->getFile().existsAsFile());
}
} // namespace
