// The header, footer, logo menu and dialogs at their design sizes: where
// everything sits, what the menu entries say and do, and the skin switch.

#include "../update/LocalHttpServer.h"
#include "EditorTestSupport.h"
#include "TestSupport.h"
#include "common/KXFonts.h"
#include "common/KXPlatform.h"
#include "editor/HalcyonAudioProcessorEditor.h"

#include <gtest/gtest.h>

using namespace halcyon::test;

namespace
{
// Builds a real processor and its editor window for each fixture test, then works the panel's
// components directly: it sets a status, triggers a button or calls a mouse handler, and reads
// back bounds, texts, visibility or stored settings. Clicks and status changes are followed by
// pumped messages wherever the result arrives through the message loop. Some tests swap the
// functions held in KXPlatform to record which pages would be opened, so those functions are state
// shared between tests and must be put back. The last two tests need no editor and exercise
// KXPlatform's own page opening and address window.
class ChromeTest : public testing::Test
{
protected:
    // The replaced functions capture a test's local arrays by reference. Those locals are gone
    // once the test body returns, so the defaults must come back here, which also happens when an
    // ASSERT leaves the body early.
    ~ChromeTest() override { KXPlatform::restoreDefaults(); }

    HalcyonComponent& panel() { return window->getMainPanel(); }

