#include "editor/controls/FilmStripController.h"

#include "artwork/EditorArtwork.h"
#include "editor/FrameMath.h"
#include "processor/ParamIDs.h"

#include <ArtworkData.h>

namespace
{
/** A knob strip: 100 frames in 10 × 10, with or without a clip mask. */
Artwork knob (const char* strip, int stripSize, const char* mask = nullptr, int maskSize = 0)
{
    return { strip, stripSize, 10, 10, mask, maskSize };
}

/** A selector strip: three frames stacked. */
Artwork selector (const char* strip, int stripSize)
{
    return { strip, stripSize, 1, 3 };
}

#define ART(id) HalcyonArtwork::id, HalcyonArtwork::id##Size
} // namespace

using Rule = ControllerArt::Rule;

namespace
{
const juce::Colour focusRingColour (0xffffb347); // the amber of the panel's lamps
} // namespace

// clang-format off
const ControllerArt HPFController::art { ParamIDs::hpf, Rule::knob,
    knob (ART (hpfGrid_png)), knob (ART (hpfGridC_png)),
    "Stereo Mismatching: Progressively unlinks and unpairs the units." };
// The null help text makes the constructor fall back to the parameter's own name.
const ControllerArt InputController::art { ParamIDs::input, Rule::knob,
    knob (ART (inputGrid_png), ART (Inputmask_png)), knob (ART (inGridC_png), ART (maskIN_png)),
    nullptr };
// The strips store the three switch positions in different orders; these rows
// make every selector show the same position for the same value in both skins.
const ControllerArt MeterController::art { ParamIDs::meter, Rule::selector,
    selector (ART (Meter_png)), selector (ART (meter_png)),
    "Meter: VU metering control.", { 0, 1, 2 }, { 0, 2, 1 } };
const ControllerArt MixController::art { ParamIDs::mix, Rule::knob,
    knob (ART (mixGrid_png)), knob (ART (mixGridC_png)),
    "Mix: Blend between the original and processed signal." };
const ControllerArt OutputController::art { ParamIDs::output, Rule::knob,
    knob (ART (outputGrid_png)), knob (ART (outputGridC_png), ART (Output_maskOUT_png)),
    nullptr };
const ControllerArt PadController::art { ParamIDs::pad, Rule::selector,
    selector (ART (Inpad_png)), selector (ART (PAD_png)),
    "In-Pad: Input attenuation pad.", { 2, 1, 0 }, { 0, 1, 2 } };
const ControllerArt ReleaseController::art { ParamIDs::release, Rule::knob,
    knob (ART (releaseGrid_png), ART (Releasefixmask_png)), knob (ART (releaseGridC_png), ART (maskRELEASE_png)),
    "Release: Release time of the compressor." };
const ControllerArt SlopeController::art { ParamIDs::slope, Rule::knob,
    knob (ART (slopeGrid_png), ART (Slopemask_png)), knob (ART (slopeGridC_png), ART (Slopemaskmodern_png)),
    "Slope: Ratio control from 100:1 to 1.1:1." };
const ControllerArt OutTrimController::art { ParamIDs::outtrim, Rule::knob,
    knob (ART (trim_vintage_png)), knob (ART (Knobtrimodern_png)),
    "Output Trim" };
// clang-format on

//==============================================================================
FilmStripController::SliderLookAndFeel::SliderLookAndFeel (const ControllerArt& a)
    : art (a)
{
}

int FilmStripController::SliderLookAndFeel::frameFor (float position, bool vintage) const
{
    if (art.rule == Rule::knob)
        return FrameMath::knobFrame (position);

    // The value picks an entry, and the entry is the strip row: with the meter's modern rows { 0,
    // 2, 1 }, value 1 gives frame 2. The tables have three entries, so the value has to be 0, 1 or
    // 2.
    const auto& rows = vintage ? art.vintageRows : art.modernRows;
    return rows[(size_t) FrameMath::selectorValue (position)];
}

void FilmStripController::SliderLookAndFeel::drawRotarySlider (juce::Graphics& g, int, int, int, int, float position, float, float, juce::Slider& slider)
{
    // The component is exactly one frame big; the mask (if any) is part of the prepared frame.
    EditorArtwork::drawFrame (g, slider, imageState ? art.vintage : art.modern, frameFor (position, imageState));
}

//==============================================================================
FilmStripController::FilmStripController (juce::AudioProcessorValueTreeState& tree, juce::ActionListener& listener, const ControllerArt& controllerArt)
    : KXSliderWidget (tree, listener, juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox)
    , art (controllerArt)
    , lookAndFeel (controllerArt)
{
    setLookAndFeel (&lookAndFeel);
    auto* parameter = tree.getParameter (art.parameterID);
    jassert (parameter != nullptr);
    attachment = std::make_unique<PolledSliderAttachment> (*parameter, *this);
    setParameter (parameter);

    if (art.helpText != nullptr)
        setHelpText (art.helpText);
    else
        setHelpText (parameter->getName (20));
}

void FilmStripController::mouseUp (const juce::MouseEvent& event)
{
    // Counted by how far the press moved, not by JUCE's own drag test, which takes a
    // slow click (a press held a moment, a hand's shake) for a drag.
    if (isSelector() && ! event.mods.isPopupMenu() && ! wasDragged (event) && ! asksForTypedValue (event))
        setValue (getValue() >= getMaximum() ? getMinimum() : getValue() + 1.0, juce::sendNotificationSync);
    KXSliderWidget::mouseUp (event);
}

void FilmStripController::paint (juce::Graphics& g)
{
    KXSliderWidget::paint (g);
    if (showsFocusRing())
    {
        // Two screen pixels wide at any window size.
        const auto scale = juce::jmax (0.1f, juce::Component::getApproximateScaleFactorForComponent (this));
        const auto thickness = 2.0f / scale;
        g.setColour (focusRingColour);
        g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (thickness * 0.5f), 4.0f * thickness, thickness);
    }
}

int FilmStripController::getShownFrame (bool vintage)
{
    // Uses the same 0 to 1 proportion that JUCE passes to drawRotarySlider, so the result matches
    // the painted frame.
    return lookAndFeel.frameFor ((float) valueToProportionOfLength (getValue()), vintage);
}

FilmStripController::~FilmStripController()
{
    // The look-and-feel is a member and is destroyed before the slider base, so the slider has to
    // let go of it first.
    setLookAndFeel (nullptr);
    attachment.reset();
}
