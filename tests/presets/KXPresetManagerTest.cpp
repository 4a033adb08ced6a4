/*
 * Runs the preset manager against real files in a scratch data folder: saving, loading, listing,
 * stepping and start-up clean-up, then the preset writer on its own with two threads. The test
 * processor shares its path value and parameter tree with the manager, so a test can change either
 * directly, as a restored session would, and check the files' bytes, the menu as text and the
 * collected reports. User presets are numbered on from the 34 factory ones, so the first has ID
 * 35. Asking for the menu scans the user folder and may rewrite a renamed preset.
 */
#include "CapturedStderr.h"
#include "PresetTestSupport.h"
#include "common/TextChecks.h"
#include "presets/KXPresetFile.h"

#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace halcyon::test
{
namespace
{
    /** The menu as text: "name=ID" items and "name[...]" sub-menus, separated by "|". */
    juce::String describeMenu (const juce::PopupMenu& menu)
    {
        // Works down through sub-menus by calling itself, so a folder Mid holding Deep and Inner
        // becomes Mid[Deep[Deeper=36]|Inner=37]. The iterator itself stays on one level, and next
        // must be called before the first item can be read.
        juce::StringArray parts;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            EXPECT_EQ (item.isEnabled, item.subMenu == nullptr || item.subMenu->getNumItems() > 0) << item.text; // JUCE greys out empty sub-menus
            EXPECT_FALSE (item.isTicked);

            if (item.subMenu != nullptr)
                parts.add (item.text + "[" + describeMenu (*item.subMenu) + "]");
            else
                parts.add (item.text + "=" + juce::String (item.itemID));
        }

        return parts.joinIntoString ("|");
    }

    juce::StringArray namesOf (const juce::Array<juce::File>& files)
    {
        juce::StringArray names;

        for (const auto& file : files)
            names.add (file.getFileNameWithoutExtension());

        return names;
    }

    /** A layout-1 preset file with the given name and INPUT value: Default's text otherwise. */
    juce::String simplePreset (const juce::String& name, const juce::String& input = "-25.0")
    {
        // Works by exact text: a name or an input written otherwise in Default's text would go
        // unreplaced, without any error. The input must be given as the file spells it, such as
        // -12.0.
        return defaultPresetText()
            .replace ("presetName=\"Default\"", "presetName=\"" + name + "\"")
            .replace ("\"INPUT\" value=\"-25.0\"", "\"INPUT\" value=\"" + input + "\"");
    }

    // The order counts: MIX is at index 4, which a test below replaces by number. There is no
    // OUTTRIM here, so loading has to supply it.
    const juce::StringArray olderParams { "<PARAM id=\"BYPASS\" value=\"0.0\"/>",
                                          "<PARAM id=\"HPF\" value=\"0.0\"/>",
                                          "<PARAM id=\"INPUT\" value=\"-29.0\"/>",
                                          "<PARAM id=\"METER\" value=\"0.0\"/>",
                                          "<PARAM id=\"MIX\" value=\"83.0\"/>",
                                          "<PARAM id=\"OUTPUT\" value=\"-34.0\"/>",
                                          "<PARAM id=\"PAD\" value=\"1.0\"/>",
                                          "<PARAM id=\"RELEASE\" value=\"6.0\"/>",
                                          "<PARAM id=\"SLOPE\" value=\"6.5\"/>",
                                          "<PARAM id=\"MODE\" value=\"1.0\"/>" };
    const juce::StringArray olderRoot { "<Parameters presetName=\"Older\" companyName=\"Kaleidobox\" pluginName=\"KX Halcyon 480 Levelkeeper\"", "            version=\"0.0.3\">" };
} // namespace

using KXPresetManagerTest = PresetManagerFixture;

// Building the manager creates the user folder but sets no current preset, and the menu holds no
// factory entries, only what the user folder has.
TEST_F (KXPresetManagerTest, FreshInstanceHasNoPreset)
{
    EXPECT_EQ (currentPath(), "");
    EXPECT_EQ (manager->getCurrentPresetName(), "");
    EXPECT_FALSE (manager->isFactory());
    EXPECT_FALSE (manager->isPresetSaved());
    EXPECT_EQ (manager->getPresetPopup().getNumItems(), 0);
    EXPECT_TRUE (manager->getAvailablePresets().isEmpty());
    EXPECT_TRUE (userFolder().isDirectory());
    EXPECT_TRUE (reports.empty());
}

