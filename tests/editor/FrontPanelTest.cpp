// The front panel as a user sees it: which frame each control and meter shows,
// what the painted pixels are in both skins, the layout at every window scale,
// and how the controls answer the mouse.

#include "EditorTestSupport.h"
#include "TestSupport.h"
#include "artwork/EditorArtwork.h"
#include "editor/FrameMath.h"
#include "editor/HalcyonAudioProcessorEditor.h"

#include <ArtworkData.h>
#include <gtest/gtest.h>

#include <thread>

using namespace halcyon::test;

namespace
{
// Checks the panel through its pixels and its parameters: a test sets a value, paints the panel or
// one component into an image, and counts the pixels that differ from the artwork cell the value
// should select. The fixture joins a processor to a bare front panel, while tests about bus
// layout, gestures, threads or window scale build their own objects. Mouse input is a direct call
// to a component's handlers, and HostRecorder listens at the processor for what a host would be
// told. Posted help texts and changes from other threads arrive later, so those tests pump
// messages or call the timer callback.
TEST (FrameMath, KnobSelectorNeedleAndLampRules)
{
    // Frame 0 belongs to position 0 alone: even 1.0e-6 gives frame 1, so a knob slightly off its
    // stop looks different from one at rest. At the top 0.995 gives 99, and 1.0 stays on 99, the
    // last of the 100 cells.
    const std::pair<float, int> knobs[] = { { 0.0f, 0 }, { 1.0e-6f, 1 }, { 0.01f, 1 }, { 0.5f, 50 }, { 0.995f, 99 }, { 1.0f, 99 } };
    for (auto [position, frame] : knobs)
        EXPECT_EQ (FrameMath::knobFrame (position), frame) << position;

    // Frames run left to right, then down. Frame 50 in 10 columns is column 0 of row 5, so y is 5
    // * 74 = 370.
    EXPECT_EQ (FrameMath::cell (50, 10, { 73, 74 }), juce::Rectangle<int> (0, 370, 73, 74));
    // The last cell: column 9 and row 9, at 9 * 73 = 657 and 9 * 74 = 666.
    EXPECT_EQ (FrameMath::cell (99, 10, { 73, 74 }), juce::Rectangle<int> (657, 666, 73, 74));

    // A selector's position is a proportion of its travel, so its three values lie at 0, 0.5 and
    // 1.
    const std::pair<float, int> selectors[] = { { 0.0f, 0 }, { 0.5f, 1 }, { 1.0f, 2 } };
    for (auto [position, value] : selectors)
        EXPECT_EQ (FrameMath::selectorValue (position), value) << position;

    // The level is a linear gain, with 10^(3/20), about 1.41, standing for +3 dB. From 0.1 upwards
    // the frame rises by about 148 per unit: 0.9 * 148 gives 133 at level 1, and 1.31 * 148 gives
    // 194 at +3 dB. Lower levels, negative ones included, stay on frame 0, and higher ones stop at
    // 209.
    const std::pair<float, int> needles[] = { { -16.0f, 0 }, { 0.05f, 0 }, { 0.1f, 0 }, { 1.0f, 133 }, { std::pow (10.0f, 3.0f / 20.0f), 194 }, { 1.52f, 209 }, { 1.6f, 209 }, { 100.0f, 209 } };
    for (auto [level, frame] : needles)
        EXPECT_EQ (FrameMath::needleFrame (level), frame) << level;
    // 133 is 8 * 15 + 13, hence column 13 of row 8.
    EXPECT_EQ (FrameMath::cell (133, 15, { 361, 155 }).getPosition(), juce::Point<int> (13 * 361, 8 * 155));
    // 194 is 12 * 15 + 14, the last column of row 12.
    EXPECT_EQ (FrameMath::cell (194, 15, { 361, 155 }).getPosition(), juce::Point<int> (14 * 361, 12 * 155));

    EXPECT_FALSE (FrameMath::lampLit (0.5f));
    EXPECT_TRUE (FrameMath::lampLit (0.5001f));
}

//==============================================================================
class FrontPanelTest : public testing::Test
{
protected:
    // Puts the panel into one skin at once. Calling resized() directly applies the new layout
    // without waiting for the panel's timer, which is what notices a mode change in normal use.
    void showSkin (bool vintage)
    {
        processor.setGuiState (vintage);
        panel.repaint();
        panel.resized();
    }

    /** The panel at design size, background and all children, as one picture. */
    juce::Image paintPanel() { return panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f); }

    // The panel is built on both the processor and the listener, so it is declared last and
    // destroyed first.
    HalcyonC480Processor processor;
    RecordingListener help;
    HalcyonEditor panel { processor, help };
};

// One control and the artwork it should show. An empty image as a mask means that the control
// covers its whole rectangle in that skin.
struct ControlCase
{
    const char* parameter;
    // Looks the control up in the panel it is given, so one table serves whichever panel a test
    // has built.
    FilmStripController& (*control) (HalcyonEditor&);
    juce::Image vintageStrip, vintageMask, modernStrip, modernMask;
    std::array<int, 3> vintageRows, modernRows; // selectors only: strip rows for the values 0, 1, 2
};