    // Must stay declared before the window: the editor is built from this processor, and members
    // are destroyed in reverse order, so the editor goes first.
    HalcyonC480Processor processor;
    std::unique_ptr<HalcyonAudioProcessorEditor> window = std::make_unique<HalcyonAudioProcessorEditor> (processor);
};

TEST_F (ChromeTest, HeaderFooterAndDialogsSitWhereTheDesignPutsThem)
{
    auto& header = panel().getHeader();
    EXPECT_EQ (header.getPresetBar().getBounds(), juce::Rectangle<int> (1227, 13, 547, 54));
    EXPECT_EQ (header.getLogo().getBounds(), juce::Rectangle<int> (26, 15, 236, 58));
    EXPECT_EQ (header.getSkinSwitch().getBounds(), juce::Rectangle<int> (2396, 13, 578, 54));
    EXPECT_FALSE (header.getUpdateButton().isVisible());

    // These rectangles are in the header's coordinates, not the switch's. They also reach slightly
    // past the switch's own bounds, which run from 2396 to 2974, while the labels run from 2395 to
    // 2979.
    const auto layout = header.getSwitchLayout();
    EXPECT_EQ (layout.vintageLabel, juce::Rectangle<int> (2395, 13, 233, 54));
    EXPECT_EQ (layout.modernLabel, juce::Rectangle<int> (2746, 13, 233, 54));
    EXPECT_EQ (layout.body, juce::Rectangle<int> (2657, 23, 55, 33));

    // A newer version puts the notice right of the logo, without reopening.
    processor.getUpdateManager().status = 2;
    pumpMessages (20);
    EXPECT_TRUE (header.getUpdateButton().isVisible());
    // The logo ends at 26 + 236 = 262, so the notice leaves a gap of 17 pixels.
    EXPECT_EQ (header.getUpdateButton().getBounds(), juce::Rectangle<int> (279, 11, 41, 54));
    processor.getUpdateManager().status = 1;
    pumpMessages (20);
    EXPECT_FALSE (header.getUpdateButton().isVisible());

    auto& footer = panel().getFooter();
    EXPECT_EQ (footer.getBounds(), juce::Rectangle<int> (0, 680, 3000, 60));
    EXPECT_EQ (footer.getLogo().getBounds(), juce::Rectangle<int> (2851, 2, 125, 56));
    // The label fills what the logo leaves: 24 + 2827 = 2851, exactly the logo's left edge. The
    // logo ends at 2976, which repeats the 24 pixel margin on the right.
    EXPECT_EQ (footer.getHelpLabel().getBounds(), juce::Rectangle<int> (24, 2, 2827, 56));
    EXPECT_NEAR (footer.getHelpLabel().getFont().getHeight(), 34.545f, 0.01f);

    auto& about = panel().getAboutDialog();
    EXPECT_EQ (about.getBounds(), juce::Rectangle<int> (0, 0, 3000, 740));
    // Centred in the dialog with integer rounding: (3000 - 750) / 2 = 1125 and (740 - 481) / 2 =
    // 129. The close button then sits 45 pixels in from the panel's top and right edges.
    EXPECT_EQ (about.getPanelBounds(), juce::Rectangle<int> (1125, 129, 750, 481));
    EXPECT_EQ (about.getCloseButton().getBounds(), juce::Rectangle<int> (1785, 174, 45, 45));
    EXPECT_EQ (KXAboutModal::getTitle(), "Halcyon 480 Levelkeeper v1.0.2");

    // At 84 pixels a row, six entries take 504 of the 552, so adding or removing an entry changes
    // this height. The bounds are those before the 1.2 scaling checked next.
    EXPECT_EQ (panel().getMenu().getBounds(), juce::Rectangle<int> (0, 65, 621, 552)); // six entries
    EXPECT_FLOAT_EQ (panel().getMenu().getTransform().mat00, 1.2f);
}

TEST_F (ChromeTest, TheMenuFollowsTheUpdateStatus)
{
    auto& menu = panel().getMenu();

    // The test's address is empty: no check, and the menu says so rather than "Network failed".
    EXPECT_EQ (menu.getItems()[0].text, "Update Check Off");
    EXPECT_FALSE (menu.getItems()[0].enabled);

    // After a failed check.
    LocalHttpServer server (LocalHttpServer::Behaviour::answer, 500, "");
    processor.getUpdateManager().checkAutomatically (juce::URL (server.url()));
    // Pumps rather than sleeps, so that message thread work can go on while the check runs. The
    // count of rounds keeps a check that never ends from hanging the test.
    for (int waited = 0; waited < 100 && processor.getUpdateManager().isChecking(); ++waited)
        pumpMessages (20);
    // One more round after the check has ended, so the menu can take up its result.
    pumpMessages (20);
    // An absent status, 0 and an unknown number such as 7 must all read as a failure, and 2 alone
    // makes the entry clickable.
    const std::tuple<juce::var, const char*, bool> cases[] = {
        { juce::var(), "Network failed", false },
        { 0, "Network failed", false },
        { 1, "Up to date!", false },
        { 2, "Update now!", true },
        { 7, "Network failed", false },
    };
    for (const auto& [status, text, enabled] : cases)
    {
        processor.getUpdateManager().status = status;
        pumpMessages (20);
        EXPECT_EQ (menu.getItems()[0].text, text);
        EXPECT_EQ (menu.getItems()[0].enabled, enabled) << text;
    }
    EXPECT_EQ (menu.getItems()[1].text, "Manual");
    EXPECT_EQ (menu.getItems()[2].text, "About");
}

TEST_F (ChromeTest, CheckNowFollowsAFailedCheckAndTheTickTurnsTheAutomaticCheckOffAndOn)
{
    auto& menu = panel().getMenu();
    auto& updates = processor.getUpdateManager();
    // Both references are read again after later changes, so they depend on the menu updating its
    // entries in place rather than building a new list.
    const auto& checkNow = menu.getItems()[KXMenu::checkNowIndex];
    const auto& automatic = menu.getItems()[KXMenu::automaticIndex];
    EXPECT_EQ (checkNow.text, "Check Now");
    EXPECT_EQ (automatic.text, "Check for Updates Automatically");
    EXPECT_EQ (automatic.tick, std::optional<bool> (true));
    EXPECT_FALSE (checkNow.enabled) << "no address to ask";

    // A failed check (this one, or one earlier today) offers "Check Now", which asks again.
    LocalHttpServer server (LocalHttpServer::Behaviour::answer, 500, "");
    updates.checkAutomatically (juce::URL (server.url()));
    for (int waited = 0; waited < 100 && updates.isChecking(); ++waited)
        pumpMessages (20);
    pumpMessages (20);
    EXPECT_EQ (menu.getItems()[0].text, "Network failed");
    // Calling onClick directly bypasses the enabled flag, so the test has to stop here if the
    // entry is disabled.
    ASSERT_TRUE (checkNow.enabled);
    // The automatic check has already connected to this server, so the count is compared with its
    // value before the click rather than with 1.
    const auto before = server.connectionCount();
    checkNow.onClick();
    EXPECT_FALSE (checkNow.enabled) << "while the check runs";
    for (int waited = 0; waited < 100 && updates.isChecking(); ++waited)
        pumpMessages (20);
    EXPECT_EQ (server.connectionCount(), before + 1);

    // The tick: off is stored and shown, and the next instance asks nothing.
    automatic.onClick();
    pumpMessages (20);
    EXPECT_EQ (automatic.tick, std::optional<bool> (false));
    EXPECT_EQ (menu.getItems()[0].text, "Update Check Off");
    // The fallback passed here is true, so only a value really stored as false can satisfy this.
    EXPECT_FALSE (processor.getProperties()->getCommonSettings (true)->getBoolValue (KXUpdateManager::automaticKey, true));
    HalcyonC480Processor another;
    // A second processor sees the choice through the common settings. It is given a working
    // address, so being switched off cannot come from having nothing to ask.
    another.getUpdateManager().checkAutomatically (juce::URL (server.url()));
    EXPECT_TRUE (another.getUpdateManager().isSwitchedOff());
    automatic.onClick();
    EXPECT_EQ (automatic.tick, std::optional<bool> (true));

    // The menu is as wide as its longest entry.
    EXPECT_GE ((float) menu.getWidth(), KXFonts::medium ((float) KXMenu::fontHeight).getStringWidthFloat (automatic.text));
}

TEST_F (ChromeTest, MenuPressesRunAnEnabledEntryAndAnyPressClosesTheMenu)
{
    juce::StringArray opened;
    KXPlatform::openWebPage = [&opened] (const juce::URL& url)
    { opened.add (url.toString (false)); };

    auto& menu = panel().getMenu();
    // Plays one whole press: show, hover, press, hide. The event is built by hand because the
    // mouseEvent helper, as used here, takes no buttons, and the right button has to be tried too.
    auto press = [&menu] (float y, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
    {
        menu.show();
        const juce::Point<float> at (100.0f, y);
        menu.mouseMove (mouseEvent (menu, at, at));
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), at, buttons, 1.0f, 0, 0, 0, 0, &menu, &menu, now, at, now, 1, false);
        menu.mouseDown (event);
        menu.hide(); // what the global listener then does
    };

