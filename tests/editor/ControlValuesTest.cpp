// What a user reads and sets at the controls: the value in the footer and in the bubble
// after every kind of move, typed values, keys, and a window that fits its screen.

#include "EditorTestSupport.h"
#include "TestSupport.h"
#include "editor/HalcyonAudioProcessorEditor.h"

#include <gtest/gtest.h>

using namespace halcyon::test;

namespace
{
// Drives the plug-in window with hand-made mouse, key and focus calls, then compares the parameter
// with the text in the footer, the bubble and the typing field. The fixture owns one processor and
// one full editor window; panel() reaches the controls and overlay() the bubble and the field. A
// move runs from the control to the parameter and on to the labels, partly through posted
// messages, so tests pump the message loop before reading a label. The window size tests check how
// widthToFit limits the width and when the size ratio in the common settings is rewritten.
class ControlValuesTest : public testing::Test
{
protected:
    // The common settings are a file and outlast a single test, so a ratio stored by one test
    // could size the windows of the next. The members are built before SetUp runs, so the
    // fixture's own window already exists when the key is removed.
    void SetUp() override
    {
        auto& settings = *processor.getProperties()->getCommonSettings (true);
        settings.removeValue (HalcyonAudioProcessorEditor::sizeRatioKey);
        settings.saveIfNeeded();
    }

    /** The parameter's text of its current value, with its unit. */
    juce::String textNow (const char* id)
    {
        // The unit is added after a space, and a parameter with an empty label gets no trailing
        // space. The result is compared whole with the footer and bubble texts, so even a stray
        // space would fail.
        auto* p = processor.getParameterTree().getParameter (id);
        return p->getCurrentValueAsText() + (p->getLabel().isNotEmpty() ? " " + p->getLabel() : juce::String());
    }

    juce::String footerValue() { return window->getMainPanel().getFooter().getValueLabel().getText(); }
    ValueOverlay& overlay() { return window->getMainPanel().getValueOverlay(); }
    HalcyonEditor& panel() { return window->getFrontPanel(); }