std::vector<ControlCase> controlCases()
{
    // All zeros marks a knob. No selector uses that row order, so the frame test can tell the two
    // kinds apart by comparing with it.
    const std::array<int, 3> none {};
    // clang-format off
    return {
        { "HPF", [] (HalcyonEditor& e) -> FilmStripController& { return e.hpf; }, HALCYON_PICTURE (hpfGrid_png), {}, HALCYON_PICTURE (hpfGridC_png), {}, none, none },
        { "INPUT", [] (HalcyonEditor& e) -> FilmStripController& { return e.input; }, HALCYON_PICTURE (inputGrid_png), HALCYON_PICTURE (Inputmask_png), HALCYON_PICTURE (inGridC_png), HALCYON_PICTURE (maskIN_png), none, none },
        { "METER", [] (HalcyonEditor& e) -> FilmStripController& { return e.meter; }, HALCYON_PICTURE (Meter_png), {}, HALCYON_PICTURE (meter_png), {}, { 0, 1, 2 }, { 0, 2, 1 } },
        { "MIX", [] (HalcyonEditor& e) -> FilmStripController& { return e.mix; }, HALCYON_PICTURE (mixGrid_png), {}, HALCYON_PICTURE (mixGridC_png), {}, none, none },
        { "OUTPUT", [] (HalcyonEditor& e) -> FilmStripController& { return e.output; }, HALCYON_PICTURE (outputGrid_png), {}, HALCYON_PICTURE (outputGridC_png), HALCYON_PICTURE (Output_maskOUT_png), none, none },
        { "PAD", [] (HalcyonEditor& e) -> FilmStripController& { return e.pad; }, HALCYON_PICTURE (Inpad_png), {}, HALCYON_PICTURE (PAD_png), {}, { 2, 1, 0 }, { 0, 1, 2 } },
        { "RELEASE", [] (HalcyonEditor& e) -> FilmStripController& { return e.release; }, HALCYON_PICTURE (releaseGrid_png), HALCYON_PICTURE (Releasefixmask_png), HALCYON_PICTURE (releaseGridC_png), HALCYON_PICTURE (maskRELEASE_png), none, none },
        { "SLOPE", [] (HalcyonEditor& e) -> FilmStripController& { return e.slope; }, HALCYON_PICTURE (slopeGrid_png), HALCYON_PICTURE (Slopemask_png), HALCYON_PICTURE (slopeGridC_png), HALCYON_PICTURE (Slopemaskmodern_png), none, none },
        { "OUTTRIM", [] (HalcyonEditor& e) -> FilmStripController& { return e.outTrim; }, HALCYON_PICTURE (trim_vintage_png), {}, HALCYON_PICTURE (Knobtrimodern_png), {}, none, none },
    };
    // clang-format on
}

// For each control, skin and position, the pixels inside the mask must equal the strip's cell and
// those outside it must equal the background. The control is then painted alone to show which
// pixels it leaves untouched.
TEST_F (FrontPanelTest, EveryControlShowsTheFrameOfItsValueInBothSkins)
{
    // Slider positions 0, 0.5 and 1: knob frames 0, 50 and 99; selector values 0, 1 and 2.
    const std::pair<float, int> knobFrames[] = { { 0.0f, 0 }, { 0.5f, 50 }, { 1.0f, 99 } };

    for (const auto& c : controlCases())
        for (bool vintage : { true, false })
        {
            // Comes before the bounds are read, because controls have different sizes and places
            // in the two skins.
            showSkin (vintage);
            auto& control = c.control (panel);
            const auto& strip = vintage ? c.vintageStrip : c.modernStrip;
            const auto& mask = vintage ? c.vintageMask : c.modernMask;
            // The vintage rows are enough to decide, since a control is a selector in both skins
            // or in neither.
            const auto selector = c.vintageRows != std::array<int, 3> {};
            // A selector strip is one column of three cells; a knob strip is a grid of 10 by 10.
            const auto frameSize = selector ? juce::Point<int> (strip.getWidth(), strip.getHeight() / 3)
                                            : juce::Point<int> (strip.getWidth() / 10, strip.getHeight() / 10);
            // The control must be exactly one cell in size. Otherwise the artwork would be scaled
            // and a pixel by pixel comparison would mean nothing.
            ASSERT_EQ (control.getBounds().getWidth(), frameSize.x) << c.parameter;
            ASSERT_EQ (control.getBounds().getHeight(), frameSize.y) << c.parameter;

            for (int step = 0; step < 3; ++step)
            {
                auto* parameter = processor.getParameterTree().getParameter (c.parameter);
                // Takes the normalised value, so 0, 0.5 and 1 serve for knobs and selectors alike
                // whatever their real ranges.
                parameter->setValueNotifyingHost (knobFrames[step].first);
                // A selector's value goes through its row table first, as the strips are not all
                // in value order. PAD at 0 is row 2 of the vintage strip but row 0 of the modern
                // one.
                const auto cell = selector ? FrameMath::cell ((vintage ? c.vintageRows : c.modernRows)[(size_t) step], 1, frameSize)
                                           : FrameMath::cell (knobFrames[step].second, 10, frameSize);

                // Painted again for each step, with the background and the neighbours included, so
                // a neighbour overlapping the control would show up as well.
                const auto shown = paintPanel();
                const auto background = HALCYON_PICTURE (Basebase_png);
                const auto& skinBackground = vintage ? background : HALCYON_PICTURE (_480_BGMIX_png);
                SCOPED_TRACE (juce::String (c.parameter) + (vintage ? " vintage, step " : " modern, step ") + juce::String (step));
                // True compares the pixels the mask lets through; the call below passes false for
                // those it hides.
                EXPECT_EQ (countDifferences (shown, control.getBounds(), strip, cell, mask, true), 0);
                if (mask.isValid())
                    EXPECT_EQ (countDifferences (shown, control.getBounds(), skinBackground, control.getBounds(), mask, false), 0) << "masked pixels must keep the background";
            }

            // Drawn alone, the control leaves exactly the masked-out pixels untouched.
            const auto alone = paintAlone (control);
            // Counts the pixels still fully transparent after the control has painted itself.
            int untouched = 0, expectedUntouched = 0;
            for (int y = 0; y < alone.getHeight(); ++y)
                for (int x = 0; x < alone.getWidth(); ++x)
                {
                    untouched += alone.getPixelAt (x, y).getAlpha() == 0 ? 1 : 0;
                    // Without a mask the expected count is 0, so the artwork has to cover the
                    // whole rectangle. With one, a control that painted outside it, or left a gap
                    // inside it, changes the count.
                    expectedUntouched += mask.isValid() && mask.getPixelAt (x, y).getAlpha() == 0 ? 1 : 0;
                }
            EXPECT_EQ (untouched, expectedUntouched) << c.parameter << (vintage ? " vintage" : " modern");
        }
}

