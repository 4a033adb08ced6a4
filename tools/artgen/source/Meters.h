#pragma once

#include "Skins.h"

/** The VU needle meter: its housing on the panel, the face with a scale that
    is linear in gain, the needle and, for the vintage meter, the window mask. */
namespace artgen
{
class NeedleMeter
{
public:
    NeedleMeter (Skin skin, const juce::Image& background);

    /** Paints the bezel and its shadow on the panel (editor-area coordinates). */
    static void paintHousing (juce::Image& panel, Skin skin);

    /** Paints one strip cell: the needle at a linear gain. */
    void paintCell (juce::Image& cell, double gain) const;

    /** The visible area of the vintage meter as alpha. */
    static void paintMask (juce::Image& mask);

private:
    struct Geometry
    {
        juce::Rectangle<float> window; // in cell coordinates
        float corner;
        juce::Point<float> pivot;
        float scaleRadius, sweep, needleLength;
        float legendY; // centre line of the "VU" legend
    };

    static Geometry geometryFor (Skin skin);
    float angleFor (double gain) const;
    juce::Point<float> along (double gain, float radius) const;
    void paintFace (juce::Image& image) const;
    void paintScale (juce::Graphics& g) const;
    void paintOverlay (juce::Image& image) const;

    Skin skin;
    Geometry geometry;
    juce::Image face, overlay;
};
} // namespace artgen