    // Must stay declared before the window: members are destroyed in reverse order, so the editor
    // goes first, while the processor it was built on still exists.
    HalcyonC480Processor processor;
    std::unique_ptr<HalcyonAudioProcessorEditor> window = std::make_unique<HalcyonAudioProcessorEditor> (processor);
};

// In the component's own coordinates, as its mouse handlers expect, not in those of its parent.
juce::Point<float> middle (juce::Component& c) { return c.getLocalBounds().getCentre().toFloat(); }

TEST_F (ControlValuesTest, TheFooterAndTheBubbleShowTheNewValueAfterEveryMove)
{
    struct Case
    {
        const char* name;
        const char* id;
        // A plain function pointer, so the table names a control without holding a panel; the
        // lambda is called with the fixture's panel when the case runs.
        FilmStripController& (*control) (HalcyonEditor&);
        void (*move) (FilmStripController&);
    };
    const Case cases[] = {
        { "drag", "INPUT", [] (HalcyonEditor& e) -> FilmStripController&
          { return e.input; },
          [] (FilmStripController& c)
          { drag (c, { 0.0f, -125.0f }); } },
        { "wheel notch", "INPUT", [] (HalcyonEditor& e) -> FilmStripController&
          { return e.input; },
          [] (FilmStripController& c)
          {
              const auto now = juce::Time::getCurrentTime();
              // Empty modifiers and a click count of 0: the wheel turns with no button held.
              const juce::MouseEvent e { juce::Desktop::getInstance().getMainMouseSource(), middle (c), {}, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, middle (c), now, 0, false };
              // Half a unit of vertical travel, neither reversed, smooth nor inertial, which is
              // how a notched wheel reports itself.
              c.mouseWheelMove (e, juce::MouseWheelDetails { 0.0f, 0.5f, false, false, false });
          } },
        { "double-click reset", "INPUT", [] (HalcyonEditor& e) -> FilmStripController&
          { return e.input; },
          [] (FilmStripController& c)
          { c.mouseDoubleClick (mouseEvent (c, middle (c), middle (c), 2)); } },
        { "selector click", "METER", [] (HalcyonEditor& e) -> FilmStripController&
          { return e.meter; },
          [] (FilmStripController& c)
          { c.mouseDown (mouseEvent (c, middle (c), middle (c)));
            // Released at the point of the press, so this is a click and not a drag.
            c.mouseUp (mouseEvent (c, middle (c), middle (c))); } },
        { "release time", "RELEASE", [] (HalcyonEditor& e) -> FilmStripController&
          { return e.release; },
          [] (FilmStripController& c)
          { drag (c, { 0.0f, 40.0f }); } },
    };

    // The cases run in order on one processor, so each INPUT move starts where the last one ended.
    // Starting at -40 keeps the value away from its default of -25, or the double-click reset
    // would have nothing to change.
    setParameter (processor, "INPUT", -40.0f);
    for (const auto& c : cases)
    {
        auto& control = c.control (panel());
        const auto inside = middle (control);
        // The pointer has to be over the control first, as for a real user; the matching exit at
        // the end of the loop lets the next case begin with a fresh entry.
        control.mouseEnter (mouseEvent (control, inside, inside));
        const auto before = textNow (c.id);
        c.move (control);
        pumpMessages (20);
        // Guards the checks below: if a move did nothing, the old labels would still agree with
        // the old value and the case would pass for no reason.
        EXPECT_NE (textNow (c.id), before) << c.name << ": the move changed the value";
        EXPECT_EQ (footerValue(), textNow (c.id)) << c.name;
        EXPECT_TRUE (overlay().getBubble().isVisible()) << c.name;
        EXPECT_EQ (overlay().getBubble().getText(), textNow (c.id)) << c.name;
        control.mouseExit (mouseEvent (control, inside, inside));
    }

    // Gone shortly after the pointer leaves.
    pumpMessages (ValueOverlay::hideDelayMs + 100);
    // The wait is 100 ms longer than the delay itself, which leaves the timer room to fire late.
    EXPECT_FALSE (overlay().getBubble().isVisible());
}

TEST_F (ControlValuesTest, TheBubbleHasTheDesktopsSizeAtEveryWindowSize)
{
    for (auto width : { 750, 1200, 2000 })
    {
        // Keeps the 3000 by 740 design shape: a width of 1200 gives a height of 296.
        window->setSize (width, width * 740 / 3000);
        auto& input = panel().input;
        const auto inside = middle (input);
        input.mouseEnter (mouseEvent (input, inside, inside));
        const auto& bubble = overlay().getBubble();
        // Converts through the transforms between bubble and window. The content is scaled with
        // the window, so a bubble of fixed design size would measure differently at 750 and at
        // 2000; the same height at each width shows that the scale is cancelled out. The tolerance
        // of 1.5 allows for rounding to whole pixels.
        const auto onWindow = window->getLocalArea (&bubble, bubble.getLocalBounds());
        EXPECT_NEAR (onWindow.getHeight(), ValueOverlay::textHeight + 8, 1.5) << width;
        const auto knob = window->getLocalArea (&input, input.getLocalBounds());
        EXPECT_NEAR (onWindow.getCentreX(), knob.getCentreX(), 1.5) << width;
        EXPECT_GE (onWindow.getY(), knob.getBottom()) << width << ": below the knob";
        input.mouseExit (mouseEvent (input, inside, inside));
    }
}

TEST_F (ControlValuesTest, ARightClickOpensAFieldWhereEnterSetsAndEscCancels)
{
    auto& output = panel().output;
    const auto inside = middle (output);
    // Presses and releases the right button without moving, and reports whether the field came up.
    const auto open = [&]
    {
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent right { juce::Desktop::getInstance().getMainMouseSource(), inside, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &output, &output, now, inside, now, 1, false };
        output.mouseDown (right);
        output.mouseUp (right);
        return overlay().getField().isVisible();
    };
    const auto type = [&] (const char* text, int key)
    {
        // Replaces the whole text and hands the key straight to the field, so no keyboard focus or
        // desktop window is needed.
        overlay().getField().setText (text);
        overlay().getField().keyPressed (juce::KeyPress (key));
        pumpMessages (10); // the field posts its keys
        return parameterValue (processor, "OUTPUT");
    };

    ASSERT_TRUE (open());
    EXPECT_EQ (overlay().getField().getText(), "-25.0 dB") << "the current value to edit";
    EXPECT_FLOAT_EQ (parameterValue (processor, "OUTPUT"), -25.0f) << "a right-click never drags";
    EXPECT_FLOAT_EQ (type ("-12.5", juce::KeyPress::returnKey), -12.5f);
    EXPECT_FALSE (overlay().getField().isVisible());

    // The rows build on each other, starting from the -12.5 set above. "-3" is dropped by Esc, and
    // "loud" holds no number, so both leave -12.5. "-90 dB" is held to the lower end, -50, and
    // "+6" to the upper end, 0.
    const std::pair<const char*, float> cases[] = { { "-3", -12.5f }, { "loud", -12.5f }, { "-90 dB", -50.0f }, { "+6", 0.0f } };
    for (auto [text, expected] : cases)
    {
        ASSERT_TRUE (open());
        // Wrapped in a String so that the characters are compared; two const char pointers would
        // be compared by address.
        const auto key = juce::String (text) == "-3" ? juce::KeyPress::escapeKey : juce::KeyPress::returnKey;
        EXPECT_FLOAT_EQ (type (text, key), expected) << text;
        EXPECT_FALSE (overlay().getField().isVisible()) << text;
    }

    // Ctrl+click that does not move asks as well; Ctrl+drag stays the fine drag.
    const auto now = juce::Time::getCurrentTime();
    // Clears the overlay, so a visible field at the end can come from the Ctrl+click alone.
    overlay().hideAll();
    const juce::MouseEvent ctrl { juce::Desktop::getInstance().getMainMouseSource(), inside, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier), juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &output, &output, now, inside, now, 1, false };
    output.mouseDown (ctrl);
    output.mouseUp (ctrl);
    EXPECT_TRUE (overlay().getField().isVisible());
}

