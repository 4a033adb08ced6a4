/*
 * Picks a picture and an opacity from the button's state at each paint, in place of ImageButton's
 * own drawing.
 */
#include "chrome/KXPictureButton.h"

#include "artwork/EditorArtwork.h"

KXPictureButton::KXPictureButton (const Artwork& normal, const Artwork& down, Opacities o)
    : juce::ImageButton (juce::String())
    , opacities (o)
    , normalPicture (normal)
    , downPicture (down.isValid() ? down : normal)
{
}

// A picture without height counts as square, which avoids a division by zero; 200 x 50 gives 4.
double KXPictureButton::getWidthOverHeight() const
{
    const auto size = EditorArtwork::pictureSize (normalPicture);
    return size.y > 0 ? (double) size.x / (double) size.y : 1.0;
}

void KXPictureButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // A disabled button ignores hovering and pressing but still shows its toggle state, at 0.3 of
    // the usual opacity.
    if (! isEnabled())
        highlighted = down = false;

    const auto showDown = down || getToggleState();
    auto opacity = showDown ? opacities.down : (highlighted ? opacities.over : opacities.normal);
    if (! isEnabled())
        opacity *= 0.3f;

    EditorArtwork::drawWithin (g, showDown ? downPicture : normalPicture, getLocalBounds().toFloat(), juce::RectanglePlacement::centred, opacity);
}
