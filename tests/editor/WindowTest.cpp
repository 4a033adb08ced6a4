// The plug-in's window as a host shows it: size limits and shape, the scale
// remembered in the shared settings file (whatever that file holds), the
// update notice, skin changes from the audio thread, and many opens and
// closes while audio runs.

#include "EditorTestSupport.h"
#include "TestSupport.h"
#include "editor/HalcyonAudioProcessorEditor.h"

#include <gtest/gtest.h>

#include <thread>

using namespace halcyon::test;

namespace
{
// Opens editor windows on a real processor and checks their size, menu, help text, update dialog
// and skin. The scale and the update flag live in one settings file shared by processors, so what
// a window stores is what the next one opens with; SetUp removes both keys before each test. Much
// of a change reaches the window through the message loop, so tests act, pump messages and then
// look. The thread tests change parameters elsewhere while this thread runs the window, and join
// that thread before the processor goes.
class WindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        settings().removeValue (HalcyonAudioProcessorEditor::sizeRatioKey);
        settings().removeValue (KXUpdateManager::settingsKey);
        settings().saveIfNeeded();
    }

    juce::PropertiesFile& settings() { return *processor.getProperties()->getCommonSettings (true); }

    HalcyonC480Processor processor;
};

TEST_F (WindowTest, KeepsItsShapeWithinItsLimits)
{
    HalcyonAudioProcessorEditor window (processor);
    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (0, 0, 1200, 296)) << "no stored size: 0.4 of the design";

    // Each pair is a request and the bounds it must end up as. Widths are held between 750 and
    // 2000 and the height follows the 3000 by 740 design: 2000 * 740 / 3000 is 493.3, so 493, and
    // 750 gives 185. The third request is within the limits and in shape, so it passes unchanged.
    const std::pair<juce::Rectangle<int>, juce::Rectangle<int>> asked[] = {
        { { 0, 0, 5000, 1233 }, { 0, 0, 2000, 493 } },
        { { 0, 0, 100, 25 }, { 0, 0, 750, 185 } },
        { { 0, 0, 1500, 370 }, { 0, 0, 1500, 370 } },
    };
    for (auto [request, expected] : asked)
    {
        window.setBoundsConstrained (request);
        EXPECT_EQ (window.getBounds(), expected) << request.toString();
    }
}

TEST_F (WindowTest, RemembersItsScaleForTheNextWindow)
{
    {
        HalcyonAudioProcessorEditor window (processor);
        window.setSize (1500, 370);
        EXPECT_FLOAT_EQ ((float) settings().getDoubleValue (HalcyonAudioProcessorEditor::sizeRatioKey), 0.5f);
    }

    // Another instance shares the file.
    HalcyonC480Processor other;
    HalcyonAudioProcessorEditor next (other);
    EXPECT_EQ (next.getBounds(), juce::Rectangle<int> (0, 0, 1500, 370));

    // At the smaller size the header still takes design rows 0 to 79.
    next.setSize (1200, 296);
    auto& panel = next.getMainPanel();
    // The header keeps design coordinates at any window size and the panel's transform does the
    // scaling: at 0.4 its 80 design rows cover 32 pixels of the window, while its own bounds stay
    // 3000 by 80.
    EXPECT_EQ (panel.getHeader().getBounds(), juce::Rectangle<int> (0, 0, 3000, 80));
    EXPECT_FLOAT_EQ (panel.getTransform().mat00, 0.4f);
}

TEST_F (WindowTest, AnyStoredScaleOpensAWindowWithinTheLimits)
{
    // The first three lie outside the limits, the text reads as 0, and NaN compares false with any
    // number, so a plain pair of < and > tests would not catch it. The last two sit at the limits,
    // 0.6666667 being a hair above 2000 / 3000.
    const juce::var stored[] = { 0.0, -1.0, 10.0, "large", std::numeric_limits<double>::quiet_NaN(), 0.25, 0.6666667 };
    for (const auto& value : stored)
    {
        settings().setValue (HalcyonAudioProcessorEditor::sizeRatioKey, value);
        HalcyonAudioProcessorEditor window (processor);
        EXPECT_GE (window.getWidth(), 750) << value.toString();
        EXPECT_LE (window.getWidth(), 2000) << value.toString();
        // The height is a whole number of pixels, so the ratio is slightly off the design's: 2000
        // / 493 is 4.057 against 4.054. The tolerance leaves room for that.
        EXPECT_NEAR ((double) window.getWidth() / window.getHeight(), 3000.0 / 740.0, 0.02) << value.toString();

        const auto saved = settings().getDoubleValue (HalcyonAudioProcessorEditor::sizeRatioKey);
        EXPECT_TRUE (saved >= 0.25 - 1.0e-6 && saved <= 2000.0 / 3000.0 + 1.0e-6) << "stored back as " << saved;
    }
}

