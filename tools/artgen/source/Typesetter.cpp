/*
 * Keeps two typefaces in one process-wide object and turns text into measured, positioned outlines
 * with them. load has to succeed before a font is requested, because light and medium use whatever
 * that object holds. The measuring and outlining calls take its lock but load does not, so loading
 * must be finished before other threads set text.
 */
#include "Typesetter.h"

#include <mutex>

namespace artgen
{
namespace
{
    struct Faces
    {
        juce::Typeface::Ptr light, medium;
        std::mutex lock;
    };

    Faces& faces()
    {
        static Faces f;
        return f;
    }

    juce::Typeface::Ptr loadFace (const juce::File& file)
    {
        juce::MemoryBlock data;
        // An empty file counts as a failure, just like an unreadable one.
        if (! file.loadFileAsData (data) || data.getSize() == 0)
            return nullptr;

        return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
    }

    juce::Font fontOf (const juce::Typeface::Ptr& face, float height, float kerning)
    {
        return juce::Font (face).withHeight (height).withExtraKerningFactor (kerning);
    }
} // namespace

bool Typesetter::load (const juce::File& folder)
{
    auto& f = faces();
    f.light = loadFace (folder.getChildFile ("Inter-Light.otf"));
    f.medium = loadFace (folder.getChildFile ("Inter-Medium.otf"));
    return f.light != nullptr && f.medium != nullptr;
}

juce::Font Typesetter::light (float height, float kerning) { return fontOf (faces().light, height, kerning); }

juce::Font Typesetter::medium (float height, float kerning) { return fontOf (faces().medium, height, kerning); }

float Typesetter::width (const juce::Font& font, const juce::String& text)
{
    const std::lock_guard<std::mutex> guard (faces().lock);
    return font.getStringWidthFloat (text);
}

float Typesetter::capHeight (const juce::Font& font)
{
    const std::lock_guard<std::mutex> guard (faces().lock);
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, "H", 0.0f, 0.0f);
    return glyphs.getBoundingBox (0, -1, true).getHeight();
}

juce::Path Typesetter::line (const juce::Font& font, const juce::String& text, juce::Point<float> anchor, juce::Justification justification)
{
    // Both helpers take the lock themselves and std::mutex is not recursive, so they must run
    // before the guard below.
    const auto cap = capHeight (font);
    const auto advance = width (font, text);

    // With an anchor at 100 and an advance of 40, text starts at 80 centred, 100 left and 60
    // right.
    auto x = anchor.x - advance * 0.5f;
    if (justification.testFlags (juce::Justification::left))
        x = anchor.x;
    else if (justification.testFlags (juce::Justification::right))
        x = anchor.x - advance;

    const std::lock_guard<std::mutex> guard (faces().lock);
    juce::GlyphArrangement glyphs;
    // The y passed is the baseline: anchor 50 and cap height 10 give 55, so capitals span 45 to
    // 55.
    glyphs.addLineOfText (font, text, x, anchor.y + cap * 0.5f);
    juce::Path path;
    glyphs.createPath (path);
    return path;
}
} // namespace artgen
