#pragma once

#include "Skins.h"

/** Everything printed on a panel: each control's name and scale, the
    selector positions, the lamp names and the product and maker names. */
namespace artgen
{
void paintLegends (juce::Graphics& g, Skin skin);
} // namespace artgen
