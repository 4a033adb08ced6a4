#pragma once

#include "artwork/Artwork.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Drawing the editor's embedded pictures crisply at any window size.

    The window scales the whole panel with one transform. A picture drawn through that
    transform would be resampled with little filtering and alias below the design size,
    so every picture is drawn from a copy prepared for the device pixels it lands on (see
    PictureCache): front-panel pictures pixel for pixel on the device grid, chrome pictures
    at the device size they cover. */
namespace EditorArtwork
{
/** Device pixels per unit of what `g` draws on (the window's scale, times the display's). */
double deviceScale (juce::Graphics& g);

/** The component's top-left in design pixels of the panel: its position and its parents'
    up to the component the window scales. */
juce::Point<int> originOnPanel (const juce::Component& component);

/** Draws frame `index` of a front-panel picture at the component's top-left. A frame not
    yet prepared for this scale is drawn from the copy of the nearest scale (as while a
    window is being resized), or the picture is prepared now when there is none. */
void drawFrame (juce::Graphics& g, const juce::Component& component, const Artwork& art, int index);

/** The prepared frames a component would draw `art` from at `scale`, or nullptr. */
const PreparedFrames* findFrames (const juce::Component& component, const Artwork& art, double scale);

/** Draws a whole picture into `area`, placed as `placement` says, from a copy prepared
    for the device pixels it covers. */
void drawWithin (juce::Graphics& g, const Artwork& art, juce::Rectangle<float> area,
                 juce::RectanglePlacement placement = juce::RectanglePlacement::centred, float opacity = 1.0f);

/** The pixel size of an embedded picture, read from its header. */
juce::Point<int> pictureSize (const Artwork& art);
} // namespace EditorArtwork