    // Rows are hovered from 31.2 pixels down: 31 is the first entry, 30 none.
    const juce::Point<float> row0 (100.0f, 31.0f), margin (100.0f, 30.0f);
    menu.mouseMove (mouseEvent (menu, row0, row0));
    EXPECT_EQ (menu.getHoveredIndex(), 0);
    menu.mouseMove (mouseEvent (menu, margin, margin));
    EXPECT_EQ (menu.getHoveredIndex(), -1);

    // 31.2 + 84 + 10 = 125.2, which is 10 pixels into the second row (115.2 to 199.2).
    press (31.2f + 84.0f + 10.0f); // "Manual"
    EXPECT_EQ (opened, juce::StringArray (HALCYON_MANUAL_URL));

    press (31.2f + 2 * 84.0f + 10.0f); // "About"
    EXPECT_TRUE (panel().getAboutDialog().isVisible());
    panel().getAboutDialog().setVisible (false);

    press (31.2f + 10.0f); // "Network failed": disabled
    press (20.0f); // the margin
    press (31.2f + 84.0f + 10.0f, juce::ModifierKeys::rightButtonModifier);
    // The one page is from the "Manual" press above; the three presses since then must add
    // nothing.
    EXPECT_EQ (opened.size(), 1) << "neither a disabled entry, the margin nor the right button runs anything";
    EXPECT_FALSE (panel().getUpdateDialog().isVisible());

    processor.getUpdateManager().status = 2;
    pumpMessages (20);
    press (31.2f + 10.0f);
    EXPECT_TRUE (panel().getUpdateDialog().isVisible()) << "\"Update now!\" opens the update dialog";
}

TEST_F (ChromeTest, TheLogoOpensTheMenuAndTheNextPressAnywhereClosesIt)
{
    auto& menu = panel().getMenu();
    // triggerClick only posts the click, so the menu opens while messages are pumped.
    panel().getHeader().getLogo().triggerClick();
    pumpMessages (10);
    ASSERT_TRUE (menu.isVisible());

    // The desktop hands every press in the plug-in's windows to the listener.
    auto& mix = panel().getFrontPanel().mix;
    const auto centre = mix.getLocalBounds().getCentre().toFloat();
    GlobalMouseListener<KXMenu> listener (&menu);
    // Passing true makes the listener skip one press. The first mouseDown below uses that up, and
    // the second one closes the menu.
    listener.activate (true);
    listener.mouseDown (mouseEvent (mix, centre, centre));
    EXPECT_TRUE (menu.isVisible()) << "a press it was told to ignore";
    listener.mouseDown (mouseEvent (mix, centre, centre));
    EXPECT_FALSE (menu.isVisible());
}

