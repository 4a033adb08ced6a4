// The preset bar a user works with: the name and its change marker, the menu
// with its items and what each one does, favourites, saving through the file
// chooser, and the buttons' fades; the scrolling of a long name.

#include "EditorTestSupport.h"
#include "TestSupport.h"
#include "common/KXPlatform.h"
#include "editor/presets/KXPresetPanel.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace halcyon::test;

namespace
{
// A copied record rather than a pointer into the menu, because the tests call itemsOf on a
// temporary from buildMenu(), which is gone by the end of the statement.
struct MenuItem
{
    int id;
    juce::String text;
    bool enabled;
};

/** Every item of a menu and its sub-menus, by ID. */
std::map<int, MenuItem> itemsOf (const juce::PopupMenu& menu)
{
    // Keyed by ID, so if two items shared an ID only the one visited last would remain.
    std::map<int, MenuItem> items;
    // Passing true makes the iterator descend into sub-menus. The filter then drops entries with
    // ID 0 and entries that only open a sub-menu; negative IDs, which the favourites use, stay in.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (const auto& item = it.getItem(); item.itemID != 0 && item.subMenu == nullptr)
            items[item.itemID] = { item.itemID, item.text, item.isEnabled };
    return items;
}

// Gives each test a processor and panel on a cleared user folder and favourites file, and collects
// failure texts in `messages`. The KXPlatform hooks are global and capture the fixture, so the
// destructor must put the defaults back before the next test runs.
class PresetPanelTest : public testing::Test
{
protected:
    PresetPanelTest()
    {
        // Cleared before the processor is made, so that presets or favourites left by an
        // interrupted run cannot reach it.
        userFolder().deleteRecursively();
        HalcyonC480Processor::location().getChildFile ("FavouritePresets.kx").deleteFile();
        processor = std::make_unique<HalcyonC480Processor>();
        manager().setFailureReporter ([this] (const juce::String& title, const juce::String& message)
                                      { messages.add (title + ": " + message); });
        // Both reporting routes use the same "title: message" form, so a test can compare one
        // string whichever route the message took.
        KXPlatform::showMessageBox = [this] (const juce::String& title, const juce::String& message)
        { messages.add (title + ": " + message); };
        panel = std::make_unique<KXPresetPanel> (manager());
        // The bar's proportions at height 54: 54 * 750 / 74 is about 547.3, hence 547. The layout
        // test's numbers depend on this size.
        panel->setBounds (0, 0, 547, 54);
    }

    ~PresetPanelTest() override
    {
        // The panel was built on the processor's preset manager, so it goes first, while that
        // manager is still alive and before the files are deleted.
        panel.reset();
        KXPlatform::restoreDefaults();
        userFolder().deleteRecursively();
        HalcyonC480Processor::location().getChildFile ("FavouritePresets.kx").deleteFile();
    }

    static juce::File userFolder() { return HalcyonC480Processor::location().getChildFile ("Presets").getChildFile ("User"); }
    static int factoryCount() { return KXFactoryPresets().getNumFactoryPresets(); }
    KXPresetManager& manager() { return processor->getPresetManager(); }
    PresetLabel& label() { return panel->presetLabel; }

    /** The label's text once posted notifications have arrived; parameter
        values reach the tree on the tree's own timer, which may wait 500 ms. */
    juce::String shown()
    {
        // 600 ms outlasts the tree timer's longest wait of 500 ms. A shorter pump could read the
        // label before its change marker appears.
        pumpMessages (600);
        return label().getText();
    }

    /** Saves the current settings as a new user preset and makes it current. */
    juce::File saveUserPreset (const juce::String& name)
    {
        // The constructor deleted this folder, so it is made again here; if it already exists the
        // call changes nothing.
        userFolder().createDirectory();
        const auto file = userFolder().getChildFile (name + ".preset");
        // Goes straight to the manager, so neither the file chooser nor the question about
        // replacing a file is involved.
        manager().savePresetAs (file);
        pumpMessages (10);
        return file;
    }

