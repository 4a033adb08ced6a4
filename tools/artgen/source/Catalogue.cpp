/*
 * Holds the tables that tie each embedded picture to its size, grid, skin and control, and each
 * control to its place in the editor. Renderers look up an entry, derive its frame size from the
 * grid and place frames with frameArea(). The remaining functions translate between control values
 * and frame numbers. The tables depend on each other: a control's bounds must match the frame size
 * of its strip, and selector rows must match the order in the strips.
 */
#include "Catalogue.h"

#include <cmath>

namespace artgen
{
juce::Rectangle<int> Resource::frameArea (int index) const
{
    // Frames run left to right, then down. In a 10-column strip of 292 x 274 frames, index 23 is
    // column 3 of row 2, at x = 876 and y = 548.
    return { frameWidth() * (index % columns), frameHeight() * (index / columns), frameWidth(), frameHeight() };
}

const std::vector<Resource>& resources()
{
    using K = Kind;
    using C = Control;
    constexpr auto v = Skin::vintage;
    constexpr auto m = Skin::modern;

    // Columns are file name, width, height, grid columns, grid rows, kind, skin and control; the
    // short rows at the end keep the defaults, a single chrome frame. Width and height cover the
    // whole strip and must divide evenly by the grid, since the frame size is an integer division.
    // Chrome names are also the keys by which renderChrome() finds its painter, so rename both
    // together. "Meter.png" and "meter.png" are different pictures, told apart by case alone.
    static const std::vector<Resource> table {
        { "Basebase.png", 3000, 600, 1, 1, K::background, v, C::none },
        { "480_BGMIX.png", 3000, 600, 1, 1, K::background, m, C::none },
        { "inputGrid.png", 2920, 2740, 10, 10, K::knobStrip, v, C::input },
        { "inGridC.png", 2700, 2780, 10, 10, K::knobStrip, m, C::input },
        { "Inputmask.png", 292, 274, 1, 1, K::knobMask, v, C::input },
        { "maskIN.png", 270, 278, 1, 1, K::knobMask, m, C::input },
        { "outputGrid.png", 2920, 2700, 10, 10, K::knobStrip, v, C::output },
        { "outputGridC.png", 2670, 2780, 10, 10, K::knobStrip, m, C::output },
        { "Output_maskOUT.png", 267, 278, 1, 1, K::knobMask, m, C::output },
        { "releaseGrid.png", 1610, 1350, 10, 10, K::knobStrip, v, C::release },
        { "releaseGridC.png", 1400, 1550, 10, 10, K::knobStrip, m, C::release },
        { "Releasefixmask.png", 161, 135, 1, 1, K::knobMask, v, C::release },
        { "maskRELEASE.png", 140, 155, 1, 1, K::knobMask, m, C::release },
        { "slopeGrid.png", 1610, 1410, 10, 10, K::knobStrip, v, C::slope },
        { "slopeGridC.png", 1400, 1530, 10, 10, K::knobStrip, m, C::slope },
        { "Slopemask.png", 161, 141, 1, 1, K::knobMask, v, C::slope },
        { "Slopemaskmodern.png", 140, 153, 1, 1, K::knobMask, m, C::slope },
        { "hpfGrid.png", 730, 740, 10, 10, K::knobStrip, v, C::hpf },
        { "hpfGridC.png", 620, 620, 10, 10, K::knobStrip, m, C::hpf },
        { "mixGrid.png", 730, 740, 10, 10, K::knobStrip, v, C::mix },
        { "mixGridC.png", 620, 620, 10, 10, K::knobStrip, m, C::mix },
        { "trim_vintage.png", 430, 440, 10, 10, K::knobStrip, v, C::outTrim },
        { "Knobtrimodern.png", 430, 440, 10, 10, K::knobStrip, m, C::outTrim },
        { "Meter.png", 122, 402, 1, 3, K::selectorStrip, v, C::meter },
        { "meter.png", 115, 474, 1, 3, K::selectorStrip, m, C::meter },
        { "Inpad.png", 122, 393, 1, 3, K::selectorStrip, v, C::pad },
        { "PAD.png", 115, 450, 1, 3, K::selectorStrip, m, C::pad },
        { "vuGrid.png", 5415, 2170, 15, 14, K::needleStrip, v, C::vuMeter },
        { "vuGridC.png", 5805, 2324, 15, 14, K::needleStrip, m, C::vuMeter },
        { "VUmask.png", 361, 155, 1, 1, K::needleMask, v, C::vuMeter },
        { "threshold.png", 82, 876, 1, 12, K::lampStrip, v, C::threshold },
        { "Thr12.png", 40, 40, 1, 1, K::lampLit, m, C::threshold },
        { "Overload_new2.png", 38, 38, 1, 1, K::lampLit, v, C::overload },
        { "OverloadNew.png", 40, 40, 1, 1, K::lampLit, m, C::overload },
        { "KXHeaderLogo.png", 323, 75 },
        { "KXHeaderAdvancedOn.png", 366, 75 },
        { "KXHeaderAdvancedOff.png", 366, 75 },
        { "KXHeaderPresetBG.png", 750, 74 },
        { "KXHeaderUpdateNotification.png", 96, 75 },
        { "KXHeaderIconHeartOutline.png", 60, 56 },
        { "KXHeaderIconHeartSolid.png", 60, 56 },
        { "KXIconArrowUp.png", 118, 90 },
        { "KXIconArrowDown.png", 118, 90 },
        { "KXFooterLogo.png", 84, 75 },
        { "KXIconAbout.png", 75, 75 },
        { "KXIconManual.png", 66, 75 },
        { "KXIconUpdate.png", 90, 75 },
        { "KXIconX.png", 38, 38 },
        { "halcyon_logo.png", 3249, 712 },
    };
    return table;
}

// Returns the first match. The pointer stays valid because the table is a constant static. Null is
// a normal result: the modern skin has no lampStrip for the threshold lamp, for one. Chrome
// entries all share the same skin and control, so this can't tell them apart.
const Resource* findResource (Kind kind, Skin skin, Control control)
{
    for (auto& r : resources())
        if (r.kind == kind && r.skin == skin && r.control == control)
            return &r;

    return nullptr;
}

juce::Rectangle<int> controlBounds (Control control, Skin skin)
{
    struct Row
    {
        Control control;
        juce::Rectangle<int> vintage, modern;
    };

    // Sizes equal the strip's frame size, for example 402 / 3 = 134 for the vintage meter switch.
    // The vintage vuMeter is the exception, one pixel smaller each way than its 361 x 155 frame,
    // which is why needle painting takes its size from the strip.
    static const Row rows[] {
        { Control::hpf, { 1017, 376, 73, 74 }, { 1023, 381, 62, 62 } },
        { Control::input, { 244, 139, 292, 274 }, { 246, 147, 270, 278 } },
        { Control::meter, { 2121, 111, 122, 134 }, { 2145, 111, 115, 158 } },
        { Control::mix, { 1910, 376, 73, 74 }, { 1918, 381, 62, 62 } },
        { Control::output, { 2464, 139, 292, 270 }, { 2491, 147, 267, 278 } },
        { Control::pad, { 2121, 320, 122, 131 }, { 2145, 321, 115, 150 } },
        { Control::release, { 734, 319, 161, 135 }, { 739, 322, 140, 155 } },
        { Control::slope, { 734, 106, 161, 141 }, { 739, 110, 140, 153 } },
        { Control::outTrim, { 2778, 373, 43, 44 }, { 2778, 373, 43, 44 } },
        { Control::threshold, { 1013, 231, 82, 73 }, { 1035, 253, 40, 40 } },
        { Control::overload, { 1928, 254, 38, 38 }, { 1927, 252, 40, 40 } },
        { Control::vuMeter, { 1322, 194, 360, 154 }, { 1311, 168, 387, 166 } },
    };

    for (auto& row : rows)
        if (row.control == control)
            return skin == Skin::vintage ? row.vintage : row.modern;

    // Control::none has no row and gets an empty rectangle.
    return {};
}

const std::vector<Control>& editorControls()
{
    static const std::vector<Control> order { Control::hpf, Control::input, Control::meter, Control::mix, Control::output, Control::pad, Control::release, Control::slope, Control::outTrim, Control::threshold, Control::overload, Control::vuMeter };
    return order;
}

int selectorRowForValue (Skin skin, Control control, int value)
{
    // The strips were laid out at different times, so two of them store the
    // three switch positions in their own order.
    static const int vintageMeter[] { 0, 1, 2 }, modernMeter[] { 0, 2, 1 };
    static const int vintagePad[] { 2, 1, 0 }, modernPad[] { 0, 1, 2 };

    // Out-of-range values are clamped to the nearest position, so the table index is valid. Any
    // control other than the meter is treated as the pad.
    const auto v = juce::jlimit (0, 2, value);
    if (control == Control::meter)
        return skin == Skin::vintage ? vintageMeter[v] : modernMeter[v];

    return skin == Skin::vintage ? vintagePad[v] : modernPad[v];
}

int defaultKnobFrame (Control control)
{
    // Positions of the parameters' defaults: input and output -25 dB of -50..0,
    // slope 2 of 0..10, release 5 of 0..10, mismatch 0, mix 100 %, trim 0 dB of +-12.
    switch (control)
    {
        case Control::input:
        case Control::output:
        case Control::release:
        case Control::outTrim:
            // A default's fraction of its range times 99, rounded: 25 of 50 gives 49.5 and so 50,
            // slope 2 of 10 gives 19.8 and so 20, and a full mix gives 99, the last frame.
            return 50;
        case Control::slope:
            return 20;
        case Control::mix:
            return 99;
        case Control::none:
        case Control::hpf:
        case Control::meter:
        case Control::pad:
        case Control::threshold:
        case Control::overload:
        case Control::vuMeter:
            break;
    }
    return 0;
}

int needleFrameForGain (float gain)
{
    // Gains outside 0.1 to 1.52 stick at the first or last frame. Unity gain maps to 0.9 / 1.42,
    // about 0.634; times 209 that is 132.5, and rounding up picks frame 133.
    const auto mapped = juce::jmap (juce::jlimit (0.1f, 1.52f, gain), 0.1f, 1.52f, 0.0f, 1.0f);
    return (int) std::ceil (209.0f * mapped);
}

double gainForNeedleFrame (int frame)
{
    // The same line run backwards: 209 is the last of the 210 frames, and 1.42 is the span from
    // 0.1 to 1.52. Because the other direction rounds up, a frame stands for a gain at or slightly
    // above the one that chose it: frame 133 shows about 1.004. The frame number is not clamped
    // here.
    return 0.1 + 1.42 * frame / 209.0;
}
} // namespace artgen