TEST_F (ChromeTest, TheSkinSwitchAlwaysFlipsTheSkinAsAGesture)
{
    // Stands in for a host and notes the order of gesture begins and ends. The two empty overrides
    // are there because JUCE declares them pure virtual.
    struct Recorder : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { gestures.add ("begin " + juce::String (index)); }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { gestures.add ("end " + juce::String (index)); }
        juce::StringArray gestures;
    } host;
    processor.addListener (&host);

    auto& skinSwitch = panel().getHeader().getSkinSwitch();
    ASSERT_FALSE (processor.getGuiState());
    skinSwitch.triggerClick();
    pumpMessages (10);
    EXPECT_TRUE (processor.getGuiState());
    // The skin is parameter 9, and its change must be wrapped in one matching begin and end.
    EXPECT_EQ (host.gestures, juce::StringArray ("begin 9", "end 9"));

    // MODE changed elsewhere (a preset, automation): the next click still flips it.
    processor.setGuiState (false);
    skinSwitch.triggerClick();
    pumpMessages (10);
    EXPECT_TRUE (processor.getGuiState());
    skinSwitch.triggerClick();
    pumpMessages (10);
    EXPECT_FALSE (processor.getGuiState());

    // A click on a word chooses its skin, once: the shown one changes nothing.
    const auto layout = panel().getHeader().getSwitchLayout();
    const auto clickAt = [&skinSwitch] (juce::Rectangle<int> area)
    {
        // Turns header coordinates into the switch's own. The vintage label's centre is (2511,
        // 40), and taking away (2396, 13) gives (115, 27).
        const auto at = (area.getCentre() - skinSwitch.getPosition()).toFloat();
        // Button makes its mouse handlers protected, while they are public in Component, hence the
        // cast.
        auto& component = static_cast<juce::Component&> (skinSwitch);
        component.mouseDown (mouseEvent (skinSwitch, at, at));
        component.mouseUp (mouseEvent (skinSwitch, at, at));
        pumpMessages (10);
    };
    host.gestures.clear();
    clickAt (layout.vintageLabel);
    EXPECT_TRUE (processor.getGuiState());
    clickAt (layout.vintageLabel);
    EXPECT_TRUE (processor.getGuiState());
    EXPECT_EQ (host.gestures, juce::StringArray ("begin 9", "end 9")) << "one gesture, for the change alone";
    clickAt (layout.modernLabel);
    EXPECT_FALSE (processor.getGuiState());
    clickAt (layout.body);
    EXPECT_TRUE (processor.getGuiState()) << "the switch itself flips";

    // The recorder is a local and the processor outlives it, so it must be unregistered before the
    // body ends.
    processor.removeListener (&host);
}

TEST_F (ChromeTest, TheUpdateDialogOpensTheDownloadPageAndClosingMarksItSeen)
{
    juce::StringArray opened;
    KXPlatform::openWebPage = [&opened] (const juce::URL& url)
    { opened.add (url.toString (false)); };
    auto& settings = *processor.getProperties()->getCommonSettings (true);
    // Set to true first, so that the false read at the end can only come from closing the dialog.
    settings.setValue (KXUpdateManager::settingsKey, true);

    auto& dialog = panel().getUpdateDialog();
    dialog.setVisible (true);
    dialog.getUpdateButton().triggerClick();
    pumpMessages (10);
    EXPECT_EQ (opened, juce::StringArray (HALCYON_DOWNLOAD_URL));
    EXPECT_TRUE (dialog.isVisible()) << "the dialog stays open";

    dialog.getCloseButton().triggerClick();
    pumpMessages (10);
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_FALSE (settings.getBoolValue (KXUpdateManager::settingsKey, true));
}

