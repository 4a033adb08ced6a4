#pragma once

#include "Catalogue.h"
#include "Meters.h"

#include <functional>
#include <memory>

/** Renders every picture of one skin. The bare panel is painted once; every
    film-strip frame starts as the panel under its control, so frames and
    background always agree pixel for pixel. The background picture is the
    panel with each control at its default setting, which the frames cover
    completely (or, for masked controls, wherever the mask lets them). */
namespace artgen
{
class SkinArtwork
{
public:
    explicit SkinArtwork (Skin skin);

    /** Renders a resource of this skin (background, strips, masks, lamps). */
    juce::Image render (const Resource& resource) const;

private:
    using FramePainter = std::function<void (juce::Image& frame, int index)>;

    juce::Image frames (const Resource& resource, juce::Rectangle<int> origin, const FramePainter& paint) const;
    juce::Point<float> centreInFrame (Control control) const;
    juce::Image knobStrip (const Resource& resource) const;
    juce::Image selectorStrip (const Resource& resource) const;
    juce::Image knobMask (const Resource& resource) const;
    juce::Image needleStrip (const Resource& resource) const;
    juce::Image lampStrip (const Resource& resource) const;
    juce::Image lampLit (const Resource& resource) const;

    juce::Image withControlsAtRest() const;

    Skin skin;
    juce::Image panel;
};

/** Renders any resource of the table. */
juce::Image renderResource (const Resource& resource, const SkinArtwork& vintage, const SkinArtwork& modern);

/** True for pictures that are opaque everywhere (stored without alpha). */
bool isOpaque (const Resource& resource);
} // namespace artgen