    /** Makes the file chooser answer with `file` (an empty file cancels). */
    void chooserAnswers (const juce::File& file)
    {
        // `done` is called before the hook returns, so a load or save begun by handleMenuResult
        // has its answer within that call. The file is captured by value and stays the answer for
        // later choosers until the hook is set again.
        KXPlatform::runFileChooser = [file] (juce::FileChooser&, int, std::function<void (const juce::File&)> done)
        { done (file); };
    }

    std::unique_ptr<HalcyonC480Processor> processor;
    std::unique_ptr<KXPresetPanel> panel;
    juce::StringArray messages;
};

TEST_F (PresetPanelTest, AFreshInstanceShowsNoPresetAndCannotSave)
{
    EXPECT_EQ (shown(), "No Preset Loaded");
    EXPECT_TRUE (label().isSlanted());

    const auto items = itemsOf (label().buildMenu());
    EXPECT_EQ (items.at (1).text, "Default");
    // Factory items are numbered from 1, so ID 34 stands for factory index 33. Finding it also
    // shows that itemsOf reached the nested menus.
    EXPECT_TRUE (items.count (34) == 1) << "the last factory preset, in the talents' menus";
    EXPECT_EQ (items.at (PresetLabel::loadFromID).text, "Load Preset From...");
    EXPECT_EQ (items.at (PresetLabel::saveID).text, "Save Preset");
    EXPECT_FALSE (items.at (PresetLabel::saveID).enabled);
    EXPECT_TRUE (items.at (PresetLabel::saveAsID).enabled);
    // Favourites count downwards from -4: the first is -4, the second -5.
    EXPECT_EQ (items.count (-4), 0u) << "no favourites, no favourites menu";
}

TEST_F (PresetPanelTest, AChangedUserPresetShowsItsMarkerAndCanBeSaved)
{
    const auto file = saveUserPreset ("Mine");
    EXPECT_EQ (shown(), "Mine");
    EXPECT_FALSE (label().isSlanted());

    // A changed parameter alone must turn "Mine" into "*Mine", slant the text and enable Save; the
    // three checks below cover one state seen from three sides.
    setParameter (*processor, "SLOPE", 7.0f);
    EXPECT_EQ (shown(), "*Mine");
    EXPECT_TRUE (label().isSlanted());
    EXPECT_TRUE (itemsOf (label().buildMenu()).at (PresetLabel::saveID).enabled);

    label().handleMenuResult (PresetLabel::saveID);
    EXPECT_EQ (shown(), "Mine");
    // Matches only the start of the value, so the check holds whether the number is written as 7
    // or 7.0.
    EXPECT_TRUE (file.loadFileAsString().contains ("\"SLOPE\" value=\"7"));
    // Once saved there is nothing left to write, so Save is disabled again.
    EXPECT_FALSE (itemsOf (label().buildMenu()).at (PresetLabel::saveID).enabled);
}

TEST_F (PresetPanelTest, AChangedFactoryPresetCannotBeSavedOver)
{
    // Menu ID 34 is factory index 33, as the next check confirms.
    label().handleMenuResult (34);
    EXPECT_EQ (manager().getCurrentPresetName(), KXFactoryPresets().getFactoryPresetName (33));
    setParameter (*processor, "MIX", 40.0f);
    EXPECT_TRUE (shown().startsWith ("*"));
    // The same kind of change enables Save for a user preset; for a factory preset it stays
    // disabled although the marker is shown.
    EXPECT_FALSE (itemsOf (label().buildMenu()).at (PresetLabel::saveID).enabled);
}

TEST_F (PresetPanelTest, AHostStateNamingAFileThatIsNoPresetOfOursSavesAsANewFile)
{
    const auto notes = makeScratchFolder ("notes").getChildFile ("notes.txt");
    ASSERT_TRUE (notes.replaceWithData ("my notes\n", 9));
    juce::MemoryBlock state;
    // The name is set in the tree so that getStateInformation writes it out. The path is then
    // swapped in the XML, which yields a state with a believable preset name and the path of an
    // unrelated file.
    processor->getParameterTree().state.setProperty ("presetName", "Lead Vocal", nullptr);
    processor->getStateInformation (state);
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    xml->setAttribute ("presetPath", notes.getFullPathName());
    juce::AudioProcessor::copyXmlToBinary (*xml, state);
    processor->setStateInformation (state.getData(), (int) state.getSize());

    // The name from the state survives, but it is marked as changed because the file named there
    // is not accepted as its preset.
    EXPECT_EQ (shown(), "*Lead Vocal");
    EXPECT_FALSE (itemsOf (label().buildMenu()).at (PresetLabel::saveID).enabled);

    // Starts at 0 so that a chooser that never opens fails the comparison below. The hook only
    // records the flags and never calls its callback, so nothing is chosen or written.
    int chooserFlags = 0;
    KXPlatform::runFileChooser = [&chooserFlags] (juce::FileChooser&, int flags, std::function<void (const juce::File&)>)
    { chooserFlags = flags; };
    // Calls the handler directly although the menu shows this item disabled, which tests the
    // handler's own decision and not just the greyed-out item.
    label().handleMenuResult (PresetLabel::saveID);
    EXPECT_EQ (chooserFlags, PresetLabel::saveFlags) << "Save goes to Save As";
    EXPECT_EQ (notes.loadFileAsString(), "my notes\n");
}

TEST_F (PresetPanelTest, ADataFolderThatCouldNotBeMadeIsToldOnceTheBarIsOnScreen)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    // An ordinary file stands where the manager expects its data folder, so the folder cannot be
    // created.
    const auto blocker = makeScratchFolder ("blocked").getChildFile ("a file");
    ASSERT_TRUE (blocker.replaceWithText ("not a folder"));
    // Shares the processor's tree and path value but uses the blocked location. It is declared
    // before the bar so that it outlives it. The fixture's failure reporter is set on the
    // processor's own manager, so the message here comes in through the KXPlatform hook.
    KXPresetManager blocked (processor->getParameterTree(), processor->presetPathValue, blocker);
    KXPresetPanel bar (blocked);
    bar.setBounds (0, 0, 547, 54);
    EXPECT_TRUE (messages.isEmpty()) << "nothing while it is only drawn";

