#pragma once

#include "artwork/EmbeddedPng.h"

#include <juce_graphics/juce_graphics.h>

/** Box-filters part of a decoded picture onto device pixels: every device pixel gets the
    average of the picture's pixels weighted by how much of it each one covers, so a
    picture drawn smaller keeps its fine detail without aliasing, and one drawn at its own
    size and on whole pixels comes out unchanged.

    Where the picture covers only part of a device pixel (at its edges) the result is that
    much transparent, so drawn over a background prepared the same way it blends exactly as
    the whole scene would. */
namespace AreaResampler
{
/** Where a picture's pixels land: source pixel column i covers device columns
    [offsetX + i * scaleX, offsetX + (i + 1) * scaleX), measured from the destination
    area's left edge; the same for rows. */
struct Mapping
{
    double scaleX = 1.0, scaleY = 1.0;
    double offsetX = 0.0, offsetY = 0.0;
};

/** Premultiplied ARGB pixels to write into, as JUCE keeps them. Taken once from an
    image: JUCE's bitmap access notifies the image's listeners, which is not safe from
    several threads at once, while several threads fill one image here. */
struct Pixels
{
    explicit Pixels (juce::Image& image);

    juce::uint8* data = nullptr;
    int lineStride = 0, width = 0, height = 0;
};

/** Resamples `area` of `source` into `destinationArea` of `destination`. `mask`, when given, is an RGBA picture whose alpha
    multiplies the source's, its pixel `maskOffset` lying on the area's top-left: the clip
    mask a control is drawn through. */
void resample (const DecodedPicture& source,
               juce::Rectangle<int> area,
               const DecodedPicture* mask,
               juce::Point<int> maskOffset,
               const Mapping& mapping,
               const Pixels& destination,
               juce::Rectangle<int> destinationArea);
} // namespace AreaResampler