TEST_F (ControlValuesTest, KeysStepTheControlAndLeaveOtherKeysToTheHost)
{
    struct Case
    {
        FilmStripController& (*control) (HalcyonEditor&);
        const char* id;
        juce::KeyPress key;
        // Plain parameter values, not normalised ones. Where from equals to, the control is
        // already at the end of its range.
        float from, to;
    };
    // Worked steps: an arrow moves INPUT by 1 and SLOPE by 0.1, Shift cuts the INPUT step to 0.1,
    // and Page Up moves INPUT by 5. MIX goes down by 1 with Shift. The selectors move one position
    // for an arrow and for Page Up alike.
    const auto shift = juce::ModifierKeys::shiftModifier;
    // clang-format off
    const Case cases[] = {
        { [] (HalcyonEditor& e) -> FilmStripController& { return e.input; }, "INPUT", juce::KeyPress (juce::KeyPress::upKey), -25.0f, -24.0f },
        { [] (HalcyonEditor& e) -> FilmStripController& { return e.input; }, "INPUT", juce::KeyPress (juce::KeyPress::leftKey, shift, 0), -25.0f, -25.1f },
        { [] (HalcyonEditor& e) -> FilmStripController& { return e.input; }, "INPUT", juce::KeyPress (juce::KeyPress::pageUpKey), -25.0f, -20.0f },
        { [] (HalcyonEditor& e) -> FilmStripController& { return e.input; }, "INPUT", juce::KeyPress (juce::KeyPress::upKey), 0.0f, 0.0f },
        { [] (HalcyonEditor& e) -> FilmStripController& { return e.slope; }, "SLOPE", juce::KeyPress (juce::KeyPress::downKey), 2.0f, 1.9f },
        { [] (HalcyonEditor& e) -> FilmStripController& { return e.mix; }, "MIX", juce::KeyPress (juce::KeyPress::downKey, shift, 0), 50.0f, 49.0f },
        { [] (HalcyonEditor& e) -> FilmStripController& { return e.pad; }, "PAD", juce::KeyPress (juce::KeyPress::pageUpKey), 0.0f, 1.0f },
        { [] (HalcyonEditor& e) -> FilmStripController& { return e.pad; }, "PAD", juce::KeyPress (juce::KeyPress::rightKey), 1.0f, 2.0f },
        { [] (HalcyonEditor& e) -> FilmStripController& { return e.meter; }, "METER", juce::KeyPress (juce::KeyPress::downKey), 0.0f, 0.0f },
    };
    // clang-format on
    for (const auto& c : cases)
    {
        setParameter (processor, c.id, c.from);
        pumpMessages (70); // the panel's timer shows the value on the control
        // True is expected even at the end of a range, where nothing moves: the key still belongs
        // to the control and must not fall through to the host.
        EXPECT_TRUE (c.control (panel()).nudge (c.key)) << c.id << " " << c.key.getTextDescription();
        EXPECT_NEAR (parameterValue (processor, c.id), c.to, 1.0e-4f) << c.id << " " << c.key.getTextDescription();
    }

    for (auto other : { juce::KeyPress (juce::KeyPress::spaceKey), juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 'z'), juce::KeyPress (juce::KeyPress::tabKey) })
    {
        EXPECT_FALSE (panel().input.nudge (other)) << other.getTextDescription();
        // JUCE offers a key to the parent component when keyPressed returns false, so this result
        // is what lets the host have its shortcuts.
        EXPECT_FALSE (panel().input.keyPressed (other));
    }
}