TEST_F (WindowTest, AnArmedNoticeShowsTheUpdateDialogOnceAndLeavesItUp)
{
    // The check found a new version before any editor was open: status 2, flag armed.
    auto& updates = processor.getUpdateManager();
    updates.latestVersion = "1.1.0";
    updates.onReceivedUpdateInfo ("1.1.0");
    pumpMessages (20);
    // Here and below the default handed to getBoolValue is the opposite of the expected answer, so
    // a missing key fails the check just as a wrong value does.
    ASSERT_TRUE (settings().getBoolValue (KXUpdateManager::settingsKey, false));

    {
        HalcyonAudioProcessorEditor window (processor);
        auto& dialog = window.getMainPanel().getUpdateDialog();
        EXPECT_TRUE (dialog.isVisible()) << "shown at once";
        pumpMessages (50);
        EXPECT_TRUE (dialog.isVisible()) << "and stays up";
        EXPECT_FALSE (settings().getBoolValue (KXUpdateManager::settingsKey, true)) << "shown once per machine";
        EXPECT_TRUE (dialog.getText().contains ("Latest version: 1.1.0\nYour version: 1.0.2"));

        // triggerClick posts the click instead of running it at once, so the dialog can close only
        // after messages have been pumped.
        dialog.getCloseButton().triggerClick();
        pumpMessages (20);
        EXPECT_FALSE (dialog.isVisible());
    }

    HalcyonAudioProcessorEditor again (processor);
    EXPECT_FALSE (again.getMainPanel().getUpdateDialog().isVisible());
}

TEST_F (WindowTest, AFlagArmedBeforeAnyAnswerShowsTheDialogAndTheNextStatusClearsIt)
{
    // Only the flag is set and no status has come in. The dialog shows, but the flag must stay set
    // until a status arrives.
    settings().setValue (KXUpdateManager::settingsKey, true);
    HalcyonAudioProcessorEditor window (processor);
    EXPECT_TRUE (window.getMainPanel().getUpdateDialog().isVisible());
    EXPECT_TRUE (settings().getBoolValue (KXUpdateManager::settingsKey, false));

    processor.getUpdateManager().status = 1;
    pumpMessages (30);
    EXPECT_FALSE (settings().getBoolValue (KXUpdateManager::settingsKey, true));
}

TEST_F (WindowTest, HoverHelpReachesTheFooterAndLeavingClearsIt)
{
    HalcyonAudioProcessorEditor window (processor);
    auto& slope = window.getFrontPanel().slope;
    const juce::Point<float> inside (3.0f, 3.0f);
    slope.mouseEnter (mouseEvent (slope, inside, inside));
    pumpMessages (20);
    EXPECT_EQ (window.getMainPanel().getFooter().getHelpLabel().getText(), "Slope: Ratio control from 100:1 to 1.1:1.");
    slope.mouseExit (mouseEvent (slope, inside, inside));
    pumpMessages (20);
    EXPECT_EQ (window.getMainPanel().getFooter().getHelpLabel().getText(), "");
}

/** The open popup menu's window, if any. */
juce::Component* openMenuWindow()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->getName() == "menu" && c->isVisible())
            return c;
    return nullptr;
}

