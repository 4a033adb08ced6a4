// Every door through which a file from outside reaches an instance (the user preset
// folder, the favourites file, the settings file, a host state and the preset path it
// names) against what a hostile or broken system puts there: a link to /dev/zero, a FIFO,
// a folder, a file far too large, a hundred thousand attributes, deep nesting, an
// unfinished reference. None may hang, crash or swell an instance; each is simply not a
// preset (or not a settings file), and the instance goes on working.

#include "CapturedStderr.h"
#include "TestSupport.h"
#include "common/KXPlatform.h"
#include "processor/HalcyonC480Processor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

using namespace halcyon::test;

namespace
{
// The kinds fall into two groups. The first three are file system objects that make creates
// itself, and the other four are regular files whose bytes come from hostileText. The tests put
// each kind at a path the processor reads, time the call that meets it with secondsFor, and then
// check that the instance still works.
enum class Hostile
{
    linkToDevZero,
    fifo,
    folder,
    overTheCap,
    manyAttributes,
    deepNesting,
    unfinishedReference
};

// Kept by hand beside the enum: a kind missing here is skipped by every loop over allKinds without
// any failure.
const Hostile allKinds[] = { Hostile::linkToDevZero, Hostile::fifo, Hostile::folder, Hostile::overTheCap, Hostile::manyAttributes, Hostile::deepNesting, Hostile::unfinishedReference };

// The text labels failures and also names files: the preset folder test swaps each space, slash
// and comma for an underscore, so "100,000 attributes" becomes "100_000_attributes.preset".
// Rewording a kind that gets listed means changing the expected list there as well.
const char* nameOf (Hostile kind)
{
    switch (kind)
    {
        case Hostile::linkToDevZero:
            return "a link to /dev/zero";
        case Hostile::fifo:
            return "a FIFO";
        case Hostile::folder:
            return "a folder";
        case Hostile::overTheCap:
            return "a 2 MiB file";
        case Hostile::manyAttributes:
            return "100,000 attributes";
        case Hostile::deepNesting:
            return "deep nesting";
        case Hostile::unfinishedReference:
            return "an unfinished reference";
    }
    return "";
}

/** The XML text of the kinds that are text. */
std::string hostileText (Hostile kind)
{
    switch (kind)
    {
        case Hostile::overTheCap:
            // 2 << 20 is 2,097,152 spaces. The XML around them is well formed, so a parse error
            // cannot be what turns this file away.
            return "<Parameters presetName=\"x\">" + std::string (2 << 20, ' ') + "</Parameters>";
        case Hostile::manyAttributes:
        {
            std::string text = "<Parameters";
            // The names run from a0 to a99999, so none repeats. The whole text comes to 988,903
            // bytes, less than half of the file above, and the folder listing does include it.
            for (int i = 0; i < 100000; ++i)
                text += " a" + std::to_string (i) + "=\"\"";
            return text + "/>";
        }
        case Hostile::deepNesting:
        {
            std::string text = "<Parameters>";
            // No element is ever closed, so a parser that calls itself for each child would go
            // 100,000 calls deep before it reached the end of the text.
            for (int i = 0; i < 100000; ++i)
                text += "<a>";
            return text;
        }
        case Hostile::unfinishedReference:
            // The text stops inside the character reference: no digits, no semicolon and no
            // closing tag follow.
            return "<Parameters presetName=\"x\">&#x";
        case Hostile::linkToDevZero:
        case Hostile::fifo:
        case Hostile::folder:
            break;
    }
    return {};
}

// An ASSERT that fails in here returns from make only. The failure is recorded, but the calling
// test carries on with whatever is at the path.
void make (Hostile kind, const juce::File& at)
{
    // Several tests reuse one path for all kinds, and mkfifo fails if anything is already there.
    // Links are not followed by default, so removing the link to /dev/zero leaves its target
    // alone.
    at.deleteRecursively();
    switch (kind)
    {
        case Hostile::linkToDevZero:
            ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (at, true));
            break;
        case Hostile::fifo:
            ASSERT_EQ (mkfifo (at.getFullPathName().toRawUTF8(), 0644), 0);
            break;
        case Hostile::folder:
            ASSERT_TRUE (at.createDirectory());
            break;
        default:
        {
            const auto text = hostileText (kind);
            ASSERT_TRUE (at.replaceWithData (text.data(), text.size()));
        }
    }
}

