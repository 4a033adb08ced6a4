#pragma once

#include "RenderTrace.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>

namespace halcyon
{
struct RenderSummary;

/** True for a name that asks for a JPEG (.jpg, .jpeg); every other picture is a PNG. */
bool isJpegName (const juce::File& file);

/** Writes a picture as the name asks (JPEG or PNG), whole or not at all (see writeOutputFile). */
juce::Result writeImage (const juce::Image& image, const juce::File& file);

/** A picture of one render: the input and output envelopes (peak and RMS, dBFS)
    over time and, below them, the gain reduction the meter showed, per channel.
    Drawn in the colours of the skin the render ran with. */
struct RenderPlot
{
    juce::String title;
    const RenderSummary& summary;
    const EnvelopeTrace& input;
    const EnvelopeTrace& output;
    const GainReductionTrace* reduction; // null while the meter shows output level
    bool vintage;

    juce::Image draw (int width, int height) const;

    /** Draws and writes the picture; fails with a one-line message. */
    juce::Result write (const juce::File& file, int width, int height) const;
};
} // namespace halcyon