    juce::Component window;
    window.setSize (600, 100);
    window.addAndMakeVisible (bar);
    // Shown, hidden and shown again: the second appearance must not repeat the message, so exactly
    // one is expected.
    window.addToDesktop (0);
    window.removeFromDesktop();
    window.addToDesktop (0);
    pumpMessages (10);
    ASSERT_EQ (messages.size(), 1) << messages.joinIntoString ("|");
    EXPECT_EQ (messages[0], KXPresetManager::folderProblemTitle + ": " + blocked.getFolderProblem());
    window.removeChildComponent (&bar);
}

TEST_F (PresetPanelTest, FavouritesModeStepsThroughTheFavouritesOnly)
{
    saveUserPreset ("Alpha");
    manager().addFavourite();
    // Loads factory index 4 and makes it the second favourite, so the list holds one user and one
    // factory preset.
    label().handleMenuResult (5);
    manager().addFavourite();
    pumpMessages (10);

    const auto items = itemsOf (label().buildMenu());
    ASSERT_EQ (items.count (-5), 1u);
    ASSERT_EQ (items.count (-4), 1u);
    // Collects both names without fixing their order, because the test does not depend on which
    // favourite gets -4.
    const auto favouriteNames = juce::StringArray (items.at (-5).text, items.at (-4).text);
    EXPECT_TRUE (favouriteNames.contains ("Alpha")) << favouriteNames.joinIntoString ("|");

    // Picking a favourite from the menu is what switches the arrows to favourites mode.
    label().handleMenuResult (-5);
    EXPECT_TRUE (label().isInFavouriteMode());
    const auto first = manager().getCurrentPresetName();
    // triggerClick only posts the click, so messages must be pumped before the result can be read.
    panel->arrowDown.triggerClick();
    pumpMessages (10);
    const auto second = manager().getCurrentPresetName();
    EXPECT_NE (first, second);
    panel->arrowDown.triggerClick();
    pumpMessages (10);
    // Two steps down in a list of two lead back to the start. Stepping through the whole preset
    // list instead would end on a different preset.
    EXPECT_EQ (manager().getCurrentPresetName(), first) << "two favourites: the arrows go round them";

    // Picking a preset from outside the favourites ends the mode.
    label().handleMenuResult (1);
    EXPECT_FALSE (label().isInFavouriteMode());
}

