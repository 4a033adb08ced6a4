/*
 * Keeps the button's opacity in step with its state: each state change runs fade(), which animates
 * the alpha towards targetAlpha().
 */
#include "chrome/KXFadingButton.h"

KXFadingButton::KXFadingButton (const Artwork& normal, const Artwork& down)
    : KXPictureButton (normal, down, { normalOpacity, overOpacity, downOpacity })
{
    onStateChange = [this]
    { fade(); };
}

float KXFadingButton::targetAlpha() const
{
    const auto state = getToggleState() ? buttonDown : getState();
    return state == buttonNormal ? normalOpacity : (state == buttonOver ? overOpacity : downOpacity);
}

void KXFadingButton::fade()
{
    const auto target = targetAlpha();
    // An animation starts only when there is a difference to cover.
    if (! juce::approximatelyEqual (getAlpha(), target))
        juce::Desktop::getInstance().getAnimator().animateComponent (this, getBounds(), target, fadeMs, false, 0.0, 0.0);
}