// The tree's version is set first because it is written as an attribute and has to match
// Default's. Both ways to reach Default's values must then give the same bytes.
TEST_F (KXPresetManagerTest, SaveWritesTheDefaultPresetByteForByte)
{
    // From the tree the processor builds, and from the loaded factory Default.
    processor.parameterTree.state.setProperty ("version", "1.0.1", nullptr);
    const auto fromFreshTree = userFolder().getChildFile ("Default.preset");
    manager->savePresetAs (fromFreshTree);
    EXPECT_EQ (readBytes (fromFreshTree), defaultPresetText());

    manager->loadFactoryPreset (0);
    const auto fromFactory = userFolder().getChildFile ("Factory").getChildFile ("Default.preset");
    // Saving doesn't create missing folders, so this one has to exist beforehand.
    fromFactory.getParentDirectory().createDirectory();
    manager->savePresetAs (fromFactory);
    EXPECT_EQ (readBytes (fromFactory), defaultPresetText());

    EXPECT_EQ (currentPath(), fromFactory.getFullPathName());
    EXPECT_EQ (manager->getCurrentPresetName(), "Default");
    EXPECT_TRUE (manager->isPresetSaved());
    // The folder's item gets the number after the root's, as numbering runs through the sub-menus
    // in the order shown.
    EXPECT_EQ (describeMenu (manager->getPresetPopup()), "Default=35|Factory[Default=36]");

    // Nothing but the two presets was left behind by the writes.
    EXPECT_EQ (userFolder().findChildFiles (juce::File::findFiles, true, "*").size(), 2);
    EXPECT_TRUE (reports.empty());
}

TEST_F (KXPresetManagerTest, SaveAsOntoAnExistingFileWritesNothing)
{
    const auto taken = writeUserFile ("Taken.preset", "hand-made\n");
    const auto folder = userFolder().getChildFile ("Folder.preset");
    folder.createDirectory();
    manager->loadFactoryPreset (3);

    for (const auto& target : { taken, folder })
        manager->savePresetAs (target);

    EXPECT_EQ (readBytes (taken), "hand-made\n");
    EXPECT_TRUE (folder.isDirectory());
    // The refused save leaves Clean Pickin, factory index 3, current and raises no report.
    EXPECT_EQ (currentPath(), factoryPath ("Clean Pickin"));
    EXPECT_EQ (manager->getCurrentPresetName(), "Clean Pickin");
    EXPECT_TRUE (reports.empty());
}

TEST_F (KXPresetManagerTest, SavePresetWritesOnlyTheCurrentUserFile)
{
    // Neither an empty nor a factory path nor a folder is ever written to.
    manager->savePreset();
    manager->loadFactoryPreset (2);
    manager->savePreset();
    EXPECT_TRUE (userFolder().findChildFiles (juce::File::findFilesAndDirectories, true).isEmpty());

    // A folder whose name ends like a preset's: the check has to look at what the path is, not
    // only at its ending.
    const auto emptyFolder = userFolder().getChildFile ("Looks like a preset.preset");
    emptyFolder.createDirectory();
    processor.presetPathValue = emptyFolder.getFullPathName();
    manager->savePreset();
    EXPECT_TRUE (emptyFolder.isDirectory());

    const auto other = writeUserFile ("Other.preset", simplePreset ("Other"));
    const auto mine = userFolder().getChildFile ("Mine.preset");
    // Saving under a new name makes Mine current, so the plain save below has to go there and
    // leave Other alone.
    manager->savePresetAs (mine);
    setParameter (ParamIDs::input, -10.0f);
    EXPECT_FALSE (manager->isPresetSaved());

    manager->savePreset();
    EXPECT_TRUE (readBytes (mine).contains ("<PARAM id=\"INPUT\" value=\"-10.0\"/>"));
    EXPECT_EQ (readBytes (other), simplePreset ("Other"));
    EXPECT_EQ (currentPath(), mine.getFullPathName());
    EXPECT_EQ (manager->getCurrentPresetName(), "Mine");
    EXPECT_TRUE (manager->isPresetSaved());
    EXPECT_TRUE (reports.empty());
}