TEST_F (PresetPanelTest, WithNoPresetTheHeartIsDisabledAndSaysWhy)
{
    // With no preset loaded there is no name to propose, so the fallback "New Preset" is used.
    EXPECT_EQ (label().proposedSaveFile(), userFolder().getChildFile ("New Preset.preset"));
    EXPECT_FALSE (panel->favouriteButton.isEnabled());
    EXPECT_FALSE (panel->favouriteButton.getToggleState());
    EXPECT_EQ (panel->favouriteButton.getHoverHelp(), FavouriteButton::disabledHelpText);
    // JUCE ignores a posted click when the button is disabled; the empty favourites list below
    // confirms that nothing was added.
    panel->favouriteButton.triggerClick();
    pumpMessages (10);
    EXPECT_TRUE (manager().getFavouritePresets().isEmpty()) << "no favourite written";

    label().handleMenuResult (1);
    pumpMessages (10);
    EXPECT_TRUE (panel->favouriteButton.isEnabled());
    EXPECT_EQ (panel->favouriteButton.getHoverHelp(), FavouriteButton::helpText);
}

TEST_F (PresetPanelTest, TheMenuTicksTheLoadedPresetAndItsSubMenu)
{
    // Unlike itemsOf, this keeps the entries that open sub-menus, since their ticks are part of
    // the check. The iterator visits a parent before its children, which gives the order
    // "Factory", then the preset name.
    const auto ticked = [this]
    {
        juce::StringArray names;
        const auto menu = label().buildMenu();
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().isTicked)
                names.add (it.getItem().text);
        return names;
    };
    EXPECT_TRUE (ticked().isEmpty()) << "nothing loaded";

    label().handleMenuResult (3);
    EXPECT_EQ (ticked(), juce::StringArray ("Factory", KXFactoryPresets().getFactoryPresetName (2)));

    saveUserPreset ("Mine");
    // Comparing the whole list also proves that the earlier ticks on "Factory" and its preset are
    // gone.
    EXPECT_EQ (ticked(), juce::StringArray ("User", "Mine"));
}

TEST_F (PresetPanelTest, StepsThroughTheFavouritesAreToldOnceAndSaveAsProposesTheName)
{
    juce::StringArray notices;
    label().onNotice = [&notices] (const juce::String& text)
    { notices.add (text); };
    label().handleMenuResult (2);
    manager().addFavourite();
    pumpMessages (10);
    // The only favourite has ID -4. Choosing it twice keeps the mode on, and the notice must come
    // only when the mode is entered.
    label().handleMenuResult (-4);
    label().handleMenuResult (-4);
    EXPECT_EQ (notices, juce::StringArray (PresetLabel::favouritesNotice));

    // createLegalFileName removes characters that a file name may not contain, so the proposal can
    // differ from the preset's displayed name.
    EXPECT_EQ (label().proposedSaveFile(), userFolder().getChildFile (juce::File::createLegalFileName (manager().getCurrentPresetName()) + ".preset"));
    // Makes sure the comparison above was made with a real name.
    EXPECT_NE (manager().getCurrentPresetName(), "");
}