TEST_F (FrontPanelTest, InputAtItsDefaultShowsFrameFifty)
{
    EXPECT_FLOAT_EQ (parameterValue (processor, "INPUT"), -25.0f);
    // A proportion of 0.5 is frame 50 by knobFrame.
    EXPECT_FLOAT_EQ ((float) panel.input.valueToProportionOfLength (panel.input.getValue()), 0.5f);
}

TEST_F (FrontPanelTest, AModeChangeSwapsBackgroundArtworkAndBoundsBeforeTheNextPaint)
{
    // Starts from the modern layout, so that the bounds checked after the change cannot be left
    // over from the start.
    showSkin (false);
    EXPECT_EQ (panel.input.getBounds(), juce::Rectangle<int> (246, 147, 270, 278));
    EXPECT_FALSE (panel.input.getImageState());

    // A change from the host, on another thread: the panel's timer finds it and the panel
    // takes the new skin's layout, with no paint and no mouse event.
    std::thread ([this]
                 { processor.getParameterTree().getParameter (ParamIDs::mode)->setValueNotifyingHost (1.0f); })
        .join();
    // One timer interval with 40 ms to spare, enough for a single tick to find the change.
    pumpMessages (HalcyonEditor::meterIntervalMs + 40);

    // Read before anything is painted: a layout that waited for the next paint would still show
    // the modern bounds here.
    EXPECT_EQ (panel.input.getBounds(), juce::Rectangle<int> (244, 139, 292, 274));
    EXPECT_TRUE (panel.input.getImageState());
    EXPECT_TRUE (panel.vuMeter.getState());
    EXPECT_EQ (panel.vuMeter.getBounds(), juce::Rectangle<int> (1322, 194, 360, 154));
    EXPECT_EQ (panel.thresholdLamp.getBounds(), juce::Rectangle<int> (1013, 231, 82, 73));

    const auto shown = paintPanel();

    // A patch of panel with no control on it is the vintage background.
    const juce::Rectangle<int> bare (40, 450, 120, 100);
    EXPECT_EQ (countDifferences (shown, bare, HALCYON_PICTURE (Basebase_png), bare), 0);
    // Shows that the check above means something: of the patch's 12000 pixels more than 1000
    // differ between the two backgrounds, so it could not match both.
    EXPECT_GT (countDifferences (shown, bare, HALCYON_PICTURE (_480_BGMIX_png), bare), 1000);
}

