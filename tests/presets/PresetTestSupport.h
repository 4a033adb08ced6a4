/*
 * Supplies the shared ground for the preset tests: a minimal processor with the parameter tree, a
 * fixture that runs a manager on a scratch folder, and builders for the expected file text. The
 * manager works on the processor's tree and path value, and its failure callback appends to the
 * fixture's reports, so a test can follow all three from outside. Helpers read and write files as
 * raw bytes, because the tests compare line ends and layout exactly.
 */
#pragma once

#include "TestSupport.h"
#include "presets/KXPresetManager.h"
#include "processor/ParamIDs.h"

#include <gtest/gtest.h>

#include <vector>

namespace juce
{
/** Readable test failures for string lists. */
inline void PrintTo (const StringArray& strings, std::ostream* out)
{
    *out << "[" << strings.joinIntoString ("|") << "]";
}
} // namespace juce

namespace halcyon::test
{
/** The smallest processor that owns a parameter tree set up as the plug-in's is. */
class PresetTestProcessor : public juce::AudioProcessor
{
public:
    // The order of these properties is the order of the attributes in a saved file, which the
    // expected texts rely on. The version differs from the 1.0.1 in defaultPresetText, so a byte
    // comparison has to set it first.
    PresetTestProcessor()
    {
        parameterTree.state.setProperty ("presetName", "", nullptr);
        parameterTree.state.setProperty ("companyName", "Kaleidobox", nullptr);
        parameterTree.state.setProperty ("pluginName", "KX Halcyon 480 Levelkeeper", nullptr);
        parameterTree.state.setProperty ("version", "1.0.2", nullptr);
    }

    const juce::String getName() const override { return "Preset test"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState parameterTree { *this, nullptr, "Parameters", createParameterLayout() };
    juce::Value presetPathValue { juce::var (juce::String()) };
};

/** One failure report as the user would see it. */
struct Report
{
    juce::String title, message;
    bool operator== (const Report& other) const { return title == other.title && message == other.message; }
};

inline std::ostream& operator<< (std::ostream& out, const Report& report)
{
    return out << report.title << " / " << report.message;
}

/** A preset manager on a scratch data folder, with its failure reports recorded. */
class PresetManagerFixture : public ::testing::Test
{
protected:
    PresetManagerFixture() { createManager(); }

    void createManager()
    {
        // The old manager is destroyed before the new one is built, so the two do not work on the
        // same tree at once. Earlier reports are kept.
        manager.reset();
        manager = std::make_unique<KXPresetManager> (processor.parameterTree,
                                                     processor.presetPathValue,
                                                     dataFolder,
                                                     [this] (const juce::String& title, const juce::String& message)
                                                     {
                                                         reports.push_back ({ title, message });
                                                     });
    }

    juce::File userFolder() const { return dataFolder.getChildFile ("Presets").getChildFile ("User"); }

    /** Writes raw bytes below the user folder, creating sub-folders as needed. */
    juce::File writeUserFile (const juce::String& relativePath, const juce::String& bytes) const
    {
        // Deleting first matters because appendData adds to an existing file, and create leaves a
        // file even when there are no bytes. Unlike replaceWithText with its defaults, appendData
        // does not turn line ends into CR LF.
        auto file = userFolder().getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        file.create();
        file.appendData (bytes.toRawUTF8(), bytes.getNumBytesAsUTF8());
        return file;
    }

    static juce::String readBytes (const juce::File& file)
    {
        // Nothing is converted, so CR LF stays visible. A missing file reads as an empty string.
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return block.toString();
    }

    // Gives the value in plain units, such as -25.0 for INPUT. The ID must exist, as an unknown
    // one yields a null pointer.
    float parameterValue (const char* id) const { return processor.parameterTree.getRawParameterValue (id)->load(); }

    /** Sets a parameter as the host would and lets the tree catch up. */
    void setParameter (const char* id, float value)
    {
        // Takes plain units and converts them, since the host call expects 0 to 1. Without the
        // flush below, the tree would catch up on a timer and isPresetSaved could still see the
        // old value.
        auto* parameter = processor.parameterTree.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        processor.parameterTree.copyState(); // flushes the parameter values into the tree
    }

    juce::String currentPath() const { return processor.presetPathValue.toString(); }

    // A marker rather than a place on disk: "Clean Pickin" gives "$FACTORY/Clean Pickin.preset".
    static juce::String factoryPath (const juce::String& name) { return "$FACTORY/" + name + ".preset"; }

    // Declared before the manager, as are the processor and the reports, so they exist when it is
    // built and outlive it.
    juce::File dataFolder = makeScratchFolder ("presets");
    PresetTestProcessor processor;
    std::vector<Report> reports;
    std::unique_ptr<KXPresetManager> manager;
};

/** A preset file's text as this system writes it, from a root start tag and its PARAM lines. */
inline juce::String presetText (const juce::StringArray& rootLines, const juce::StringArray& params)
{
    // CR LF ends each line, and an empty line follows the declaration.
    juce::String text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n";

    for (const auto& line : rootLines)
        text << line << "\r\n";

    for (const auto& param : params)
        text << "  " << param << "\r\n";

    return text + "</Parameters>\r\n";
}

/** The Default preset's text: its 15 lines. */
inline juce::String defaultPresetText()
{
    // One declaration, one empty line, two root lines, ten PARAM lines and the end tag make 15.
    // The PARAM lines are in alphabetical order of ID, which puts HPF at child 0 and INPUT at
    // child 1.
    return presetText ({ "<Parameters presetName=\"Default\" companyName=\"Kaleidobox\" pluginName=\"KX Halcyon 480 Levelkeeper\"",
                         "            version=\"1.0.1\">" },
                       { "<PARAM id=\"HPF\" value=\"0.0\"/>",
                         "<PARAM id=\"INPUT\" value=\"-25.0\"/>",
                         "<PARAM id=\"METER\" value=\"0.0\"/>",
                         "<PARAM id=\"MIX\" value=\"100.0\"/>",
                         "<PARAM id=\"MODE\" value=\"0.0\"/>",
                         "<PARAM id=\"OUTPUT\" value=\"-25.0\"/>",
                         "<PARAM id=\"OUTTRIM\" value=\"0.0\"/>",
                         "<PARAM id=\"PAD\" value=\"0.0\"/>",
                         "<PARAM id=\"RELEASE\" value=\"5.0\"/>",
                         "<PARAM id=\"SLOPE\" value=\"2.0\"/>" });
}
} // namespace halcyon::test