TEST_F (ControlValuesTest, TabShowsTheFocusRingAndTheArrowsMoveTheFocusedControl)
{
    // Keyboard focus needs a component that is showing in a real desktop window, so the test
    // cannot run without a display.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "no display";
    window->addToDesktop (0);
    window->setTopLeftPosition (0, 0);
    window->setVisible (true);
    // With the real pointer resting on a control, an entry event could put that control's value
    // into the footer and the bubble.
    juce::Desktop::getInstance().getMainMouseSource().setScreenPosition ({ 1.0f, 1000.0f }); // over no control
    pumpMessages (50);

    panel().input.grabKeyboardFocus();
    EXPECT_FALSE (panel().input.showsFocusRing()) << "a click or a call gives no ring";
    // JUCE reports this as a focus change by the Tab key, while grabKeyboardFocus above counts as
    // a direct one. The ring depends on that difference.
    panel().input.moveKeyboardFocusToSibling (true);
    ASSERT_TRUE (panel().slope.hasKeyboardFocus (false)) << "Tab goes on to the knob beside, as the eye reads";
    EXPECT_TRUE (panel().slope.showsFocusRing());

    const auto before = parameterValue (processor, "SLOPE");
    // Sent to the panel, not to the knob, so this also checks that the panel passes the key on to
    // the focused control.
    EXPECT_TRUE (panel().keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_NEAR (parameterValue (processor, "SLOPE"), before + 0.1f, 1.0e-4f);
    EXPECT_FALSE (panel().keyPressed (juce::KeyPress (juce::KeyPress::spaceKey))) << "the host's transport key";
    pumpMessages (20);
    EXPECT_EQ (footerValue(), textNow ("SLOPE"));
    EXPECT_TRUE (overlay().getBubble().isVisible());
}

TEST_F (ControlValuesTest, AClickWithAShakingHandStillStepsASelector)
{
    auto& pad = panel().pad;
    const auto start = middle (pad);
    // 3 screen pixels at this window's scale, and JUCE already calls it dragged.
    const auto shake = start + juce::Point<float> (0.0f, -3.0f / std::sqrt (std::abs (window->getMainPanel().getTransform().getDeterminant())));
    // For a uniform scale s the determinant is s squared, so its root is s and the shake is 3 / s
    // design units long: 12 units at a scale of 0.25. A limit measured in design units would take
    // that for a drag in a small window.
    pad.mouseDown (mouseEvent (pad, start, start));
    pad.mouseDrag (mouseEvent (pad, shake, start, 1, true));
    pad.mouseUp (mouseEvent (pad, shake, start, 1, true));
    // One step up from 0; a small drag would have left the selector where it was.
    EXPECT_FLOAT_EQ (parameterValue (processor, "PAD"), 1.0f);
}

TEST (WindowFit, TheWidestWindowThatFitsAWorkArea)
{
    // The width loses 16 pixels: 1366 gives 1350 and 683 gives 667. In the short area 1021 is the
    // width whose height, at 740 / 3000, comes to about 252, which leaves 48 of the 300 rows. The
    // smaller of the limits wins.
    const std::pair<juce::Rectangle<int>, int> cases[] = {
        { { 0, 0, 2560, 1440 }, 2000 }, // the window's own limit
        { { 0, 0, 1366, 740 }, 1350 }, // a laptop, less its panel: the width decides
        { { 0, 0, 1280, 300 }, 1021 }, // a short area: the height decides
        { { 0, 0, 683, 384 }, 667 }, // 1366 × 768 at a desktop scale of 2
    };
    for (auto [area, width] : cases)
        EXPECT_EQ (HalcyonAudioProcessorEditor::widthToFit (area), width) << area.toString();
}

TEST_F (ControlValuesTest, AWindowLargerThanItsScreenShrinksAndCannotGrowPastIt)
{
    auto& settings = *processor.getProperties()->getCommonSettings (true);
    // Stored before the window is built, because the constructor reads it.
    settings.setValue (HalcyonAudioProcessorEditor::sizeRatioKey, 2000.0 / 3000.0);
    HalcyonAudioProcessorEditor big (processor);
    // Read back after construction, so that opening the window is also shown to keep a ratio of
    // about 0.667.
    const auto remembered = settings.getDoubleValue (HalcyonAudioProcessorEditor::sizeRatioKey);
    ASSERT_GT (remembered, 0.66);

    const juce::Rectangle<int> laptop (0, 0, 1366, 740);
    // The work area is passed in, so the result does not depend on the screen of the machine
    // running the test.
    big.fitToScreen (laptop);
    EXPECT_EQ (big.getWidth(), HalcyonAudioProcessorEditor::widthToFit (laptop));
    // Goes through the window's size limits, as a corner drag does; a plain setSize would bypass
    // them.
    big.setBoundsConstrained ({ 0, 0, 5000, 1233 });
    EXPECT_EQ (big.getWidth(), HalcyonAudioProcessorEditor::widthToFit (laptop)) << "a corner drag stops at the work area";
    EXPECT_EQ (settings.getDoubleValue (HalcyonAudioProcessorEditor::sizeRatioKey), remembered) << "the larger screen's size is still remembered";
    big.setSize (big.getWidth() - 2, big.getHeight()); // a host's frame takes a little more
    EXPECT_EQ (settings.getDoubleValue (HalcyonAudioProcessorEditor::sizeRatioKey), remembered);
    // 900 / 3000 is 0.3, and 222 is the matching height. This is well below the fitted width,
    // unlike the 2 pixels above, so it counts as a choice and replaces the remembered ratio.
    big.setSize (900, 222); // a size the user chose on this screen
    EXPECT_NEAR (settings.getDoubleValue (HalcyonAudioProcessorEditor::sizeRatioKey), 0.3, 1.0e-6);

    const juce::Rectangle<int> scaled (0, 0, 683, 384);
    // The window is 900 wide by now, so it has to shrink again to fit.
    big.fitToScreen (scaled);
    EXPECT_LE (big.getWidth(), 683);
}

/** Run by its own test under a 1366 × 768 screen (see tests/CMakeLists.txt); skipped on any larger. */
TEST (SmallScreen, ARememberedLargeWindowOpensFullyOnTheScreen)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    if (display == nullptr || display->userArea.getWidth() > 1366)
    {
        // With the variable set, the run was meant to have a small screen, and skipping would hide
        // a wrong setup. FAIL returns from the test, so the skip below is not reached.
        if (juce::SystemStats::getEnvironmentVariable ("HALCYON_SMALL_SCREEN", {}).isNotEmpty())
            FAIL() << "the screen this run was given is not small";
        GTEST_SKIP() << "needs a screen of 1366 pixels or less";
    }

    HalcyonC480Processor processor;
    // Asks for a window 2000 wide, more than this screen can hold, before the constructor reads
    // the ratio.
    processor.getProperties()->getCommonSettings (true)->setValue (HalcyonAudioProcessorEditor::sizeRatioKey, 2000.0 / 3000.0);
    HalcyonAudioProcessorEditor window (processor);
    window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    window.centreWithSize (window.getWidth(), window.getHeight());
    window.setVisible (true);
    pumpMessages (100);
    // userArea leaves out taskbars and docks, so the window must clear those as well as the screen
    // edges.
    EXPECT_TRUE (display->userArea.contains (window.getScreenBounds())) << window.getScreenBounds().toString();
}
} // namespace