/** Seconds that `work` takes. */
template <typename Work>
double secondsFor (Work&& work)
{
    // The clock is read again only after `work` returns. The bound therefore catches slow calls,
    // while a call that never returns shows as a test run that does not end.
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

/** Far below what any of these took before (seconds to for ever), with room for a loaded machine. */
constexpr double timeBound = 5.0;

/** One block through the instance: it still works. */
void processesAudio (HalcyonC480Processor& processor)
{
    processor.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    block.setSample (0, 0, 0.5f);
    juce::MidiBuffer midi;
    processor.processBlock (block, midi);
    // Only the sample that carried the impulse is looked at, and only for NaN or infinity. The
    // level and sound of the output are not judged here.
    EXPECT_TRUE (std::isfinite (block.getSample (0, 0)));
}

// Each test starts and ends without a data folder, so nothing left by an earlier or aborted run
// counts. The folder is deleted whole, and its place follows XDG_CONFIG_HOME, so that variable
// must point at a throwaway home before these tests run.
class HostileFilesTest : public testing::Test
{
protected:
    void SetUp() override { data().deleteRecursively(); }
    void TearDown() override { data().deleteRecursively(); }

    static juce::File data() { return HalcyonC480Processor::location(); }
    static juce::File userFolder() { return data().getChildFile ("Presets").getChildFile ("User"); }

    /** A new instance, built in less than the bound, that reports failures into `reports`. */
    std::unique_ptr<HalcyonC480Processor> makeInstance (const char* what)
    {
        std::unique_ptr<HalcyonC480Processor> made;
        EXPECT_LT (secondsFor ([&made]
                               { made = std::make_unique<HalcyonC480Processor>(); }),
                   timeBound)
            << what;
        // Set after construction, so `reports` holds only later failures. The lambda keeps a
        // pointer to the fixture, so an instance must not outlive its test.
        made->getPresetManager().setFailureReporter ([this] (const juce::String& title, const juce::String&)
                                                     { reports.add (title); });
        return made;
    }

    // Shared by all instances of a test, in the order of the failures; only the titles are kept.
    juce::StringArray reports;
};

TEST_F (HostileFilesTest, ThePresetFolderListsItsPresetsAndNothingElse)
{
    userFolder().createDirectory();
    for (auto kind : allKinds)
        make (kind, userFolder().getChildFile (juce::String (nameOf (kind)).replaceCharacters (" /,", "___") + ".preset"));
    const auto good = userFolder().getChildFile ("Good.preset");
    {
        // The hostile files are already in place, so this instance has to start and save among
        // them. It is gone before the second one is built.
        auto first = makeInstance ("writing the good preset");
        first->getPresetManager().savePresetAs (good);
    }

    // Listed: the regular files of a preset's size (what they hold shows when they load).
    auto processor = makeInstance ("listing the folder");
    auto& presets = processor->getPresetManager();
    juce::StringArray listed;
    for (const auto& file : presets.getAvailablePresets())
        listed.add (file.getFileNameWithoutExtension());
    // The comparison includes the order: digits, then capitals, then small letters. The link, the
    // FIFO, the folder and the 2 MiB file must be absent.
    EXPECT_EQ (listed, juce::StringArray ("100_000_attributes", "Good", "an_unfinished_reference", "deep_nesting"));

    for (auto kind : allKinds)
    {
        // Emptied before each load, so the comparison below demands exactly one report per file.
        // Kinds that are not listed are loaded by path all the same.
        reports.clear();
        const auto file = userFolder().getChildFile (juce::String (nameOf (kind)).replaceCharacters (" /,", "___") + ".preset");
        EXPECT_LT (secondsFor ([&]
                               { presets.loadPreset (file); }),
                   timeBound)
            << nameOf (kind);
        EXPECT_EQ (reports, juce::StringArray ("Unable to load preset")) << nameOf (kind);
    }
    presets.loadPreset (good);
    EXPECT_EQ (presets.getCurrentPresetName(), "Good");
    processesAudio (*processor);
}

TEST_F (HostileFilesTest, FoldersReachedThroughManyLinksAreListedOnce)
{
    // Eight links on each of six levels to the next level: 8^6 ways to the one preset.
    auto level = userFolder();
    ASSERT_TRUE (level.createDirectory());
    for (int depth = 0; depth < 6; ++depth)
    {
        // The levels lie outside the user folder, so a scan of that folder can reach them only
        // through the links. 8^6 makes 262,144 routes.
        const auto next = data().getChildFile ("levels").getChildFile ("level" + juce::String (depth + 1));
        ASSERT_TRUE (next.createDirectory());
        for (int link = 0; link < 8; ++link)
            ASSERT_TRUE (next.createSymbolicLink (level.getChildFile ("to" + juce::String (link)), true));
        // After the last round this is level6, which holds no links and receives the preset.
        level = next;
    }
    {
        auto writer = makeInstance ("writing the preset");
        writer->getPresetManager().savePresetAs (level.getChildFile ("Deep.preset"));
    }

    auto processor = makeInstance ("listing the linked folders");
    const auto listed = processor->getPresetManager().getAvailablePresets();
    ASSERT_EQ (listed.size(), 1);
    EXPECT_EQ (listed[0].getFileName(), "Deep.preset");
}

TEST_F (HostileFilesTest, AHostileFavouritesFileMeansNoFavourites)
{
    data().createDirectory();
    for (auto kind : allKinds)
    {
        // Put in place before the instance is built, so that construction already meets it.
        make (kind, data().getChildFile ("FavouritePresets.kx"));
        auto processor = makeInstance (nameOf (kind));
        EXPECT_TRUE (processor->getPresetManager().getFavouritePresets().isEmpty()) << nameOf (kind);
        processesAudio (*processor);
    }
}

TEST_F (HostileFilesTest, AHostileSettingsFileIsSetAsideAndAFreshOneStarts)
{
    data().createDirectory();
    const auto settingsFile = data().getChildFile ("KX Halcyon 480 Levelkeeper.settings");
    for (auto kind : allKinds)
    {
        make (kind, settingsFile);
        auto processor = makeInstance (nameOf (kind));
        juce::PropertiesFile* settings = nullptr;
        EXPECT_LT (secondsFor ([&]
                               { settings = processor->getProperties()->getCommonSettings (true); }),
                   timeBound)
            << nameOf (kind);
        ASSERT_NE (settings, nullptr);
        // The change is what makes the check below count: saveIfNeeded also returns true when
        // there is nothing to write.
        settings->setValue ("sizeRatio", 0.5);
        EXPECT_TRUE (settings->saveIfNeeded()) << nameOf (kind);
        processor.reset();

        // What was saved is what the next instance reads.
        auto next = makeInstance (nameOf (kind));
        EXPECT_DOUBLE_EQ (next->getProperties()->getCommonSettings (true)->getDoubleValue ("sizeRatio"), 0.5) << nameOf (kind);
        next.reset();
        settingsFile.deleteFile();
        // What was set aside may itself be a folder, hence the recursive delete. Both names are
        // cleared so that the next kind starts fresh.
        juce::File (settingsFile.getFullPathName() + ".unreadable").deleteRecursively();
    }
}

TEST (HostileDataFolder, AnInstanceWhoseDataFolderCannotBeMadeRunsOnWithTheFactoryPresets)
{
    const auto scratch = makeScratchFolder ("unwritable");
    const auto aFile = scratch.getChildFile ("a file");
    ASSERT_TRUE (aFile.replaceWithText ("not a folder"));
    const auto readOnly = scratch.getChildFile ("read-only");
    ASSERT_TRUE (readOnly.createDirectory());
    ASSERT_EQ (::chmod (readOnly.getFullPathName().toRawUTF8(), 0555), 0);

    struct Case
    {
        const char* what;
        juce::File configHome;
    };
    std::vector<Case> cases { { "below a regular file", aFile.getChildFile ("config") },
                              { "inside /proc", juce::File ("/proc/self/no-such-folder") } };
    if (::geteuid() != 0) // root writes into a read-only folder all the same
        cases.push_back ({ "below a read-only folder", readOnly.getChildFile ("config") });

    // From here to the end only EXPECT is used, because a failing ASSERT would return before the
    // variable, the message box hook and the folder mode are put back.
    const auto previous = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    int boxes = 0;
    // The hook refers to a local counter, so it has to be replaced before this test returns.
    KXPlatform::showMessageBox = [&boxes] (const juce::String&, const juce::String&)
    { ++boxes; };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ::setenv ("XDG_CONFIG_HOME", c.configHome.getFullPathName().toRawUTF8(), 1);
        CapturedStderr stderrLines;
        {
            // The inner scope ends the processor before the checks below, so lines written during
            // its destruction are checked too.
            HalcyonC480Processor processor;
            auto& presets = processor.getPresetManager();
            EXPECT_TRUE (presets.getFolderProblem().contains (HalcyonC480Processor::location().getFullPathName())) << presets.getFolderProblem();

            presets.loadFactoryPreset (3);
            EXPECT_EQ (presets.getCurrentPresetName(), "Clean Pickin");
            presets.loadNextPreset();
            EXPECT_TRUE (presets.isFactory());
            presets.addFavourite(); // cannot be stored: reported, not a box
            EXPECT_FALSE (presets.isFavouritePreset());
            processesAudio (processor);
        }
        // Runs the message loop briefly, so that a box queued for later would still be counted.
        pumpMessages (50);
        EXPECT_EQ (boxes, 0) << "nothing modal without an editor";
        for (const auto& line : stderrLines.lines())
            EXPECT_TRUE (line.startsWith ("KX Halcyon 480 Levelkeeper: Unable to ")) << line;
    }

    ::setenv ("XDG_CONFIG_HOME", previous.toRawUTF8(), 1);
    KXPlatform::restoreDefaults();
    ::chmod (readOnly.getFullPathName().toRawUTF8(), 0755);
}