TEST_F (PresetPanelTest, TheHeartFollowsTheCurrentPreset)
{
    saveUserPreset ("Loved");
    EXPECT_FALSE (panel->favouriteButton.getToggleState());
    panel->favouriteButton.triggerClick();
    pumpMessages (10);
    EXPECT_TRUE (manager().isFavouritePreset());
    EXPECT_TRUE (panel->favouriteButton.getToggleState());

    // Loads a factory preset that was never made a favourite; the heart must go out without being
    // clicked.
    label().handleMenuResult (3);
    EXPECT_EQ (shown(), KXFactoryPresets().getFactoryPresetName (2));
    EXPECT_FALSE (panel->favouriteButton.getToggleState()) << "a preset that is no favourite";
}

TEST_F (PresetPanelTest, TheChoosersListPresetsAndSavingAsAsksBeforeReplacingOne)
{
    // The hook records the flags and never answers, so these first two calls only show how each
    // chooser is opened.
    int flags = 0;
    KXPlatform::runFileChooser = [&flags] (juce::FileChooser&, int f, std::function<void (const juce::File&)>)
    { flags = f; };
    label().getLoadFile();
    EXPECT_EQ (flags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles) << "preset files are listed, not folders alone";
    label().getSaveFile();
    EXPECT_EQ (flags, juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles | juce::FileBrowserComponent::warnAboutOverwriting);

    // A new name outside the user folder: the warning, and the preset is written.
    const auto outside = makeScratchFolder ("elsewhere");
    // The chosen name has no extension, so the file to look for is "Outside.preset".
    chooserAnswers (outside.getChildFile ("Outside"));
    label().handleMenuResult (PresetLabel::saveAsID);
    const auto written = outside.getChildFile ("Outside.preset");
    EXPECT_TRUE (written.existsAsFile()) << "the extension is added and the preset written";
    ASSERT_EQ (messages.size(), 1);
    EXPECT_EQ (messages[0], "Warning: Custom presets will not be available unless saved in the \"User\" directory: \"" + written.getFullPathName() + "\"");

    // The chooser returned an existing file: it asked, the user agreed. Replaced and loaded,
    // with the file's permissions kept and no failure message.
    userFolder().createDirectory();
    const auto existing = userFolder().getChildFile ("Kept.preset");
    // This file holds no parameters, so a SLOPE value found in it later can only come from the
    // save.
    ASSERT_TRUE (existing.replaceWithText ("<?xml version=\"1.0\"?>\n<Parameters presetName=\"Kept\"/>\n"));
    // 0640 differs from the usual 0644 of a new file, so a save that replaced the file without
    // carrying over its permissions would be noticed.
    ASSERT_EQ (chmod (existing.getFullPathName().toRawUTF8(), 0640), 0);
    // Drops the warning from the save outside the user folder, so that the emptiness check below
    // covers this save alone.
    messages.clear();
    setParameter (*processor, "SLOPE", 9.0f);
    chooserAnswers (existing);
    label().handleMenuResult (PresetLabel::saveAsID);
    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("|");
    EXPECT_TRUE (existing.loadFileAsString().contains ("\"SLOPE\" value=\"9"));
    EXPECT_EQ (manager().getCurrentPreset(), existing);
    EXPECT_EQ (shown(), "Kept");
    // `struct` is required here because stat is also the name of a function. The empty braces set
    // the record to zero.
    struct stat status
    {
    };
    ASSERT_EQ (stat (existing.getFullPathName().toRawUTF8(), &status), 0);
    // The mask keeps the nine permission bits and drops the file type bits that st_mode also
    // holds.
    EXPECT_EQ (status.st_mode & 0777, 0640u);

    // A name without the extension, whose preset exists: the chooser did not ask about that
    // file, so the plug-in does. Declined, nothing changes and nothing is reported.
    std::function<void (bool)> answer;
    juce::File asked;
    // The reply is stored and not called, so the question stays open until the test answers it, as
    // with a real dialog.
    KXPlatform::askToReplace = [&] (const juce::File& file, std::function<void (bool)> reply)
    {
        asked = file;
        answer = std::move (reply);
    };
    // At this point the file holds SLOPE 9; the parameter then moves to 3, so an unwanted write
    // would change the text.
    const auto before = existing.loadFileAsString();
    setParameter (*processor, "SLOPE", 3.0f);
    chooserAnswers (userFolder().getChildFile ("Kept"));
    label().handleMenuResult (PresetLabel::saveAsID);
    // Must stop the test if no question was asked, since calling an empty std::function throws.
    ASSERT_TRUE (answer != nullptr);
    // The question names "Kept.preset", the file that would really be replaced, not the "Kept"
    // typed in the chooser.
    EXPECT_EQ (asked, existing);
    answer (false);
    EXPECT_EQ (existing.loadFileAsString(), before);
    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("|");

    // Agreed: replaced.
    label().handleMenuResult (PresetLabel::saveAsID);
    // The chooser still answers "Kept", so the second Save As asked again and stored a new reply.
    // SLOPE is still 3, which is the value expected in the file.
    answer (true);
    EXPECT_TRUE (existing.loadFileAsString().contains ("\"SLOPE\" value=\"3"));
    EXPECT_TRUE (manager().getAvailablePresets().contains (existing));
}

