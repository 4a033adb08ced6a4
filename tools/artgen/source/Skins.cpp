/*
 * Translates a skin or a control into the values the artwork is drawn with: ink colours, angles,
 * knob painters and text rows. Nothing is remembered between calls here, so they may come in any
 * order. Positions are derived from controlBounds, so a control's centre follows its rectangle
 * when that moves.
 */
#include "Skins.h"

namespace artgen
{
void Ink::print (juce::Graphics& g, const juce::Path& outline) const
{
    if (engraved)
    {
        // Engraved and paint-filled: the upper-left wall of the cut is in
        // shadow, the lower-right one catches the light.
        g.setColour (juce::Colours::white.withAlpha (0.16f));
        g.fillPath (outline, juce::AffineTransform::translation (0.9f, 1.1f));
        g.setColour (juce::Colours::black.withAlpha (0.55f));
        g.fillPath (outline, juce::AffineTransform::translation (-0.7f, -0.8f));
    }
    else
    {
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        // A single shadow straight below makes the legend look printed on the surface, not cut
        // into it.
        g.fillPath (outline, juce::AffineTransform::translation (0.0f, 1.2f));
    }

    // The paint goes on last: it hides the shifted copies except for the thin rim their offset
    // leaves uncovered.
    g.setColour (paint);
    g.fillPath (outline);
}

Ink inkFor (Skin skin)
{
    if (skin == Skin::vintage)
        return { juce::Colour (0xffeee6d0), juce::Colour (0xffd8442e), true };

    return { juce::Colour (0xffdcdde0), juce::Colour (0xffff8677), false };
}

float knobAngle (float position)
{
    // Position 0 gives -135 degrees, 0.5 gives 0 and 1 gives 135. The input is not clamped.
    return juce::degreesToRadians (-135.0f + 270.0f * position);
}

float selectorAngle (int value)
{
    // Values 0, 1 and 2 become -50, 0 and 50 degrees.
    return juce::degreesToRadians (50.0f * (float) (value - 1));
}

std::unique_ptr<KnobPainter> makeKnob (Control control, Skin skin)
{
    const auto vintage = skin == Skin::vintage;
    switch (control)
    {
        case Control::input:
        case Control::output:
            return vintage ? makeBakeliteKnob (108.0f, 18) : makeMachinedKnob (104.0f, 90);
        case Control::slope:
        case Control::release:
            return vintage ? makeBakeliteKnob (54.0f, 14) : makeMachinedKnob (50.0f, 60);
        case Control::hpf:
        case Control::mix:
            return vintage ? makeBakeliteKnob (26.0f, 10) : makeMachinedKnob (23.5f, 36);
        case Control::outTrim:
            return vintage ? makeBakeliteKnob (16.0f, 8) : makeMachinedKnob (16.0f, 24);
        case Control::meter:
        case Control::pad:
            return vintage ? makePointerKnob (52.0f) : makeMachinedKnob (31.0f, 36);
        // These controls fall through to the null result, which a caller has to test for.
        case Control::none:
        case Control::threshold:
        case Control::overload:
        case Control::vuMeter:
            break;
    }
    return nullptr;
}

juce::Point<float> controlCentre (Control control, Skin skin)
{
    return controlBounds (control, skin).toFloat().getCentre();
}

float lowerNameRow (Skin skin) { return skin == Skin::vintage ? 502.0f : 506.0f; }

float upperNameRow (Skin skin) { return skin == Skin::vintage ? 56.0f : 60.0f; }
} // namespace artgen
