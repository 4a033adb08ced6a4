#pragma once

#include <juce_graphics/juce_graphics.h>

/** An embedded picture as the editor draws it: a grid of equally sized frames (a plain
    picture is one frame), of which the top-left `drawnSize` of each is drawn, through a
    clip mask of that size where the picture has one. */
struct Artwork
{
    const char* data = nullptr;
    int size = 0;
    int columns = 1, rows = 1;
    const char* maskData = nullptr;
    int maskSize = 0;
    juce::Point<int> drawnSize {}; // {0, 0}: the whole frame

    bool isValid() const noexcept { return data != nullptr; }
};

/** A front-panel picture where it is drawn: its frames' top-left corner in design pixels
    of the 3000 × 740 panel. `frame` names the one frame needed first (its row of frames is
    prepared before the rest), or -1 for all of them. */
struct PlacedArtwork
{
    Artwork art;
    juce::Point<int> origin;
    int frame = -1;
};

/** A placed picture's frames prepared for one device scale: frame i is the cell `frameArea (i)`
    of `frames`, whose top-left pixel is the device pixel `deviceOrigin` (counted from the
    panel's top-left), which the design point `designOrigin` falls in. */
struct PreparedFrames
{
    juce::Image frames; // grid rows firstRow, firstRow + 1, ... of the strip's frames
    int columns = 1, rows = 1, firstRow = 0;
    juce::Point<int> frameSize;
    juce::Point<int> deviceOrigin;
    juce::Point<int> designOrigin;
    double scale = 1.0;
    juce::uint32 readyRows = 0; // bit r: the frames of grid row r are prepared

    juce::Rectangle<int> frameArea (int index) const
    {
        return { frameSize.x * (index % columns), frameSize.y * (index / columns - firstRow), frameSize.x, frameSize.y };
    }

    static juce::uint32 allRows (int rows) { return rows >= 32 ? ~0u : (1u << rows) - 1u; }
    bool isComplete() const noexcept { return (readyRows & allRows (rows)) == allRows (rows); }
    bool isReady (int index) const noexcept { return index >= 0 && index < columns * rows && (readyRows >> (index / columns) & 1u) != 0; }
};

/** The artwork of an embedded resource by its name in the artwork library (needs ArtworkData.h). */
#define HALCYON_ARTWORK(id) \
    Artwork { HalcyonArtwork::id, HalcyonArtwork::id##Size }