TEST_F (HostileFilesTest, AHostStateNamingAHostilePresetPathOrHoldingHostileXmlChangesNothing)
{
    auto processor = makeInstance ("the instance");
    auto& presets = processor->getPresetManager();
    // Takes a real state, skips its 8-byte header (marker and length), changes one attribute and
    // packs it again. Everything but the path is what the processor itself wrote.
    const auto stateWith = [&processor] (const juce::String& presetPath)
    {
        juce::MemoryBlock state;
        processor->getStateInformation (state);
        auto xml = juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (state.getData()) + 8));
        xml->setAttribute ("presetPath", presetPath);
        juce::MemoryBlock changed;
        juce::AudioProcessor::copyXmlToBinary (*xml, changed);
        return changed;
    };

    data().createDirectory();
    for (auto kind : allKinds)
    {
        const auto path = data().getChildFile ("state target");
        make (kind, path);
        const auto state = stateWith (path.getFullPathName());
        EXPECT_LT (secondsFor ([&]
                               {
                       processor->setStateInformation (state.getData(), (int) state.getSize());
                       // Asked inside the timed part, so that looking at the named path counts
                       // towards the bound too.
                       presets.isPresetSaved(); }),
                   timeBound)
            << nameOf (kind);
        EXPECT_FALSE (presets.isPresetSaved()) << nameOf (kind);
    }
    for (auto path : { "/dev/zero", "/dev/stdin", "/proc/self/mem" })
    {
        const auto state = stateWith (path);
        processor->setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_FALSE (presets.isPresetSaved()) << path;
    }

    // The state's own XML, hostile: refused whole, and the parameters stay as they are.
    const auto before = processor->getParameterTree().getRawParameterValue ("SLOPE")->load();
    for (auto kind : { Hostile::manyAttributes, Hostile::deepNesting, Hostile::unfinishedReference })
    {
        const auto text = hostileText (kind);
        juce::MemoryBlock state;
        // The same header that stateWith skips, built by hand so that the text gets as far as the
        // XML parser. For the unfinished reference the length is 30 and the state 38 bytes. The
        // length is copied as it lies in memory, which suits a little-endian machine.
        state.append ("VC2!", 4);
        const auto length = (juce::uint32) text.size();
        state.append (&length, 4);
        state.append (text.data(), text.size());
        EXPECT_LT (secondsFor ([&]
                               { processor->setStateInformation (state.getData(), (int) state.getSize()); }),
                   timeBound)
            << nameOf (kind);
    }
    EXPECT_EQ (processor->getParameterTree().getRawParameterValue ("SLOPE")->load(), before);
    processesAudio (*processor);
}
} // namespace
