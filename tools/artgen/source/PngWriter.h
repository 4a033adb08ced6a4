#pragma once

#include <juce_graphics/juce_graphics.h>

namespace artgen
{
/** Writes an image as a PNG the editor decodes on all cores (see
    artwork/SegmentedPng.h): 8-bit RGB for an image without alpha channel,
    8-bit RGBA (straight alpha) otherwise. The same image always gives the same bytes. */
bool writeSegmentedPng (const juce::Image& image, juce::OutputStream& out);
} // namespace artgen
