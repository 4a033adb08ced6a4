#pragma once

#include "Catalogue.h"
#include "Knobs.h"

#include <memory>

/** What differs between the two skins: inks, type sizes and the knob
    fitted to each control. */
namespace artgen
{
struct Ink
{
    juce::Colour paint; // legends
    juce::Colour accent; // red zones and the 0 mark
    bool engraved = false;

    /** Prints a legend outline in this ink. */
    void print (juce::Graphics& g, const juce::Path& outline) const;
};

Ink inkFor (Skin skin);

/** The sweep of every 100-frame knob: 270 degrees centred on straight up. */
float knobAngle (float position);

/** The angle a selector points at for values 0, 1 and 2. */
float selectorAngle (int value);

/** The knob or switch fitted to a control in a skin (nullptr for meters and lamps). */
std::unique_ptr<KnobPainter> makeKnob (Control control, Skin skin);

/** Centre of a control in editor-area coordinates. */
juce::Point<float> controlCentre (Control control, Skin skin);

/** Vertical centre of the name rows under and over the controls. */
float lowerNameRow (Skin skin);
float upperNameRow (Skin skin);
} // namespace artgen