TEST (FrontPanelWindow, TheDesignCoordinatesNeverChangeWithTheWindowSize)
{
    HalcyonC480Processor processor;
    processor.setGuiState (true);
    HalcyonAudioProcessorEditor window (processor);

    // 1337 does not scale evenly: its height is cut from 329.8 to 329. The checks still expect
    // both coordinates to follow width / 3000.
    for (int width : { 750, 1200, 1337, 2000 })
    {
        window.setSize (width, width * 740 / 3000);
        auto& panel = window.getFrontPanel();
        // Layout must not shift as a side effect of painting either, and a corner of 8 by 8 pixels
        // is enough to run the paint code.
        window.createComponentSnapshot ({ 0, 0, 8, 8 }); // one paint
        EXPECT_EQ (panel.input.getBounds(), juce::Rectangle<int> (244, 139, 292, 274)) << width;
        // 80 rows above and 600 of panel leave 60 of the design's 740 rows below it.
        EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 80, 3000, 600));
        // The front panel sits 80 design rows down, below the header, in a window scaled as a whole.
        const auto inWindow = window.getLocalArea (&panel.input, panel.input.getLocalBounds().toFloat());
        // At a width of 1200 the scale is 0.4, so the knob's left edge lies at 97.6.
        EXPECT_NEAR (inWindow.getX(), 244.0f * (float) width / 3000.0f, 1.0e-3f) << width;
        // The panel's own offset is added before scaling: (80 + 139) * 0.4 is 87.6 at a width of
        // 1200.
        EXPECT_NEAR (inWindow.getY(), (80.0f + 139.0f) * (float) width / 3000.0f, 1.0e-3f) << width;
    }
}

//==============================================================================
struct NeedleCase
{
    // A linear gain, as in the needle rules above.
    float level;
    int frame;
};

TEST_F (FrontPanelTest, TheNeedleShowsTheFrameOfItsLevelInBothSkins)
{
    const NeedleCase cases[] = { { -16.0f, 0 }, { 0.1f, 0 }, { 1.0f, 133 }, { std::pow (10.0f, 3.0f / 20.0f), 194 }, { 2.0f, 209 } };
    // Belongs to the vintage meter; the modern one is compared without a mask.
    const auto mask = HALCYON_PICTURE (VUmask_png);

    for (bool vintage : { true, false })
    {
        showSkin (vintage);
        for (auto [level, frame] : cases)
        {
            panel.vuMeter.setLevel (level);
            const auto shown = paintAlone (panel.vuMeter);
            SCOPED_TRACE ((vintage ? "vintage, level " : "modern, level ") + juce::String (level));

            if (vintage)
            {
                // The cells are 361 by 155 but the component is 360 by 154, so the last column and
                // row of a cell are not shown. The cell position must still be worked out with the
                // full size, or the error would grow with every column and row.
                const auto cell = FrameMath::cell (frame, 15, { 361, 155 });
                EXPECT_EQ (countDifferences (shown, { 0, 0, 360, 154 }, HALCYON_PICTURE (vuGrid_png), cell, mask, true), 0);
                // Compared with an empty picture: where the mask hides the needle, the meter must
                // leave the pixels fully transparent and not paint them in some colour.
                EXPECT_EQ (countDifferences (shown, { 0, 0, 360, 154 }, juce::Image (juce::Image::ARGB, 360, 154, true), { 0, 0, 360, 154 }, mask, false), 0) << "the mask clips the needle";
            }
            else
            {
                // The modern grid has cells of 387 by 166, the same size as the component.
                EXPECT_EQ (countDifferences (shown, { 0, 0, 387, 166 }, HALCYON_PICTURE (vuGridC_png), FrameMath::cell (frame, 15, { 387, 166 })), 0);
            }
        }
    }
}

/** True when the picture has any pixel that is not fully transparent. */
bool paintsAnything (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return true;
    return false;
}

TEST_F (FrontPanelTest, LampsLightStrictlyAboveOneHalf)
{
    const juce::Rectangle<int> vintageLamp (0, 0, 82, 73);
    // In this skin the lamp has a picture for the unlit state too, so it paints at every level,
    // unlike the overload lamp.
    const auto thresholdStrip = HALCYON_PICTURE (threshold_png);

    showSkin (true);
    // litY is the top of the expected cell in the strip: 0 for unlit, and 438, which is 6 * 73 and
    // so the seventh cell, for lit. A level of exactly 0.5 is still unlit.
    for (auto [level, litY] : { std::pair<float, int> { 0.0f, 0 }, { 0.5f, 0 }, { 0.5001f, 438 }, { 1.0f, 438 } })
    {
        panel.thresholdLamp.setLevel (level);
        EXPECT_EQ (countDifferences (paintAlone (panel.thresholdLamp), vintageLamp, thresholdStrip, vintageLamp.withY (litY)), 0) << "vintage threshold at " << level;
    }

    for (auto vintage : { true, false })
    {
        showSkin (vintage);
        const auto overloadLit = vintage ? HALCYON_PICTURE (Overload_new2_png) : HALCYON_PICTURE (OverloadNew_png);
        for (auto level : { 0.0f, 0.5f })
        {
            // At 0.5 the lamp is still dark and must leave the background alone, so nothing at all
            // may be painted.
            panel.overloadLamp.setLevel (level);
            EXPECT_FALSE (paintsAnything (paintAlone (panel.overloadLamp))) << level;
        }
        panel.overloadLamp.setLevel (0.5001f);
        EXPECT_EQ (countDifferences (paintAlone (panel.overloadLamp), overloadLit.getBounds(), overloadLit, overloadLit.getBounds()), 0);
    }

    showSkin (false);
    panel.thresholdLamp.setLevel (0.5f);
    EXPECT_FALSE (paintsAnything (paintAlone (panel.thresholdLamp))) << "modern threshold lamp unlit paints nothing";
    panel.thresholdLamp.setLevel (0.5001f);
    // Lit, the modern lamp is a single picture of 40 by 40, not a cell of a strip.
    EXPECT_EQ (countDifferences (paintAlone (panel.thresholdLamp), { 0, 0, 40, 40 }, HALCYON_PICTURE (Thr12_png), { 0, 0, 40, 40 }), 0);
}

