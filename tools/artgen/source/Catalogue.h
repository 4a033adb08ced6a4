#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** What the plug-in embeds as pictures and where its editor draws them: the
    single source of truth for the artwork generator and the contact sheet. */
namespace artgen
{
enum class Skin
{
    vintage,
    modern
};

/** The editor-area children that show artwork. */
enum class Control
{
    none,
    hpf,
    input,
    meter,
    mix,
    output,
    pad,
    release,
    slope,
    outTrim,
    threshold,
    overload,
    vuMeter
};

enum class Kind
{
    background,
    knobStrip,
    knobMask,
    selectorStrip,
    needleStrip,
    needleMask,
    lampStrip,
    lampLit,
    chrome
};

struct Resource
{
    juce::String fileName;
    int width = 0, height = 0;
    int columns = 1, rows = 1;
    Kind kind = Kind::chrome;
    Skin skin = Skin::vintage;
    Control control = Control::none;

    int frameWidth() const { return width / columns; }
    int frameHeight() const { return height / rows; }
    int frameCount() const { return columns * rows; }
    juce::Rectangle<int> frameArea (int index) const;
};

/** Every picture the plug-in embeds, in the order they are listed for review. */
const std::vector<Resource>& resources();

/** The resource of a given kind for a control in a skin, or nullptr. */
const Resource* findResource (Kind kind, Skin skin, Control control);

/** A control's bounds in the 3000 x 600 editor area for a skin. */
juce::Rectangle<int> controlBounds (Control control, Skin skin);

/** The controls laid out in the editor area, in stacking order. */
const std::vector<Control>& editorControls();

/** Strip row that shows selector value 0, 1 or 2 (0 = upper left, 1 = up, 2 = upper right). */
int selectorRowForValue (Skin skin, Control control, int value);

/** Frame a 100-frame knob strip shows at its parameter's default value. */
int defaultKnobFrame (Control control);

constexpr int editorWidth = 3000;
constexpr int editorHeight = 600;
constexpr int knobFrames = 100;
constexpr int needleFrames = 210;

/** The needle strip's frame for a linear gain, as the editor picks it. */
int needleFrameForGain (float gain);

/** The gain a needle frame shows. */
double gainForNeedleFrame (int frame);
} // namespace artgen
