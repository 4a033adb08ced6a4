#pragma once

#include "Lighting.h"

#include <memory>

/** Rotary knobs, drawn per pixel from their shape so that the light stays put
    while the knob turns. Angles are clockwise from straight up, in radians. */
namespace artgen
{
class KnobPainter
{
public:
    virtual ~KnobPainter() = default;

    /** Paints the knob turned to angle, centred on centre. */
    void paint (juce::Image& image, juce::Point<float> centre, float angle) const;

    /** Paints the shadow the knob throws on the panel; it does not turn with the knob. */
    virtual void paintShadow (juce::Image& image, juce::Point<float> centre) const;

    /** Radius of a circle holding the knob at any angle. */
    virtual float reach() const = 0;

protected:
    /** The knob's colour at an offset from its centre when turned to angle
        (transparent outside it). */
    virtual Rgba sample (float dx, float dy, float angle) const = 0;

    /** Height above the panel the shadow is cast from, and how soft it is. */
    virtual float castHeight() const { return reach() * 0.22f; }
};

/** The vintage knob: black bakelite with a fluted cap on a skirt carrying a
    cream index line. Small ones carry the line across the cap as well. */
std::unique_ptr<KnobPainter> makeBakeliteKnob (float radius, int flutes);

/** The vintage rotary switch knob: a black bakelite pointer ("chicken head"). */
std::unique_ptr<KnobPainter> makePointerKnob (float length);

/** The modern knob: machined aluminium with a spun top, a knurled rim and a
    coral pointer line. */
std::unique_ptr<KnobPainter> makeMachinedKnob (float radius, int knurls);

/** Paints a soft shadow of a disc standing `height` above the panel, plus a
    tight contact shadow where it meets the panel. */
void paintDiscShadow (juce::Image& image, juce::Point<float> centre, float radius, float height, float strength);

/** Paints the alpha of a disc (with a pixel of slack) for use as a clip mask. */
void paintDiscMask (juce::Image& image, juce::Point<float> centre, float radius);
} // namespace artgen
