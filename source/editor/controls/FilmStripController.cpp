#include "editor/controls/FilmStripController.h"

#include "editor/EditorArtwork.h"
#include "editor/FrameMath.h"
#include "processor/ParamIDs.h"

#include <BinaryData.h>

namespace
{
juce::Image imageOrNone (const char* data, int size)
{
    return data != nullptr ? EditorArtwork::get (data, size) : juce::Image();
}

#define ART(id) BinaryData::id, BinaryData::id##Size
} // namespace

using Rule = ControllerArt::Rule;

// clang-format off
const ControllerArt HPFController::art { ParamIDs::hpf, Rule::knob,
    { ART (hpfGrid_png) }, { ART (hpfGridC_png) },
    "Stereo Mismatching: Progressively unlinks and unpairs the units." };
const ControllerArt InputController::art { ParamIDs::input, Rule::knob,
    { ART (inputGrid_png), ART (Inputmask_png) }, { ART (inGridC_png), ART (maskIN_png) },
    nullptr };
// The strips store the three switch positions in different orders; these rows
// make every selector show the same position for the same value in both skins.
const ControllerArt MeterController::art { ParamIDs::meter, Rule::selector,
    { ART (Meter_png) }, { ART (meter_png) },
    "Meter: VU metering control.", { 0, 1, 2 }, { 0, 2, 1 } };
const ControllerArt MixController::art { ParamIDs::mix, Rule::knob,
    { ART (mixGrid_png) }, { ART (mixGridC_png) },
    "Mix: Blend between the original and processed signal." };
const ControllerArt OutputController::art { ParamIDs::output, Rule::knob,
    { ART (outputGrid_png) }, { ART (outputGridC_png), ART (Output_maskOUT_png) },
    nullptr };
const ControllerArt PadController::art { ParamIDs::pad, Rule::selector,
    { ART (Inpad_png) }, { ART (PAD_png) },
    "In-Pad: Input attenuation pad.", { 2, 1, 0 }, { 0, 1, 2 } };
const ControllerArt ReleaseController::art { ParamIDs::release, Rule::knob,
    { ART (releaseGrid_png), ART (Releasefixmask_png) }, { ART (releaseGridC_png), ART (maskRELEASE_png) },
    "Release: Release time of the compressor." };
const ControllerArt SlopeController::art { ParamIDs::slope, Rule::knob,
    { ART (slopeGrid_png), ART (Slopemask_png) }, { ART (slopeGridC_png), ART (Slopemaskmodern_png) },
    "Slope: Ratio control from 100:1 to 1.1:1." };
const ControllerArt OutTrimController::art { ParamIDs::outtrim, Rule::knob,
    { ART (trim_vintage_png) }, { ART (Knobtrimodern_png) },
    "Output Trim" };
// clang-format on

//==============================================================================
FilmStripController::SliderLookAndFeel::SliderLookAndFeel (const ControllerArt& a)
    : art (a)
    , vintageStrip (EditorArtwork::get (art.vintage.strip, art.vintage.stripSize))
    , modernStrip (EditorArtwork::get (art.modern.strip, art.modern.stripSize))
    , vintageMask (imageOrNone (art.vintage.mask, art.vintage.maskSize))
    , modernMask (imageOrNone (art.modern.mask, art.modern.maskSize))
{
}

void FilmStripController::SliderLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position, float, float, juce::Slider&)
{
    const auto& strip = imageState ? vintageStrip : modernStrip;
    const auto& mask = imageState ? vintageMask : modernMask;

    // The component is exactly one frame big, so its size is the cell size.
    juce::Rectangle<int> source;
    if (art.rule == Rule::knob)
    {
        source = FrameMath::cell (FrameMath::knobFrame (position), 10, { width, height });
    }
    else
    {
        const auto& rows = imageState ? art.vintageRows : art.modernRows;
        const auto value = FrameMath::selectorValue (position);
        source = FrameMath::cell (rows[(size_t) value], 1, { width, height });
    }

    if (mask.isValid())
        g.reduceClipRegion (mask, juce::AffineTransform());

    g.drawImage (strip, x, y, width, height, source.getX(), source.getY(), width, height, false);
}

//==============================================================================
FilmStripController::FilmStripController (juce::AudioProcessorValueTreeState& tree, juce::ActionListener& listener, const ControllerArt& art)
    : KXSliderWidget (tree, listener, juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox)
    , lookAndFeel (art)
{
    setLookAndFeel (&lookAndFeel);
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, art.parameterID, *this);

    if (art.helpText != nullptr)
        setHelpText (art.helpText);
    else if (auto* parameter = tree.getParameter (art.parameterID))
        setHelpText (parameter->getName (20));
}

FilmStripController::~FilmStripController()
{
    setLookAndFeel (nullptr);
    attachment.reset();
}