TEST_F (PresetPanelTest, AfterSaveAsTheHeartShowsTheNewPreset)
{
    saveUserPreset ("Loved");
    panel->favouriteButton.triggerClick();
    pumpMessages (10);
    // The heart has to be lit first, otherwise its being off after Save As would prove nothing.
    ASSERT_TRUE (panel->favouriteButton.getToggleState());

    chooserAnswers (userFolder().getChildFile ("Copy.preset"));
    label().handleMenuResult (PresetLabel::saveAsID);
    // Save As makes the copy the current preset, so the heart must now be judged by "Copy" and no
    // longer by "Loved".
    EXPECT_EQ (shown(), "Copy");
    EXPECT_FALSE (panel->favouriteButton.getToggleState()) << "the copy is no favourite";

    // So the first click makes it one.
    panel->favouriteButton.triggerClick();
    pumpMessages (10);
    EXPECT_TRUE (manager().isFavouritePreset());
    // A user preset is listed among the favourites by its full path, not by its bare name.
    EXPECT_TRUE (manager().getFavouritePresets().contains (userFolder().getChildFile ("Copy.preset").getFullPathName()));
}

TEST_F (PresetPanelTest, LoadPresetFromLoadsTheChosenFileAndACancelChangesNothing)
{
    const auto file = saveUserPreset ("Chosen");
    label().handleMenuResult (1);
    // A default-constructed file stands for a cancelled chooser. "Default" was loaded just before,
    // so loading "Chosen" by mistake would show.
    chooserAnswers ({});
    label().handleMenuResult (PresetLabel::loadFromID);
    EXPECT_EQ (manager().getCurrentPresetName(), "Default");
    EXPECT_TRUE (messages.isEmpty());

    chooserAnswers (file);
    label().handleMenuResult (PresetLabel::loadFromID);
    EXPECT_EQ (shown(), "Chosen");
}

TEST_F (PresetPanelTest, ButtonsFadeToTheirStateInAQuarterSecond)
{
    auto& arrow = panel->arrowUp;
    arrow.setState (juce::Button::buttonOver);
    // Waits for the whole fade plus 150 ms of slack for timer delays, so that the final alpha is
    // read and not a value on the way.
    pumpMessages (KXFadingButton::fadeMs + 150);
    EXPECT_FLOAT_EQ (arrow.getAlpha(), 1.0f);
    arrow.setState (juce::Button::buttonNormal);
    pumpMessages (KXFadingButton::fadeMs + 150);
    // The resting alpha is 0.8; only hovering or a pressed state brings it to 1.
    EXPECT_FLOAT_EQ (arrow.getAlpha(), 0.8f);

    // A favourite's heart counts as pressed: bright even at rest.
    panel->favouriteButton.setToggleState (true, juce::dontSendNotification);
    // Reads the value the fade aims for, so there is no need to wait for the fade itself.
    EXPECT_FLOAT_EQ (panel->favouriteButton.targetAlpha(), 1.0f);
}