TEST_F (FrontPanelTest, TheMeterTimerRepaintsOnlyWhatChanges)
{
    for (bool vintage : { true, false })
    {
        showSkin (vintage);
        auto& needle = panel.vuMeter;
        needle.setLevel (0.3f);
        // Also holds on the second pass, when the needle has already shown readings in the other
        // skin: after a change of artwork the old picture is of no use and the whole meter is due.
        EXPECT_EQ (needle.repaintChanges(), needle.getLocalBounds()) << "a first reading repaints all";
        EXPECT_TRUE (needle.repaintChanges().isEmpty()) << "a steady reading repaints nothing";

        // Outside the area it marks, the old picture already is the new one.
        auto before = paintAlone (needle);
        // Small and large moves in both directions. The drop from 1.4 to 0.1 must mark the place
        // the needle leaves as well as the place it reaches.
        for (float level : { 0.35f, 0.9f, 1.4f, 0.1f })
        {
            needle.setLevel (level);
            // Returns the area that differs from the last reading and takes the new one as shown,
            // so it may be called just once per level here.
            const auto area = needle.repaintChanges();
            const auto after = paintAlone (needle);
            SCOPED_TRACE (juce::String (vintage ? "vintage " : "modern ") + juce::String (level));
            ASSERT_FALSE (area.isEmpty());
            // Marking the whole meter would satisfy the pixel check below, so the area has to be
            // smaller than that.
            EXPECT_LT (area.getWidth() * area.getHeight(), needle.getWidth() * needle.getHeight());

            int unmarkedChanges = 0;
            // A changed pixel outside the marked area would stay on the screen as a trace of the
            // old needle.
            for (int y = 0; y < after.getHeight(); ++y)
                for (int x = 0; x < after.getWidth(); ++x)
                    if (! area.contains (x, y) && after.getPixelAt (x, y) != before.getPixelAt (x, y))
                        ++unmarkedChanges;
            EXPECT_EQ (unmarkedChanges, 0);
            // The next level is measured against this picture, just as the screen would still be
            // showing it.
            before = after;
        }

        panel.overloadLamp.setLevel (0.0f);
        // The result is dropped on purpose: this call settles the lamp on unlit, so the next one
        // reports just the step from 0 to 0.4.
        panel.overloadLamp.repaintChanges();
        panel.overloadLamp.setLevel (0.4f);
        EXPECT_TRUE (panel.overloadLamp.repaintChanges().isEmpty()) << "an unlit lamp that stays unlit";
        panel.overloadLamp.setLevel (0.9f);
        // Crossing one half changes what is painted, so now there must be an area to repaint.
        EXPECT_FALSE (panel.overloadLamp.repaintChanges().isEmpty());
    }
}

TEST_F (FrontPanelTest, TheTimerFeedsTheMetersFromTheProcessor)
{
    // A loud stereo tone drives the compressor into gain reduction and lights the lamps.
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);
    // Raised from its default of -25, so the tone reaches the compressor at a much higher level.
    setParameter (processor, "INPUT", 0.0f);
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    // 100 blocks of 512 samples are a little over one second at 48 kHz, which gives the gain
    // reduction time to build up.
    for (int n = 0; n < 100; ++n)
    {
        // The phase runs on from block to block through n * 512 + i, so there is no click at the
        // seams. A step of 0.13 radians per sample is a tone of about 1 kHz at this rate.
        for (int i = 0; i < 512; ++i)
            for (int c = 0; c < 2; ++c)
                block.setSample (c, i, 0.9f * std::sin ((float) (n * 512 + i) * 0.13f));
        processor.processBlock (block, midi);
    }

    // Two intervals and a margin, so at least one tick falls after the last block.
    pumpMessages (2 * HalcyonEditor::meterIntervalMs + 30);
    // No audio runs after the loop, so the processor's reading holds still and can be compared
    // exactly.
    EXPECT_FLOAT_EQ (panel.vuMeter.getLevel(), processor.getMeterValue());
    // The meter is at its default, GR, and a level of 0.5 lies about 6 dB below 1.
    EXPECT_LT (panel.vuMeter.getLevel(), 0.5f) << "deep gain reduction";
    EXPECT_FLOAT_EQ (panel.thresholdLamp.getLevel(), processor.getThreshValue());
    EXPECT_FLOAT_EQ (panel.overloadLamp.getLevel(), processor.getODValue());
}

