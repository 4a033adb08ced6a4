#pragma once

#include <juce_graphics/juce_graphics.h>

/** The two embedded Inter typefaces, each made once per process. Fonts are
    always built from these typefaces: JUCE on Linux does not register a
    typeface loaded from memory under its name, so a font asked for by name
    would fall back to a system font. */
namespace KXFonts
{
juce::Typeface::Ptr interLight();
juce::Typeface::Ptr interMedium();

inline juce::Font light (float height) { return juce::Font (interLight()).withHeight (height); }
inline juce::Font medium (float height) { return juce::Font (interMedium()).withHeight (height); }
} // namespace KXFonts