TEST_F (KXPresetManagerTest, SaveWritesOverOnlyAPresetOfOursInTheUserTree)
{
    // A host state may name any path; only the last of these is one of our presets.
    const auto outside = dataFolder.getChildFile ("Outside.preset");
    outside.replaceWithText (simplePreset ("Outside"));
    const auto notes = dataFolder.getChildFile ("notes.txt");
    notes.replaceWithData ("my notes\n", 9);
    const auto textInTree = writeUserFile ("Text.preset", "not a preset\n");
    const auto otherRoot = writeUserFile ("Other root.preset", "<PROPERTIES presetName=\"x\"/>");
    const auto fifo = userFolder().getChildFile ("Fifo.preset");
    // Opening a FIFO to read waits until a writer opens it, so the kind of file has to be checked
    // before its content, or this test would hang.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0666), 0);
    const auto linkOut = userFolder().getChildFile ("Link out.preset");
    // The link lies in the user tree but its target does not, so the place of the name alone must
    // not decide.
    ASSERT_TRUE (notes.createSymbolicLink (linkOut, true));
    const auto mine = writeUserFile ("Sub/Mine.preset", simplePreset ("Mine"));

    struct Case
    {
        juce::String path;
        bool savable;
    };
    // The path with two steps up begins with the user folder's own text and yet ends at notes.txt
    // in the data folder, so comparing the start of the path is not enough.
    const Case cases[] = { { "", false },
                           { factoryPath ("Default"), false },
                           { outside.getFullPathName(), false },
                           { notes.getFullPathName(), false },
                           { "/dev/null", false },
                           { textInTree.getFullPathName(), false },
                           { otherRoot.getFullPathName(), false },
                           { fifo.getFullPathName(), false },
                           { linkOut.getFullPathName(), false },
                           { userFolder().getFullPathName() + "/../../notes.txt", false },
                           { userFolder().getFullPathName(), false },
                           { mine.getFullPathName(), true } };

    // None of the files holds -7.0, so wherever a save got through, the text would differ.
    setParameter (ParamIDs::input, -7.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        processor.presetPathValue = c.path;
        // The question and the act must agree: where saving is refused here, the save after it
        // does nothing, and no report is raised.
        EXPECT_EQ (manager->canSavePreset(), c.savable);
        manager->savePreset();
    }

    EXPECT_EQ (readBytes (outside), simplePreset ("Outside"));
    EXPECT_EQ (readBytes (notes), "my notes\n");
    EXPECT_EQ (readBytes (textInTree), "not a preset\n");
    EXPECT_EQ (readBytes (otherRoot), "<PROPERTIES presetName=\"x\"/>");
    struct stat status = {};
    // Replacing the path by a renamed temporary file would turn the device into an ordinary file,
    // which the mode would show.
    EXPECT_TRUE (::stat ("/dev/null", &status) == 0 && S_ISCHR (status.st_mode));
    EXPECT_TRUE (linkOut.isSymbolicLink());
    EXPECT_TRUE (readBytes (mine).contains ("<PARAM id=\"INPUT\" value=\"-7.0\"/>"));
    EXPECT_TRUE (reports.empty());
    ::unlink (fifo.getFullPathName().toRawUTF8());
}

TEST_F (KXPresetManagerTest, StaleTemporaryFilesOfOurWritesGoAtStartUp)
{
    // A data folder no manager of this process has seen yet.
    const auto data = makeScratchFolder ("stale");
    const auto user = data.getChildFile ("Presets").getChildFile ("User");
    const auto sub = user.getChildFile ("Sub");
    ASSERT_TRUE (sub.createDirectory());
    const auto anHourAgo = juce::Time::getCurrentTime() - juce::RelativeTime::minutes (61);
    // The time is set after the text, since writing sets it to now.
    const auto make = [&] (const juce::File& file, bool old)
    {
        file.replaceWithText ("left by a killed write");
        if (old)
            file.setLastModificationTime (anHourAgo);
        return file;
    };

    // What goes has a leading dot, the target's name, sixteen hex digits and .tmp, and is old. One
    // lies in each of the data folder, the user folder and a sub-folder.
    const juce::File stale[] = { make (data.getChildFile (".FavouritePresets.kx.0123456789abcdef.tmp"), true),
                                 make (user.getChildFile (".Mine.preset.fedcba9876543210.tmp"), true),
                                 make (sub.getChildFile (".Deep.preset.00000000ffffffff.tmp"), true) };
    // Each of these misses one condition: the first is new, the second has no digits, the third
    // ends otherwise and the last lacks the leading dot.
    const juce::File kept[] = { make (data.getChildFile (".KX Halcyon 480 Levelkeeper.settings.0123456789abcdef.tmp"), false), // being written now
                                make (user.getChildFile (".notes.tmp"), true),
                                make (user.getChildFile (".Mine.preset.0123456789abcdef.partial"), true),
                                make (sub.getChildFile ("Mine.preset.0123456789abcdef.tmp"), true) };

    // The constructor alone does the clean-up; the manager is not used further.
    const KXPresetManager first (processor.parameterTree, processor.presetPathValue, data, {});

    for (const auto& file : stale)
        EXPECT_FALSE (file.exists()) << file.getFullPathName();
    for (const auto& file : kept)
        EXPECT_TRUE (file.existsAsFile()) << file.getFullPathName();
}