//==============================================================================
TEST_F (FrontPanelTest, EveryControlSendsItsHelpTextOnEntryAndClearsItOnExit)
{
    // The help text, then the value as the host shows it (at the defaults).
    const std::tuple<FilmStripController*, const char*, const char*> texts[] = {
        { &panel.hpf, "Stereo Mismatching: Progressively unlinks and unpairs the units.", "0 %" },
        { &panel.input, "Input", "-25.0 dB" },
        { &panel.meter, "Meter: VU metering control.", "GR" },
        { &panel.mix, "Mix: Blend between the original and processed signal.", "100 %" },
        { &panel.output, "Output", "-25.0 dB" },
        { &panel.pad, "In-Pad: Input attenuation pad.", "-30 dB" },
        { &panel.release, "Release: Release time of the compressor.", "100 ms" },
        { &panel.slope, "Slope: Ratio control from 100:1 to 1.1:1.", "2.00 \xc2\xb7 3.7:1" },
        { &panel.outTrim, "Output Trim", "0.0 dB" },
    };

    for (auto [control, text, value] : texts)
    {
        // Drops what the previous control sent, so the list compared below holds the messages of
        // one control.
        help.messages.clear();
        const juce::Point<float> inside (5.0f, 5.0f);
        control->mouseEnter (mouseEvent (*control, inside, inside));
        control->mouseExit (mouseEvent (*control, inside, inside));
        // Checked before the message loop runs: a listener called from inside the mouse handler
        // would already have filled the list.
        EXPECT_TRUE (help.messages.isEmpty()) << "messages are posted, not sent at once";
        pumpMessages (20);
        // Exactly two messages in this order: the text and the value joined by a tab, then an
        // empty one that clears the footer. fromUTF8 is needed for the middle dot in the SLOPE
        // value, which takes two bytes.
        EXPECT_EQ (help.messages, juce::StringArray (juce::String (text) + "\t" + juce::String::fromUTF8 (value), "")) << text;
    }
}

TEST_F (FrontPanelTest, DoubleClickReturnsToTheDefaultAndAClickAloneChangesNothing)
{
    // Away from both ends and from the default of 100, so a jump to the click or a reset would be
    // noticed.
    setParameter (processor, "MIX", 30.0f);
    const auto centre = panel.mix.getLocalBounds().getCentre().toFloat();

    panel.mix.mouseDown (mouseEvent (panel.mix, centre, centre));
    panel.mix.mouseUp (mouseEvent (panel.mix, centre, centre));
    // The press lands in the middle of the knob, so a slider that follows the click would leave
    // 30.
    EXPECT_FLOAT_EQ (parameterValue (processor, "MIX"), 30.0f) << "no jump to the click";

    panel.mix.mouseDoubleClick (mouseEvent (panel.mix, centre, centre, 2));
    EXPECT_FLOAT_EQ (parameterValue (processor, "MIX"), 100.0f);
}

TEST_F (FrontPanelTest, ShiftOrCtrlDragsTenTimesFinerWithoutAJump)
{
    auto& slope = panel.slope;
    const auto start = slope.getLocalBounds().getCentre().toFloat();
    // The distance is counted from the press, not from the last call, as a mouse reports it. The
    // result is the change against the value passed as from.
    const auto up = [&] (float pixels, int modifiers, float from)
    { slope.mouseDrag (mouseEvent (slope, { start.x, start.y - pixels }, start, 1, true, modifiers)); return parameterValue (processor, "SLOPE") - from; };

    for (auto fine : { juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier })
    {
        // Both keys start from the same value. The drag then goes from 2.0 to 3.0 at the normal
        // rate, to 3.1 with the key held, and to 4.1 once it is up again.
        setParameter (processor, "SLOPE", 2.0f);
        slope.mouseDown (mouseEvent (slope, start, start));
        EXPECT_NEAR (up (62.5f, 0, 2.0f), 1.0f, 0.011f) << "a tenth of the range";
        // The key goes down mid-drag: the next 62.5 pixels move a hundredth, from where it was.
        EXPECT_NEAR (up (125.0f, fine, 3.0f), 0.1f, 0.011f);
        // And up again: back to the normal rate, with no jump.
        EXPECT_NEAR (up (187.5f, 0, 3.1f), 1.0f, 0.011f);
        // Ends the drag, so the press for the next key starts a new one.
        slope.mouseUp (mouseEvent (slope, { start.x, start.y - 187.5f }, start, 1, true));
    }
}