TEST_F (PresetPanelTest, TheLayoutSplitsTheBarIntoHeartNameAndArrows)
{
    EXPECT_DOUBLE_EQ (panel->getWidthOverHeight(), 750.0 / 74.0);
    // h = 54: side 70, pad 12, bottom trim 0, arrow gap 3.
    EXPECT_EQ (panel->favouriteButton.getBounds(), juce::Rectangle<int> (12, 12, 46, 30));
    // The arrows start at 547 - 70 = 477. Each keeps 3 clear of the middle at 27, so the upper one
    // ends at 24 and the lower one starts at 30.
    EXPECT_EQ (panel->arrowUp.getBounds(), juce::Rectangle<int> (477, 0, 70, 24));
    EXPECT_EQ (panel->arrowDown.getBounds(), juce::Rectangle<int> (477, 30, 70, 24));
    // The name starts at 70 + 12 = 82 and loses the same on the right: 547 - 2 * 82 = 383.
    EXPECT_EQ (label().getBounds(), juce::Rectangle<int> (82, 0, 383, 54));
    EXPECT_FLOAT_EQ (label().getFont().getHeight(), 0.625f * 54.0f);
}

//==============================================================================
/** A label with the pointer put on it by the test. */
struct HoveredLabel : KXScrollableLabel
{
    // Stands in for the real mouse position, which a test cannot rely on. The label asks
    // isPointerOver() again when its delayed start comes due, so the flag must agree with the
    // events sent.
    bool pointerOver = false;
    bool isPointerOver() override { return pointerOver; }

    void enter()
    {
        // Set before the event, so the label sees the pointer over it if it asks while handling
        // mouseEnter.
        pointerOver = true;
        mouseEnter (mouseEvent (*this, { 5.0f, 5.0f }, { 5.0f, 5.0f }));
    }

    void leave()
    {
        pointerOver = false;
        mouseExit (mouseEvent (*this, { 5.0f, 5.0f }, { 5.0f, 5.0f }));
    }

    /** What a paint does: measure the text against the box. */
    void paintOnce() { createComponentSnapshot (getLocalBounds()); }
};

TEST (ScrollableLabel, ALongNameScrollsAfterHalfASecondOfHoverAndReturnsOnExit)
{
    // Held by pointer because the last step destroys the label in the middle of the test.
    auto label = std::make_unique<HoveredLabel>();
    label->setFont (juce::Font (20.0f));
    label->setSize (120, 30);

    // A text that fits: hovering does nothing.
    label->setText ("Short", juce::dontSendNotification);
    // Painting comes before hovering, since the paint measures whether the text fits its box; the
    // same order is needed after each new text.
    label->paintOnce();
    label->enter();
    pumpMessages (KXScrollableLabel::hoverDelayMs + 100);
    EXPECT_FALSE (label->isScrolling());
    label->leave();

    label->setText ("A preset name far too long for its box", juce::dontSendNotification);
    label->paintOnce();
    label->enter();
    pumpMessages (KXScrollableLabel::hoverDelayMs - 150);
    EXPECT_FLOAT_EQ (label->getScrollProgress(), 0.0f) << "still waiting";
    // Together with the wait above this ends 250 ms after the hover delay, roughly six ticks into
    // the scroll.
    pumpMessages (400);
    EXPECT_TRUE (label->isScrolling());
    EXPECT_GT (label->getScrollProgress(), 0.0f);

    // 2 % per tick at 24 Hz: about two seconds to the end, where it stops just past 1.
    pumpMessages (2600);
    // 50 steps of 0.02 at 24 Hz take about 2.1 s, and the two waits give 2.85 s after the delay.
    // Progress ends on the first step past 1, so it stays at about 1.02 or less.
    EXPECT_GT (label->getScrollProgress(), 1.0f);
    EXPECT_LT (label->getScrollProgress(), 1.03f);
    EXPECT_FALSE (label->isScrolling());

    label->leave();
    // Read without pumping messages: leaving resets the progress at once, not on a later tick.
    EXPECT_FLOAT_EQ (label->getScrollProgress(), 0.0f);

    // Leaving during the wait: the timer starts, finds no pointer and stops at once.
    label->paintOnce();
    label->enter();
    label->leave();
    pumpMessages (KXScrollableLabel::hoverDelayMs + 150);
    EXPECT_FALSE (label->isScrolling());
    EXPECT_FLOAT_EQ (label->getScrollProgress(), 0.0f);

    // Destroyed while the start is still pending: the delayed start finds nothing.
    label->enter();
    // The hover delay has not passed yet, so the start is still queued when the label is deleted.
    // The pump below runs past that moment, where touching the deleted label could crash.
    label.reset();
    pumpMessages (KXScrollableLabel::hoverDelayMs + 100);
}