TEST_F (KXPresetManagerTest, FailedSaveIsReportedAndStillBecomesCurrent)
{
    const auto target = userFolder().getChildFile ("No such folder").getChildFile ("Lost.preset");
    manager->savePresetAs (target);

    ASSERT_EQ (reports.size(), 1u);
    EXPECT_EQ (reports[0], (Report { "Unable to save preset", "Unable to save the following preset: \"" + target.getFullPathName() + "\" - please make sure the specified location is valid." }));
    EXPECT_FALSE (target.exists());
    // The path and name move to the failed target all the same, so a current path is no proof that
    // its file exists.
    EXPECT_EQ (currentPath(), target.getFullPathName());
    EXPECT_EQ (manager->getCurrentPresetName(), "Lost");
}

TEST_F (KXPresetManagerTest, RefreshRewritesOnlyRenamedPresets)
{
    const auto before = userFolder().getChildFile ("Before.preset");
    manager->savePresetAs (before);
    const auto savedText = readBytes (before);
    const auto after = userFolder().getChildFile ("After.preset");
    // The move leaves presetName as Before inside the file; the listing below is what brings it
    // into step.
    ASSERT_TRUE (before.moveFileTo (after));

    // In step with their names: left exactly as they are, whatever their layout.
    const auto handWritten = writeUserFile ("Hand.preset", "<Parameters presetName=\"Hand\">\n<PARAM id=\"MIX\" value=\"50\"/></Parameters>");
    // The name is not the first attribute, so a check that looks for it right after the tag's name
    // would take this for a renamed file.
    const auto nameNotFirst = writeUserFile ("Second.preset", "<Parameters version=\"1\" presetName=\"Second\"/>");

    EXPECT_EQ (describeMenu (manager->getPresetPopup()), "After=35|Hand=36|Second=37");
    EXPECT_EQ (readBytes (after), savedText.replace ("presetName=\"Before\"", "presetName=\"After\""));
    EXPECT_EQ (readBytes (handWritten), "<Parameters presetName=\"Hand\">\n<PARAM id=\"MIX\" value=\"50\"/></Parameters>");
    EXPECT_EQ (readBytes (nameNotFirst), "<Parameters version=\"1\" presetName=\"Second\"/>");

    manager->loadPreset (after);
    EXPECT_EQ (manager->getCurrentPresetName(), "After");
    EXPECT_EQ (currentPath(), after.getFullPathName());
    EXPECT_TRUE (manager->isPresetSaved());
}

TEST_F (KXPresetManagerTest, FileWithoutOutputTrimLoadsItsDefault)
{
    const auto noTrim = writeUserFile ("NoTrim.preset", simplePreset ("NoTrim").replace ("  <PARAM id=\"OUTTRIM\" value=\"0.0\"/>\r\n", ""));
    // Set away from the default, so that 0.0 after loading shows a reset and not a value left
    // alone.
    setParameter (ParamIDs::outtrim, 6.0f);

    manager->loadPreset (noTrim);

    EXPECT_EQ (parameterValue (ParamIDs::outtrim), 0.0f);
    const auto& state = processor.parameterTree.state;
    // The parameter the file lacks is added as the last child, behind those the file brought.
    EXPECT_EQ (state.getChild (state.getNumChildren() - 1)["id"].toString(), "OUTTRIM");
    EXPECT_TRUE (manager->isPresetSaved());

    setParameter (ParamIDs::outtrim, 3.0f);
    // The file holds no OUTTRIM to compare with, so changing it doesn't count as a change, whereas
    // INPUT below does.
    EXPECT_TRUE (manager->isPresetSaved());

    setParameter (ParamIDs::input, -10.0f);
    EXPECT_FALSE (manager->isPresetSaved());
}

TEST_F (KXPresetManagerTest, UnknownChildSurvivesTheNextSave)
{
    const auto older = writeUserFile ("Older.preset", presetText (olderRoot, olderParams));
    manager->loadPreset (older);
    EXPECT_EQ (parameterValue (ParamIDs::mode), 1.0f);
    EXPECT_EQ (parameterValue (ParamIDs::slope), 6.5f);

    setParameter (ParamIDs::mix, 50.0f);
    manager->savePreset();

    // The saved file keeps the old order and every child, with MIX replaced at index 4 and the
    // supplied OUTTRIM at the end.
    auto expected = olderParams;
    expected.set (4, "<PARAM id=\"MIX\" value=\"50.0\"/>");
    expected.add ("<PARAM id=\"OUTTRIM\" value=\"0.0\"/>");
    EXPECT_EQ (readBytes (older), presetText (olderRoot, expected));
    EXPECT_TRUE (reports.empty());
}