TEST_F (FrontPanelTest, AClickStepsASelectorToItsNextPosition)
{
    // The casts give the list one element type; the two controls are handled through their common
    // base.
    for (auto* selector : { (FilmStripController*) &panel.meter, (FilmStripController*) &panel.pad })
    {
        const auto id = selector == &panel.meter ? "METER" : "PAD";
        const auto centre = selector->getLocalBounds().getCentre().toFloat();
        // Four clicks from the default of 0 show the wrap from 2 back to 0, and leave the selector
        // at 1 for the drag below.
        for (auto expected : { 1.0f, 2.0f, 0.0f, 1.0f })
        {
            selector->mouseDown (mouseEvent (*selector, centre, centre));
            selector->mouseUp (mouseEvent (*selector, centre, centre));
            EXPECT_FLOAT_EQ (parameterValue (processor, id), expected) << id;
        }

        // A drag is a drag: it does not step as well.
        const auto before = parameterValue (processor, id);
        selector->mouseDown (mouseEvent (*selector, centre, centre));
        // 400 of the 625 pixels for the full range is 0.64. Added to the 0.5 at which value 1
        // lies, this passes the end and stops at 2. If the release stepped as well, the selector
        // would wrap round to 0.
        selector->mouseDrag (mouseEvent (*selector, centre + juce::Point<float> (0.0f, -400.0f), centre, 1, true));
        selector->mouseUp (mouseEvent (*selector, centre + juce::Point<float> (0.0f, -400.0f), centre, 1, true));
        EXPECT_FLOAT_EQ (parameterValue (processor, id), 2.0f) << id << " dragged up from " << before;
    }
}

TEST_F (FrontPanelTest, ADragHidesThePointerAndTheReleaseRestoresIt)
{
    auto& slope = panel.slope;
    const auto start = slope.getLocalBounds().getCentre().toFloat();
    const auto before = parameterValue (processor, "SLOPE");

    slope.mouseDown (mouseEvent (slope, start, start));
    slope.mouseDrag (mouseEvent (slope, start + juce::Point<float> (0.0f, -62.5f), start, 1, true));
    // The hidden pointer can travel as far as the drag needs without the user seeing it leave the
    // knob.
    EXPECT_EQ (slope.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NoCursor));
    // 625 pixels cover the whole range: 62.5 pixels up is a tenth of it.
    EXPECT_NEAR (parameterValue (processor, "SLOPE"), before + 1.0f, 0.011f);

    // Released back at the start, so the pointer has to return wherever the button comes up.
    slope.mouseUp (mouseEvent (slope, start, start, 1, true));
    EXPECT_EQ (slope.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));

    // Released without any change, the pointer comes back too.
    slope.mouseDown (mouseEvent (slope, start, start));
    // A drag event of no distance: the value stays as it is, so restoring the pointer must not
    // depend on a change.
    slope.mouseDrag (mouseEvent (slope, start, start, 1, true));
    slope.mouseUp (mouseEvent (slope, start, start, 1, true));
    EXPECT_EQ (slope.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
}

/** Records the gestures and values the host is told of. */
struct HostRecorder : juce::AudioProcessorListener
{
    // Notes the parameter's index and its normalised value with two decimals: RELEASE at 8 becomes
    // "change 2 0.80".
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { events.add ("change " + juce::String (index) + " " + juce::String (value, 2)); }
    // Has to exist because JUCE declares it pure virtual; other changes to the processor are of no
    // interest here.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { events.add ("begin " + juce::String (index)); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { events.add ("end " + juce::String (index)); }
    // In the order of the calls, which the gesture tests rely on.
    juce::StringArray events;
};

TEST (FrontPanelMismatch, SpringsBackToZeroOnAMonoInstanceOnly)
{
    for (bool mono : { true, false })
    {
        HalcyonC480Processor processor;
        const auto set = mono ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        // One input and one output bus of the same width, set before the panel is built.
        ASSERT_TRUE (processor.setBusesLayout ({ { set }, { set } }));
        RecordingListener help;
        HalcyonEditor panel (processor, help);
        HostRecorder host;
        // Added after the panel exists, so nothing that happens while it is being built gets into
        // the record.
        processor.addListener (&host);

        // Half of the 625 pixels for the full range, which is 50 on a scale that ends at 100.
        drag (panel.hpf, { 0.0f, -312.5f });
        // Removed before the checks and before the recorder goes out of scope; the processor holds
        // just a pointer to it.
        processor.removeListener (&host);

        EXPECT_EQ (panel.hpf.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
        if (mono)
        {
            EXPECT_FLOAT_EQ (parameterValue (processor, "HPF"), 0.0f);
            // The reset is a gesture of its own after the drag's, so a host records it.
            EXPECT_TRUE (host.events.joinIntoString ("|").endsWith ("begin 3|change 3 0.00|end 3")) << host.events.joinIntoString ("|");
        }
        else
        {
            // In stereo the value stays where the drag left it.
            EXPECT_NEAR (parameterValue (processor, "HPF"), 50.0f, 1.0f);
        }
    }
}
} // namespace

// In the component's own coordinates, which is what its handlers are given.
juce::Point<float> centre (juce::Component& c) { return c.getLocalBounds().getCentre().toFloat(); }