TEST (ScrollableLabel, AScrolledNameStartsAgainWhenItsTextChangesOrAMenuCloses)
{
    HoveredLabel label;
    label.setFont (juce::Font (20.0f));
    label.setSize (120, 30);
    // ASSERT_GT returns from the lambda only, so a failure here is recorded but the test goes on.
    // It also requires the lambda to return void.
    const auto scrollToTheEnd = [&label] (const juce::String& text)
    {
        label.setText (text, juce::dontSendNotification);
        label.paintOnce();
        label.enter();
        pumpMessages (KXScrollableLabel::hoverDelayMs + 2800);
        ASSERT_GT (label.getScrollProgress(), 1.0f);
    };

    // A menu chosen from takes the pointer: the label never hears it leave.
    scrollToTheEnd ("A Preset With A Very Long Name Version 2");
    // leave() is not called, so the pointer still counts as over the label and only the new text
    // can have reset the scroll.
    label.setText ("Another Preset With A Long Name As Well", juce::dontSendNotification);
    EXPECT_FLOAT_EQ (label.getScrollProgress(), 0.0f) << "a new text starts at its start";

    scrollToTheEnd ("A Preset With A Very Long Name Version 2");
    label.resetScroll(); // what the preset label does when its menu closes
    EXPECT_FLOAT_EQ (label.getScrollProgress(), 0.0f);
    EXPECT_FALSE (label.isScrolling());
}

TEST (ScrollableLabel, AScrolledNameShowsItsLastCharacterWhole)
{
    HoveredLabel label;
    label.setFont (juce::Font (20.0f));
    // White on black makes brightness alone tell text from background when the pixels are counted.
    label.setColour (juce::Label::backgroundColourId, juce::Colours::black);
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    label.setSize (120, 30);
    label.setText ("A preset name far too long, ending in W", juce::dontSendNotification);
    label.paintOnce();
    label.enter();
    pumpMessages (KXScrollableLabel::hoverDelayMs + 2800);
    ASSERT_GT (label.getScrollProgress(), 1.0f);

    // The right end shows the W itself, not an ellipsis: lit pixels reach the box's right part.
    const auto picture = label.createComponentSnapshot (label.getLocalBounds());
    int litColumns = 0;
    // Looks at the last 20 of the 120 columns. The break leaves the inner loop at the first lit
    // pixel, so a column counts once however many of its pixels are lit.
    for (int x = 100; x < 120; ++x)
        for (int y = 0; y < 30; ++y)
            if (picture.getPixelAt (x, y).getBrightness() > 0.5f)
            {
                ++litColumns;
                break;
            }
    // At least half of those 20 columns must be lit, which asks for a broad letter at the right
    // end and not just a few dots.
    EXPECT_GE (litColumns, 10);
}
} // namespace