TEST_F (KXPresetManagerTest, SavedCheckMatchesByPositionWithinFloatTolerance)
{
    const auto file = writeUserFile ("Tolerance.preset", simplePreset ("Tolerance", "-25.0"));
    manager->loadPreset (file);
    // A ValueTree is a handle to shared data, so setting input below changes the live state
    // itself.
    auto input = processor.parameterTree.state.getChild (1);
    ASSERT_EQ (input["id"].toString(), "INPUT");

    struct Case
    {
        float liveInput;
        bool saved;
    };

    // One float step from -25 is about 0.0000019 and counts as equal; the 0.01 of the next case
    // doesn't. The last case shows that going back makes it saved again.
    for (const auto& c : { Case { std::nextafter (-25.0f, 0.0f), true }, // one step off a negative value
                           Case { -25.01f, false },
                           Case { -25.0f, true } })
    {
        input.setProperty ("value", c.liveInput, nullptr);
        EXPECT_EQ (manager->isPresetSaved(), c.saved) << c.liveInput;
    }

    // Below the smallest normal float counts as equal to 0.
    processor.parameterTree.state.getChild (0).setProperty ("value", 1.0e-39f, nullptr);
    EXPECT_TRUE (manager->isPresetSaved());

    // The stored file reordered on disk: same values by ID, different by position.
    writeUserFile ("Tolerance.preset", simplePreset ("Tolerance").replace ("\"HPF\" value=\"0.0\"", "\"HPF\" value=\"-25.0\"").replace ("\"INPUT\" value=\"-25.0\"", "\"INPUT\" value=\"0.0\""));
    // The file is read again for the check: its first value is now -25.0 against a live one near
    // 0.
    EXPECT_FALSE (manager->isPresetSaved());
}

TEST_F (KXPresetManagerTest, InvalidPresetFilesAreReportedAndChangeNothing)
{
    const auto good = writeUserFile ("Good.preset", simplePreset ("Good", "-12.0"));
    manager->loadPreset (good);
    setParameter (ParamIDs::mix, 40.0f);
    const auto stateBefore = processor.parameterTree.copyState().toXmlString();

    struct Case
    {
        const char* fileName;
        const char* bytes;
    };

    // The root of Foreign parses but has another name; Unclosed lacks just the final bracket, so
    // its values could be read before the damage is met.
    for (const auto& c : { Case { "Broken.preset", "<Parameters presetName=\"Broken\"><PARAM id=" },
                           Case { "Foreign.preset", "<?xml version=\"1.0\"?>\n<Other presetName=\"x\"/>" },
                           Case { "Empty.preset", "" },
                           Case { "Truncated.preset", "<?xml version=\"1.0\"?>\n<Parameters presetName=\"Trunc" },
                           Case { "Unclosed.preset", "<Parameters presetName=\"Unclosed\"><PARAM id=\"MIX\" value=\"1.0\"/></Parameters" },
                           Case { "Binary.preset", "\x01\x02\x03" } })
    {
        SCOPED_TRACE (c.fileName);
        reports.clear();
        const auto bad = writeUserFile (c.fileName, c.bytes);

        manager->loadPreset (bad);

        ASSERT_EQ (reports.size(), 1u);
        EXPECT_EQ (reports[0], (Report { "Unable to load preset", "Unable to load the following preset: \"" + bad.getFullPathName() + "\" - the file is not a valid preset." }));
        EXPECT_EQ (processor.parameterTree.copyState().toXmlString(), stateBefore);
        EXPECT_EQ (currentPath(), good.getFullPathName());
        EXPECT_EQ (manager->getCurrentPresetName(), "Good");

        // Listing does not touch them either.
        manager->getPresetPopup();
        // A file that can't be parsed has no name to compare, so the refresh must not write a new
        // one into it.
        EXPECT_EQ (readBytes (bad), c.bytes);
    }

    reports.clear();
    const auto missing = userFolder().getChildFile ("Gone.preset");
    manager->loadPreset (missing);
    ASSERT_EQ (reports.size(), 1u);
    // A missing file gets its own text, different from the one for a file that can't be read as a
    // preset.
    EXPECT_EQ (reports[0], (Report { "Unable to load preset", "Unable to load the following preset: \"" + missing.getFullPathName() + "\" - please make sure the preset file exists on your disk." }));
    EXPECT_EQ (currentPath(), good.getFullPathName());

    // The current file itself going bad makes it unsaved, not a crash.
    for (const auto* bytes : { "<Parameters", "<Other/>" })
    {
        writeUserFile ("Good.preset", bytes);
        EXPECT_FALSE (manager->isPresetSaved()) << bytes;
    }
}