TEST_F (ChromeTest, EscOrAClickOutsideClosesTheDialogsAndAClickOnThePanelDoesNot)
{
    for (KXModal* dialog : { (KXModal*) &panel().getAboutDialog(), (KXModal*) &panel().getUpdateDialog() })
    {
        dialog->setVisible (true);
        const auto inside = dialog->getPanelBounds().getCentre().toFloat();
        dialog->mouseDown (mouseEvent (*dialog, inside, inside));
        EXPECT_TRUE (dialog->isVisible());
        const juce::Point<float> outside (5.0f, 5.0f);
        dialog->mouseDown (mouseEvent (*dialog, outside, outside));
        EXPECT_FALSE (dialog->isVisible());

        dialog->setVisible (true);
        // Returning false leaves a key for other components to handle; Esc is consumed.
        EXPECT_FALSE (dialog->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
        EXPECT_TRUE (dialog->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
        EXPECT_FALSE (dialog->isVisible());
    }
}
} // namespace

namespace
{
TEST (WebPages, WhenNoBrowserCanBeOpenedTheAddressIsShownToCopy)
{
    // openWebPage has to be the real function here; only showAddress is replaced.
    KXPlatform::restoreDefaults();
    juce::StringArray shown;
    KXPlatform::showAddress = [&shown] (const juce::URL& address)
    { shown.add (address.toString (true)); };

    const auto folder = makeScratchFolder ("opener");
    const auto received = folder.getChildFile ("argument");
    const auto* path = std::getenv ("PATH");
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    const juce::String savedPath (path != nullptr ? path : "");
    // With the scratch folder as the whole PATH, an opener installed on the machine cannot be
    // found, so no real browser starts. The change affects the whole process and is undone at the
    // end.
    setenv ("PATH", folder.getFullPathName().toRawUTF8(), 1);

    // The opener gets the address as one argument, whatever it holds.
    const juce::URL address ("https://kaleidobox.audio/manual?a=1&b=$(true) ;x");
    const std::pair<const char*, bool> cases[] = {
        { nullptr, true }, // no opener on the PATH at all
        { "exit 3", true }, // it found nothing to open the page with
        { "exit 0", false },
    };
    for (auto [script, expectShown] : cases)
    {
        shown.clear();
        received.deleteFile();
        const auto opener = folder.getChildFile ("xdg-open");
        opener.deleteFile();
        if (script != nullptr)
        {
            // The script notes its argument before it exits, so the address can be checked for the
            // failing opener too. It names /bin/sh in full, since the PATH no longer leads there.
            ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\nprintf '%s' \"$1\" > '" + received.getFullPathName() + "'\n" + script + "\n", false, false, "\n"));
            ASSERT_TRUE (opener.setExecutePermission (true));
        }

        KXPlatform::openWebPage (address);
        // Without an opener only the shown address ends the wait; with one, the file it writes
        // does so as well.
        for (int i = 0; i < 100 && shown.isEmpty() && (script == nullptr || ! received.existsAsFile()); ++i)
            pumpMessages (20);
        // The file can appear before the script's exit code is known. This extra time lets a
        // failure show the address, and lets an unwanted one turn up after "exit 0".
        pumpMessages (300);

        EXPECT_EQ (shown.size(), expectShown ? 1 : 0) << (script != nullptr ? script : "no opener");
        if (expectShown)
            EXPECT_EQ (shown[0], address.toString (true));
        if (script != nullptr)
            EXPECT_EQ (received.loadFileAsString(), address.toString (true));
    }

    setenv ("PATH", savedPath.toRawUTF8(), 1);
    KXPlatform::restoreDefaults();
}
} // namespace

namespace
{
TEST (WebPages, TheAddressWindowShowsTheWholeAddressWrapped)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "no display";
    KXPlatform::restoreDefaults();
    const juce::URL address ("https://kaleidobox.audio/products/halcyon-480-levelkeeper/manual/getting-started?from=plugin&version=1.0.2");
    KXPlatform::showAddress (address);

    // The window is not returned by showAddress, so it is found as the current modal component,
    // and its text box by the name "address".
    auto* window = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (window, nullptr);
    juce::TextEditor* text = nullptr;
    for (auto* child : window->getChildren())
        if (child->getName() == "address")
            text = dynamic_cast<juce::TextEditor*> (child);
    ASSERT_NE (text, nullptr);
    EXPECT_EQ (text->getText(), address.toString (true));
    EXPECT_LE (text->getTextWidth(), text->getWidth()) << "wrapped, not cut";
    EXPECT_LE (text->getTextHeight(), text->getHeight());
    window->exitModalState (0);
    // The modal state is wound up through the message loop, so this finishes the closing before
    // the next test. The window may be deleted here and must not be used afterwards.
    pumpMessages (20);
}
} // namespace
