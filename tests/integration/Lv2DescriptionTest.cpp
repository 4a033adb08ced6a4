// The LV2 bundle's description step, run as the build runs it: it constructs the plug-in
// and its editor, yet must neither ask the network nor write into the builder's home; and
// what the built bundle's description tells a host.

#include <gtest/gtest.h>

#include "../update/LocalHttpServer.h"
#include "processor/HalcyonC480Processor.h"

#include <juce_core/juce_core.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

extern char** environ;

namespace
{
// Starts arguments[0] with the folder as its working directory and exactly the environment given,
// waits for it to end and returns its exit code. No search through PATH is made, so the first
// argument must be a path. -1 means that nothing was started. The arguments are taken by value
// because argv wants writable characters.
int runIn (const juce::File& folder, std::vector<std::string> arguments, const std::vector<std::string>& environment)
{
    std::vector<char*> argv, envp;
    for (auto& argument : arguments)
        argv.push_back (argument.data());
    argv.push_back (nullptr);
    // The strings come in as const, and envp needs pointers to writable ones. The copy must stay
    // untouched and alive until the spawn call, since envp points into its buffers.
    std::vector<std::string> variables (environment);
    for (auto& variable : variables)
        envp.push_back (variable.data());
    envp.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // Only the child changes folder; the test program keeps its own working directory.
    posix_spawn_file_actions_addchdir_np (&actions, folder.getFullPathName().toRawUTF8());
    pid_t child = -1;
    const auto started = posix_spawn (&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy (&actions);
    if (started != 0)
        return -1;
    int status = 0;
    waitpid (child, &status, 0);
    // A child killed by a signal has no exit code, so 128 plus the signal is returned, as shells
    // do: SIGSEGV, 11, gives 139.
    return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
}
} // namespace

TEST (Lv2Description, WritesTheBundleFilesWithoutTheNetworkOrTheHome)
{
    const juce::TemporaryFile scratch;
    const auto root = scratch.getFile();
    ASSERT_TRUE (root.createDirectory());
    const auto bundle = root.getChildFile ("bundle.lv2");
    // Works on a copy, because the next step deletes description files that the other test reads
    // from the built bundle.
    ASSERT_TRUE (juce::File (HALCYON_LV2_BUNDLE).copyDirectoryTo (bundle));
    // Deleted first, so that any found after the run were written by it.
    for (const auto* name : { "manifest.ttl", "dsp.ttl", "ui.ttl" })
        ASSERT_TRUE (bundle.getChildFile (name).deleteFile());

    // An empty home nobody may write to, and an update address that counts the requests.
    const auto home = root.getChildFile ("home");
    ASSERT_TRUE (home.createDirectory());
    // Root may write in spite of this mode, so the home's entries are counted at the end as well.
    ASSERT_EQ (chmod (home.getFullPathName().toRawUTF8(), 0555), 0);
    const auto work = root.getChildFile ("build");
    ASSERT_TRUE (work.createDirectory());
    halcyon::test::LocalHttpServer server (halcyon::test::LocalHttpServer::Behaviour::answer, 200, R"({"linux":"9.9.9"})");

    const auto library = bundle.getChildFile ("libKX Halcyon 480 Levelkeeper.so").getFullPathName().toStdString();
    // The child gets these three variables and nothing of the test's own environment, so no
    // setting from the builder's session can change where it writes.
    const auto status = runIn (work, { HALCYON_LV2_HELPER, library }, { "HOME=" + home.getFullPathName().toStdString(), "HALCYON_UPDATE_URL=" + server.url().toStdString(), "PATH=/usr/bin:/bin" });

    EXPECT_EQ (status, 0);
    for (const auto* name : { "manifest.ttl", "dsp.ttl", "ui.ttl" })
        EXPECT_GT (bundle.getChildFile (name).getSize(), 0) << name;
    EXPECT_TRUE (bundle.getChildFile ("dsp.ttl").loadFileAsString().contains ("Halcyon"));

    // Give a request in flight time to arrive before counting.
    juce::Thread::sleep (200);
    EXPECT_EQ (server.connectionCount(), 0);
    EXPECT_EQ (home.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_EQ (work.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << "the private home was left behind";

    chmod (home.getFullPathName().toRawUTF8(), 0755);
}

namespace
{
/** The text of one subject's block in a description: from its line to the " ." that ends it. */
juce::String blockOf (const juce::String& ttl, const juce::String& subject)
{
    // The subject must fill a line of its own, so a longer name that starts the same or a mention
    // inside another block doesn't match.
    const auto start = ttl.indexOf ("\n" + subject + "\n");
    // A missing subject or a missing end both give an empty text, which the callers assert against
    // before looking inside.
    return start < 0 ? juce::String() : ttl.substring (start, ttl.indexOf (start, " .\n"));
}
} // namespace

TEST (Lv2Description, TheBuiltBundleNamesItsPresetsClassUnitsMakerAndAStableVersion)
{
    const juce::File bundle (HALCYON_LV2_BUNDLE);
    const auto manifest = bundle.getChildFile ("manifest.ttl").loadFileAsString();
    const auto dsp = bundle.getChildFile ("dsp.ttl").loadFileAsString();
    HalcyonC480Processor processor;

    // Every factory preset, by name, in the preset menu's order; no nameless one.
    juce::StringArray labels;
    // Each round cuts the text just past the next marker, so the loop ends when none is left.
    for (auto rest = manifest; rest.contains ("a pset:Preset"); rest = rest.fromFirstOccurrenceOf ("a pset:Preset", false, false))
    {
        const auto preset = rest.fromFirstOccurrenceOf ("a pset:Preset", false, false);
        // A preset without a label would pick up the following one's, which the comparison by
        // index below shows as a wrong name.
        labels.add (preset.fromFirstOccurrenceOf ("rdfs:label \"", false, false).upToFirstOccurrenceOf ("\"", false, false));
    }
    ASSERT_EQ (labels.size(), processor.getNumPrograms());
    ASSERT_EQ (labels.size(), 34);
    for (int i = 0; i < labels.size(); ++i)
        EXPECT_EQ (labels[i], processor.getProgramName (i)) << i;

    const auto plugin = blockOf (dsp, "<" HALCYON_LV2_URI ">");
    ASSERT_TRUE (plugin.isNotEmpty());
    EXPECT_TRUE (plugin.contains ("a lv2:Plugin , lv2:CompressorPlugin ;"));
    EXPECT_TRUE (plugin.contains ("foaf:homepage <https://kaleidobox.audio> ;"));
    EXPECT_TRUE (plugin.contains ("foaf:mbox <mailto:support@kaleidobox.audio> ;"));
    // Without a version the text is empty and reads as 0, which fails the next check.
    const auto minor = plugin.fromFirstOccurrenceOf ("lv2:minorVersion ", false, false).getIntValue();
    EXPECT_GT (minor, 0);
    EXPECT_EQ (minor % 2, 0) << "an odd or zero minor version is a development release to hosts";

    // Each parameter's unit is the one the plug-in labels it with.
    const std::pair<juce::String, juce::String> unitOfLabel[] = { { "dB", "units:db" }, { "%", "units:pc" }, { "", "" } };
    for (auto* parameter : processor.getParameters())
    {
        const auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        ASSERT_NE (ranged, nullptr);
        const auto block = blockOf (dsp, "plug:" + ranged->getParameterID());
        ASSERT_TRUE (block.isNotEmpty()) << ranged->getParameterID();
        const auto label = parameter->getLabel();
        const auto* known = std::find_if (std::begin (unitOfLabel), std::end (unitOfLabel), [&] (const auto& pair)
                                          { return pair.first == label; });
        // Stops before known is dereferenced when the table lacks the label.
        ASSERT_NE (known, std::end (unitOfLabel)) << "no LV2 unit for the label " << label;
        if (known->second.isEmpty())
            EXPECT_FALSE (block.contains ("units:unit")) << ranged->getParameterID();
        else
            EXPECT_TRUE (block.contains ("units:unit " + known->second + " ;")) << ranged->getParameterID();
    }
}
