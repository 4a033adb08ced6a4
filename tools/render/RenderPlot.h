#pragma once

#include "RenderTrace.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>

namespace halcyon
{
struct RenderSummary;

/** A temporary file next to the target, made one at a time: JUCE names them with its
    process-wide random generator, which the renders of a batch must not share unguarded. */
std::unique_ptr<juce::TemporaryFile> makeTemporaryFile (const juce::File& target);

/** Renames a finished temporary file onto its target, as the file system names the target;
    an existing target is replaced in one step. */
bool moveIntoPlace (const juce::TemporaryFile& temporary);

/** Writes a PNG through a temporary file, so a failure never leaves half a picture. */
juce::Result writePng (const juce::Image& image, const juce::File& file);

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

    /** Draws and writes a PNG through a temporary file; fails with a one-line message. */
    juce::Result write (const juce::File& file, int width, int height) const;
};
} // namespace halcyon
