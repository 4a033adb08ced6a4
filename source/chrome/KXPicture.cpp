/*
 * Paints its picture across the full local bounds and lets clicks fall through to whatever lies
 * behind.
 */
#include "chrome/KXPicture.h"

#include "artwork/EditorArtwork.h"

KXPicture::KXPicture (const Artwork& p)
    : picture (p)
{
    setInterceptsMouseClicks (false, false);
}

void KXPicture::paint (juce::Graphics& g)
{
    EditorArtwork::drawWithin (g, picture, getLocalBounds().toFloat());
}
