// halcyon-snapshot as a user runs it: it draws, and it never touches the user's
// own settings, whatever it is asked to show.

#include "RenderToolSupport.h"
#include "TestSupport.h"
#include "processor/HalcyonC480Processor.h"
#include "common/SettingsStore.h"

#include <gtest/gtest.h>

namespace
{
using namespace halcyon::test;

RunResult runSnapshot (const juce::StringArray& arguments)
{
    // The first argument is the picture to write and the options follow it, so callers put the
    // path in front.
    return runProgram (HALCYON_SNAPSHOT_TOOL, arguments);
}

class SnapshotToolTest : public testing::Test
{
protected:
    juce::File folder = makeScratchFolder ("snapshot");
};

TEST_F (SnapshotToolTest, NeverReadsOrWritesTheUsersSettings)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    // The settings of this test's (private) user, as a DAW's editor left them.
    const auto dataFolder = HalcyonC480Processor::location();
    // The path comes from the plug-in's own settings options, so the file planted here is the one
    // those options point to.
    const auto settings = halcyon::makeSettingsOptions (dataFolder).getDefaultFile();
    ASSERT_TRUE (settings.getParentDirectory().createDirectory());
    const juce::String stored ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n  <VALUE name=\"sizeRatio\" val=\"0.3\"/>\n</PROPERTIES>\n");
    // Written without a byte order mark and with plain newlines, so the text read back later can
    // be compared with this string as it is.
    ASSERT_TRUE (settings.replaceWithText (stored, false, false, "\n"));
    const auto modified = settings.getLastModificationTime();
    // Counts folders too, so a new file or folder beside the existing entries shows up even when
    // the settings file itself is untouched.
    const auto filesBefore = dataFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories);

    // The update panel is opened together with --announce because the tool refuses --open update
    // alone, as the next test shows.
    const juce::StringArray runs[] = {
        { "--width", "1500" },
        { "--announce", "9.9.9" },
        { "--open", "update", "--announce", "1.1.0" },
        { "--open", "presets", "--mode", "vintage" },
    };
    for (const auto& options : runs)
    {
        SCOPED_TRACE (options.joinIntoString (" "));
        auto arguments = options;
        const auto picture = folder.getChildFile ("out.png");
        // The options are copied first because the table is const; the picture path then goes in
        // front of them.
        arguments.insert (0, picture.getFullPathName());
        const auto run = runSnapshot (arguments);
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (juce::ImageFileFormat::loadFrom (picture).isValid());

        EXPECT_EQ (settings.loadFileAsString(), stored);
        // Text and time are both needed: writing the same content again would leave the text equal
        // but move the time.
        EXPECT_EQ (settings.getLastModificationTime(), modified);
        EXPECT_EQ (dataFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), filesBefore);
    }

    // Asked to, it starts from a settings file of the user's choice and writes it back.
    const auto chosen = folder.getChildFile ("chosen.settings");
    // This starts from the same 0.3 as the user's file, so the 0.5 expected below can only have
    // been written by this run at width 1500. It also shows what a leak in the runs above would
    // have left in the user's settings.
    ASSERT_TRUE (chosen.replaceWithText (stored, false, false, "\n"));
    const auto run = runSnapshot ({ folder.getChildFile ("chosen.png").getFullPathName(), "--width", "1500", "--settings", chosen.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (chosen.loadFileAsString().contains ("name=\"sizeRatio\" val=\"0.5\"")) << chosen.loadFileAsString();
    // Even when a settings file is named, the user's own one must stay as it was.
    EXPECT_EQ (settings.loadFileAsString(), stored);
}

TEST_F (SnapshotToolTest, RefusesWhatTheWindowCannotShowWithExitCodeTwo)
{
    struct Case
    {
        juce::StringArray arguments;
        const char* message;
    };
    // There is no display check in this test, so the refusals have to come before a window is
    // needed. 600 lies below the smallest width of 750. For --tone, a parser that stopped at the x
    // of 0x10 would get 0, which is inside -120 to 0, so the whole text has to be checked.
    const Case cases[] = {
        { { "out.png", "--width", "600" }, "--width must be a whole number from 750 to 2000" },
        { { "out.png", "--open", "update" }, "--open update needs --announce VERSION" },
        { { "out.png", "--set", "SLOPE=nan" }, "is not a plain decimal number (0 to 10)" },
        { { "out.png", "--tone", "0x10" }, "--tone must be a peak level in dBFS from -120 to 0" },
        { { "out.png", "--settings", "" }, "--settings needs a settings file" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        const auto run = runSnapshot (c.arguments);
        // The code must be exactly 2; any other non-zero code, such as one from a crash, does not
        // count as a refusal.
        EXPECT_EQ (run.exitCode, 2) << run.output;
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;
    }
}
} // namespace