TEST_F (KXPresetManagerTest, SubFoldersBecomeSortedSubMenusWithContinuingIDs)
{
    writeUserFile ("Zulu.preset", simplePreset ("Zulu"));
    writeUserFile ("Mid/Inner.preset", simplePreset ("Inner"));
    writeUserFile ("Mid/Deep/Deeper.preset", simplePreset ("Deeper"));
    writeUserFile ("Alpha.preset", simplePreset ("Alpha"));
    // The ending is matched with its case, so this one is in neither list below.
    writeUserFile ("Upper.PRESET", simplePreset ("Upper"));
    writeUserFile ("notes.txt", "not a preset");
    userFolder().getChildFile ("Empty").createDirectory();

    // The second round shows that numbering starts again at 35 and that entries aren't added
    // twice.
    for (int refresh = 0; refresh < 2; ++refresh)
    {
        // Files and folders sort together by name, and the numbers follow the walk: Alpha 35, then
        // inside Mid first Deep's Deeper 36 and Inner 37, then Zulu 38. Empty uses no number.
        EXPECT_EQ (describeMenu (manager->getPresetPopup()), "Alpha=35|Empty[]|Mid[Deep[Deeper=36]|Inner=37]|Zulu=38");
        EXPECT_EQ (namesOf (manager->getAvailablePresets()), juce::StringArray ({ "Alpha", "Deeper", "Inner", "Zulu" }));
    }
}

TEST_F (KXPresetManagerTest, LinkedFoldersAreFollowedWithoutLooping)
{
    const auto outside = dataFolder.getChildFile ("Outside");
    outside.createDirectory();
    outside.getChildFile ("Linked.preset").replaceWithText (simplePreset ("Linked"));
    ASSERT_TRUE (outside.createSymbolicLink (userFolder().getChildFile ("Link"), false));
    // Back and Self both lead to the user folder that is already being walked; following either
    // would go round for ever. Neither leaves even an empty sub-menu.
    ASSERT_TRUE (userFolder().createSymbolicLink (outside.getChildFile ("Back"), false));
    ASSERT_TRUE (userFolder().createSymbolicLink (userFolder().getChildFile ("Self"), false));

    EXPECT_EQ (describeMenu (manager->getPresetPopup()), "Link[Linked=35]");
}

TEST_F (KXPresetManagerTest, NamesThatAreNotUtf8AreLeftOutAndTheRestLists)
{
    // JUCE holds names as UTF-8 text and cannot name such a file; reading one in as text
    // overruns its buffer. A Latin-1 name, bytes that are never UTF-8, an overlong "/" in a
    // folder's name: each is passed over, whatever follows still lists.
    writeUserFile ("Alpha.preset", simplePreset ("Alpha"));
    writeUserFile ("Good/Inner.preset", simplePreset ("Inner"));
    const auto root = userFolder().getFullPathName().toStdString();
    for (const std::string name : { "/caf\xe9.preset", "/\xff\xfe\xfd\xfc\xfb\xfa\xf9\xf8.preset", "/bad\xc0\xaf" })
    {
        // The names ending in t are files, the other is a folder. Hard links give them valid
        // preset content without passing the names through JUCE.
        const auto source = userFolder().getChildFile ("Alpha.preset").getFullPathName().toStdString();
        if (name.back() == 't')
            ASSERT_EQ (::link (source.c_str(), (root + name).c_str()), 0) << name;
        else
        {
            ASSERT_EQ (::mkdir ((root + name).c_str(), 0700), 0);
            // Hidden has a good name, but its folder's can't be read, so everything below is left
            // out with it.
            ASSERT_EQ (::link (source.c_str(), (root + name + "/Hidden.preset").c_str()), 0);
        }
    }

    EXPECT_EQ (describeMenu (manager->getPresetPopup()), "Alpha=35|Good[Inner=36]");
    EXPECT_EQ (namesOf (manager->getAllPresetFiles()), juce::StringArray ({ "Alpha", "Inner" }));

    // Removed here: JUCE's own folder listing, which cleans up after the test, cannot read them.
    ::unlink ((root + "/caf\xe9.preset").c_str());
    ::unlink ((root + "/\xff\xfe\xfd\xfc\xfb\xfa\xf9\xf8.preset").c_str());
    ::unlink ((root + "/bad\xc0\xaf/Hidden.preset").c_str());
    ::rmdir ((root + "/bad\xc0\xaf").c_str());
}

