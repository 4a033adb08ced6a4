#pragma once

#include "Skins.h"

/** Indicator lamps: vintage amber jewel lamps in knurled chrome bezels and
    modern LEDs in black rings. */
namespace artgen
{
/** The bezel with its unlit lens, as printed on the panel (editor-area coordinates). */
void paintLampHousing (juce::Image& panel, Skin skin, Control lamp);

/** The lens alone, lit (with its glow) or unlit, centred on centre. */
void paintLampLens (juce::Image& image, Skin skin, Control lamp, juce::Point<float> centre, bool lit);

/** Centre of a lamp in editor-area coordinates. */
juce::Point<float> lampCentre (Skin skin, Control lamp);
} // namespace artgen