// Performs each kind of move once and checks the record of the host's side: a begin, one or more
// changes of the same parameter, and an end. Hosts use the begin and end to write automation and
// undo steps, so a value sent outside a gesture could be lost to them.
TEST (FrontPanelGestures, EveryWayOfMovingAControlIsOneGestureTheHostSees)
{
    struct Case
    {
        const char* name;
        FilmStripController& (*control) (HalcyonEditor&);
        // The parameter's place in the processor's list, as listeners receive it. Changing the
        // order of the parameters changes these numbers.
        int parameterIndex;
        // Takes a plain Component, which is enough for mouse events; the typed value and the arrow
        // key cast it back to the slider class.
        void (*move) (juce::Component&);
    };
    const Case cases[] = {
        { "drag", [] (HalcyonEditor& e) -> FilmStripController&
          { return e.slope; },
          1,
          [] (juce::Component& c)
          { drag (c, { 0.0f, -100.0f }); } },
        { "wheel", [] (HalcyonEditor& e) -> FilmStripController&
          { return e.input; },
          0,
          [] (juce::Component& c)
          {
              // No button is down while the wheel turns.
              const auto now = juce::Time::getCurrentTime();
              // The click count is 0 as well, so nothing in the event looks like a press.
              const juce::MouseEvent e { juce::Desktop::getInstance().getMainMouseSource(), centre (c), {}, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, centre (c), now, 0, false };
              c.mouseWheelMove (e, juce::MouseWheelDetails { 0.0f, 0.5f, false, false, false });
          } },
        { "double-click", [] (HalcyonEditor& e) -> FilmStripController&
          { return e.mix; },
          5,
          [] (juce::Component& c)
          { c.mouseDoubleClick (mouseEvent (c, centre (c), centre (c), 2)); } },
        { "selector click", [] (HalcyonEditor& e) -> FilmStripController&
          { return e.pad; },
          7,
          [] (juce::Component& c)
          { c.mouseDown (mouseEvent (c, centre (c), centre (c)));
            // The whole click, press and release together, has to come out as one gesture.
            c.mouseUp (mouseEvent (c, centre (c), centre (c))); } },
        { "typed value", [] (HalcyonEditor& e) -> FilmStripController&
          { return e.output; },
          4,
          [] (juce::Component& c)
          { EXPECT_TRUE (static_cast<KXSliderWidget&> (c).setValueFromText ("-12 dB")); } },
        { "arrow key", [] (HalcyonEditor& e) -> FilmStripController&
          { return e.release; },
          2,
          [] (juce::Component& c)
          { EXPECT_TRUE (static_cast<KXSliderWidget&> (c).nudge (juce::KeyPress (juce::KeyPress::upKey))); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        HalcyonC480Processor processor;
        // The double-click resets MIX to its default of 100, so it must start elsewhere to cause a
        // change. This is set before the recorder listens and so leaves no event.
        setParameter (processor, "MIX", 30.0f);
        RecordingListener help;
        HalcyonEditor panel (processor, help);
        HostRecorder host;
        processor.addListener (&host);
        c.move (c.control (panel));
        processor.removeListener (&host);

        const auto index = juce::String (c.parameterIndex);
        // The shortest valid record is begin, change, end. The assertion also stops the test
        // before it indexes into an empty list.
        ASSERT_GE (host.events.size(), 3) << host.events.joinIntoString ("|");
        EXPECT_EQ (host.events[0], "begin " + index);
        EXPECT_EQ (host.events[host.events.size() - 1], "end " + index);
        // Everything between the first and last event must be a change, so a second begin or end
        // in the middle, meaning two gestures, fails here.
        for (int i = 1; i < host.events.size() - 1; ++i)
            EXPECT_TRUE (host.events[i].startsWith ("change " + index + " ")) << host.events[i];
    }
}

TEST (FrontPanelAutomation, AChangeFromAnotherThreadReachesTheControlOnTheTimerAndGoesNoFurther)
{
    HalcyonC480Processor processor;
    RecordingListener help;
    HalcyonEditor panel (processor, help);
    HostRecorder host;
    processor.addListener (&host);

    // Made on the message thread, a change shows at once.
    setParameter (processor, "RELEASE", 8.0f);
    // Read without pumping any messages, so the control has followed within the call itself.
    EXPECT_DOUBLE_EQ (panel.release.getValue(), 8.0);

    // From another thread it leaves no message behind: the control moves when the
    // timer looks, and tells the host nothing back.
    std::thread ([&processor]
                 { setParameter (processor, "RELEASE", 3.0f); })
        .join();
    // The other thread has finished, yet the control still has its old value: components may be
    // touched on the message thread alone, so the change waits for the timer.
    EXPECT_DOUBLE_EQ (panel.release.getValue(), 8.0);
    // Called directly instead of pumping messages, which shows that the timer callback by itself
    // moves the control.
    panel.timerCallback();
    EXPECT_DOUBLE_EQ (panel.release.getValue(), 3.0);
    processor.removeListener (&host);
    // Just the two changes made above. If the control sent its new value back on the timer, a
    // third change or a gesture would follow, and a host could record that over its own
    // automation.
    EXPECT_EQ (host.events.joinIntoString ("|"), "change 2 0.80|change 2 0.30");
}