TEST_F (KXPresetManagerTest, UncreatableUserFolderIsKeptForTheEditorAndWrittenOnceToStandardError)
{
    // No folder can be made below a plain file, whoever runs the test, so creation fails without
    // changing permissions.
    const auto blocker = dataFolder.getChildFile ("blocker");
    blocker.replaceWithText ("a file where a folder should be");
    std::vector<Report> folderReports;
    const auto reporter = [&] (const juce::String& title, const juce::String& message)
    { folderReports.push_back ({ title, message }); };

    // Must exist before the two managers, which may write their line while being built.
    CapturedStderr stderrLines;
    KXPresetManager blocked (processor.parameterTree, processor.presetPathValue, blocker, reporter);
    KXPresetManager again (processor.parameterTree, processor.presetPathValue, blocker, reporter);

    // Nothing reported from a constructor: a reporter may open a box.
    const auto folder = blocker.getChildFile ("Presets").getChildFile ("User");
    const auto expected = "Unable to create preset directory in the following location: \"" + folder.getFullPathName() + "\" - please make sure the specified location is valid.";
    EXPECT_TRUE (folderReports.empty());
    EXPECT_EQ (KXPresetManager::folderProblemTitle, "Unable to create preset directory");
    EXPECT_EQ (blocked.getFolderProblem(), expected);
    EXPECT_EQ (again.getFolderProblem(), expected);
    EXPECT_EQ (manager->getFolderProblem(), "");
    EXPECT_LE (stderrLines.lines().size(), 1) << "one line per process, at most (an earlier test may have written it)";
    EXPECT_EQ (blocked.getPresetPopup().getNumItems(), 0);

    blocked.loadFactoryPreset (3);
    EXPECT_EQ (currentPath(), factoryPath ("Clean Pickin")) << "the factory presets still load";
}

TEST_F (KXPresetManagerTest, NameAndPathFollowTheSharedValuesAndTheLiveTree)
{
    const auto file = writeUserFile ("Shared.preset", simplePreset ("Shared"));
    manager->loadPreset (file);
    EXPECT_EQ (processor.parameterTree.state["presetName"].toString(), "Shared");

    KXPresetManager copy (*manager);

    // A restored state brings its own name; the manager re-binds, a copy does not.
    auto restored = processor.parameterTree.copyState();
    restored.setProperty ("presetName", "Restored", nullptr);
    // Swaps the tree the state refers to. The manager follows to the new one; the copy stays with
    // the old, whose name is still Shared.
    processor.parameterTree.replaceState (restored);
    EXPECT_EQ (manager->getCurrentPresetName(), "Restored");
    EXPECT_EQ (copy.getCurrentPresetName(), "Shared");

    // The path is the processor's value, seen by every copy.
    processor.presetPathValue = "/somewhere/else.preset";
    EXPECT_EQ (manager->getCurrentPreset(), juce::File ("/somewhere/else.preset"));
    EXPECT_EQ (copy.getCurrentPreset(), juce::File ("/somewhere/else.preset"));
}

//==============================================================================
class KXPresetStepping : public PresetManagerFixture
{
protected:
    struct Step
    {
        const char* from;
        int direction;
        const char* to;
    };

    /** Paths of the ring's landmarks: "" (empty), "F<index>", "U<index>", "elsewhere". */
    juce::String pathFor (const juce::String& token)
    {
        if (token.isEmpty())
            return {};

        if (token == "elsewhere")
            return elsewhere.getFullPathName();

        if (token.startsWith ("F"))
            return factoryPath (KXFactoryPresets().getFactoryPresetName (token.substring (1).getIntValue()));

        // The number picks the letter, so U0 is A.preset and U1 is B.preset; this holds only while
        // a test writes just those files, in that order of names.
        return userFolder().getChildFile (juce::String::charToString (juce::juce_wchar ('A' + token.substring (1).getIntValue())) + ".preset").getFullPathName();
    }

    void checkSteps (std::initializer_list<Step> steps)
    {
        for (const auto& step : steps)
        {
            SCOPED_TRACE (juce::String (step.from) + (step.direction > 0 ? " next" : " previous"));
            processor.presetPathValue = pathFor (step.from);

            if (step.direction > 0)
                manager->loadNextPreset();
            else
                manager->loadPreviousPreset();

            EXPECT_EQ (currentPath(), pathFor (step.to));
        }

        EXPECT_TRUE (reports.empty());
    }

