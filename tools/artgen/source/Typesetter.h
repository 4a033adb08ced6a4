#pragma once

#include <juce_graphics/juce_graphics.h>

/** The two Inter typefaces the artwork is set in, and text as outlines.
    Glyph outlines are loaded lazily by the typeface, which is not safe to do
    from several threads at once, so every outline is made under one lock. */
namespace artgen
{
class Typesetter
{
public:
    /** Loads Inter-Light.otf and Inter-Medium.otf from a folder; false if either is missing. */
    static bool load (const juce::File& folder);

    static juce::Font light (float height, float kerning = 0.0f);
    static juce::Font medium (float height, float kerning = 0.0f);

    /** Outline of a line of text whose cap height is centred on anchor's y and
        which is placed horizontally by justification (left, centred or right). */
    static juce::Path line (const juce::Font& font, const juce::String& text, juce::Point<float> anchor, juce::Justification justification = juce::Justification::centred);

    /** Advance width of a line of text. */
    static float width (const juce::Font& font, const juce::String& text);

    /** Height of a capital letter of a font. */
    static float capHeight (const juce::Font& font);
};
} // namespace artgen