TEST_F (WindowTest, ThePresetMenuIsReadableAndAsWideAsThePresetBarAtEverySize)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    for (auto width : { 750, 1200, 2000 })
    {
        HalcyonAudioProcessorEditor window (processor);
        window.setSize (width, juce::roundToInt (width / window.getConstrainer()->getFixedAspectRatio()));
        window.addToDesktop (0);
        window.setVisible (true);
        pumpMessages (50);

        auto& bar = window.getMainPanel().getPresetPanel();
        auto& label = bar.presetLabel;
        // The tests share one X display: a window of another test taking the focus makes
        // JUCE dismiss a menu at once, so a menu that never appears is asked for again.
        juce::Component* menu = nullptr;
        for (int attempt = 0; attempt < 5 && menu == nullptr; ++attempt)
        {
            label.mouseDown (mouseEvent (label, { 5.0f, 5.0f }, { 5.0f, 5.0f }));
            for (int i = 0; i < 50 && menu == nullptr; ++i)
            {
                pumpMessages (10);
                menu = openMenuWindow();
            }
        }
        ASSERT_NE (menu, nullptr) << width;

        // Drawn at the desktop's own scale, not the panel's, in the menu font's full size.
        const auto scale = menu->getDesktopScaleFactor();
        const auto textHeight = menu->getLookAndFeel().getPopupMenuFont().getHeight() * scale;
        EXPECT_GE (textHeight, 12.0f) << width;
        EXPECT_GE (menu->getScreenBounds().getWidth(), bar.getScreenBounds().getWidth()) << width;
        EXPECT_GE (menu->getScreenBounds().getY(), bar.getScreenBounds().getBottom() - 1) << width << ": below the bar";

        // The menu has to be gone before the next width is tried, or openMenuWindow could return
        // this one again.
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages (50);
    }
}

/** Runs blocks on a thread of its own and, as a host's automation does, moves every
    parameter in turn from there (MODE included, so the skin keeps changing). */
class AudioThread
{
public:
    explicit AudioThread (HalcyonC480Processor& p)
        : processor (p)
    {
        // Preparing comes before the thread starts, so its first processBlock meets a prepared
        // processor. Starting the thread in the constructor's body also means that stop is already
        // initialised when the loop reads it.
        processor.prepareToPlay (48000.0, 256);
        worker = std::thread ([this]
                              {
                                  juce::AudioBuffer<float> block (2, 256);
                                  juce::MidiBuffer midi;
                                  const auto& parameters = processor.getParameters();
                                  for (int n = 0; ! stop; ++n)
                                  {
                                      block.clear();
                                      processor.processBlock (block, midi);
                                      // The value jumps about between 0.0 and 1.0: n = 0, 1, 2, 3
                                      // give 0.0, 0.7, 0.3, 1.0. With ten parameters and a cycle
                                      // of eleven values the pairing shifts each time round, so a
                                      // parameter meets all eleven values within 110 blocks.
                                      parameters[n % parameters.size()]->setValueNotifyingHost ((float) ((n * 7) % 11) / 10.0f);
                                      std::this_thread::sleep_for (std::chrono::microseconds (200));
                                  } });
    }

    ~AudioThread()
    {
        // The thread reads stop and processor through this object, so it must have ended before
        // the members are destroyed. A std::thread destroyed while still joinable would also end
        // the process.
        stop = true;
        worker.join();
    }

private:
    HalcyonC480Processor& processor;
    std::atomic<bool> stop { false };
    std::thread worker;
};

TEST_F (WindowTest, AModeChangeFromTheAudioThreadSwapsTheSkinWithoutAnyMouseEvent)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    HalcyonAudioProcessorEditor window (processor);
    window.addToDesktop (0);
    window.setVisible (true);
    auto& panel = window.getFrontPanel();
    processor.setGuiState (false);
    pumpMessages (50);
    ASSERT_EQ (panel.input.getBounds(), juce::Rectangle<int> (246, 147, 270, 278));

    // Parameter 9 is MODE. The join comes before the pump, so the change is complete by then and
    // the message loop alone has to carry it to the panel.
    std::thread automation ([this]
                            { processor.getParameters()[9]->setValueNotifyingHost (1.0f); });
    automation.join();
    pumpMessages (200);
    EXPECT_EQ (panel.input.getBounds(), juce::Rectangle<int> (244, 139, 292, 274));
    EXPECT_TRUE (panel.input.getImageState());
}

TEST_F (WindowTest, OpeningAndClosingWhileAudioAndAutomationRunBreaksNothing)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    AudioThread audio (processor);
    for (int i = 0; i < 200; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> window (processor.createEditorIfNeeded());
        window->addToDesktop (0);
        window->setVisible (true);
        // Every tenth window gets about 30 ms and the others 2 ms, so closing catches windows at
        // different stages of opening and painting.
        pumpMessages (i % 10 == 0 ? 30 : 2);
        // JUCE expects the processor to be told before its editor is deleted; createEditorIfNeeded
        // can then make a new one on the next pass.
        processor.editorBeingDeleted (window.get());
        window.reset();
    }
    pumpMessages (30); // posted repaints of closed windows arrive to nobody
}
} // namespace
