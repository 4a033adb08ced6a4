#pragma once

#include "Skins.h"

/** The front panel itself: its finish, edges, fixings and name plates. */
namespace artgen
{
/** Fills the whole image with the skin's panel finish (hammertone enamel or
    anodised aluminium), rack ears and fixings. */
void paintPanelSurface (juce::Image& image, Skin skin);

/** The product and maker names. */
void paintBranding (juce::Image& image, Skin skin);

/** A screw head; `turn` is the angle of its slot or socket. */
void paintScrew (juce::Image& image, juce::Point<float> centre, float radius, float turn, Skin skin);
} // namespace artgen