    // Lies beside the user folder, so it is in neither half of the ring. The tests that use it
    // write the file themselves.
    juce::File elsewhere = dataFolder.getChildFile ("Elsewhere.preset");
};

TEST_F (KXPresetStepping, RingRunsThroughFactoryThenUserPresets)
{
    elsewhere.replaceWithText (simplePreset ("Elsewhere"));
    writeUserFile ("B.preset", simplePreset ("B"));
    writeUserFile ("A.preset", simplePreset ("A"));
    // Lists the user folder first, so the ring holds 34 factory and 2 user presets.
    manager->getPresetPopup();

    // Ring ends: F33 leads to U0 and U1 back to F0. A path outside the ring enters at the user
    // presets, the first going forward and the last going back.
    checkSteps ({ { "", 1, "F0" },
                  { "", -1, "U1" },
                  { "F5", 1, "F6" },
                  { "F5", -1, "F4" },
                  { "F33", 1, "U0" },
                  { "F0", -1, "U1" },
                  { "U0", 1, "U1" },
                  { "U1", 1, "F0" },
                  { "U1", -1, "U0" },
                  { "U0", -1, "F33" },
                  { "elsewhere", 1, "U0" },
                  { "elsewhere", -1, "U1" } });
    // The last step went to U1, so its name shows that the preset was loaded and not only its path
    // set.
    EXPECT_EQ (manager->getCurrentPresetName(), "B");
}

TEST_F (KXPresetStepping, WithoutUserPresetsTheRingIsTheFactoryTable)
{
    elsewhere.replaceWithText (simplePreset ("Elsewhere"));

    // Without user presets the same path outside the ring enters at F0 or F33 instead.
    checkSteps ({ { "", 1, "F0" },
                  { "", -1, "F33" },
                  { "F33", 1, "F0" },
                  { "F0", -1, "F33" },
                  { "elsewhere", 1, "F0" },
                  { "elsewhere", -1, "F33" } });
    EXPECT_EQ (manager->getCurrentPresetName(), "Rim Clap Limited & wide");
}
} // namespace halcyon::test

namespace
{
TEST (PresetFileWrite, TwoWritersAtOnceLeaveOneWholeVersionAndKeepThePermissions)
{
    const auto folder = halcyon::test::makeScratchFolder ("concurrent");
    const auto file = folder.getChildFile ("Shared.preset");

    // Two versions of very different lengths, so that any mix of the two shows.
    auto version = [] (const juce::String& name, int params)
    {
        juce::XmlElement root ("Parameters");
        root.setAttribute ("presetName", name);
        for (int i = 0; i < params; ++i)
        {
            auto* child = root.createNewChildElement ("PARAM");
            child->setAttribute ("id", "P" + juce::String (i));
            // Adding the name's length makes even equal ids differ between the two: P0 is 5 in
            // Alpha and more in the other.
            child->setAttribute ("value", name.length() + i);
        }
        return root;
    };
    const auto a = version ("Alpha", 40), b = version ("Brave version with a much longer name", 400);
    const auto textA = a.toString(), textB = b.toString();

    // Written once before the threads start, so the reader below finds a file from its first turn.
    ASSERT_TRUE (KXPresetFile::write (a, file));
    ASSERT_TRUE (file.setExecutePermission (false));
    // Narrower than a new file would usually get, so the last check shows whether replacing the
    // file carries the mode over.
    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0600), 0);

    // Set from either thread, hence atomic; the result is checked on the main thread after both
    // have ended.
    std::atomic<bool> failed { false };
    auto writer = [&] (const juce::XmlElement& xml)
    {
        for (int i = 0; i < 200; ++i)
            if (! KXPresetFile::write (xml, file))
                failed = true;
    };
    // std::thread copies its arguments, so cref is needed to hand over the documents themselves;
    // both outlive the joins.
    std::thread first (writer, std::cref (a)), second (writer, std::cref (b));
    for (int i = 0; i < 400; ++i)
    {
        // As the plug-in reads a preset while another instance may be replacing it.
        const auto text = halcyon::readValidText (file);
        ASSERT_TRUE (text == textA || text == textB) << "a mixed or partial file, " << text.length() << " characters";
    }
    first.join();
    second.join();

    EXPECT_FALSE (failed.load());
    const auto text = halcyon::readValidText (file);
    EXPECT_TRUE (text == textA || text == textB);
    struct stat status = {};
    ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &status), 0);
    EXPECT_EQ (status.st_mode & 0777, 0600u);
    // Counted without and then with hidden files, as the writer's temporary names begin with a
    // dot.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, "*"), 1) << "no temporary file left behind";
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, "*"), 1);
}
} // namespace
