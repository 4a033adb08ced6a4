#include "chrome/KXFadingButton.h"

KXFadingButton::KXFadingButton (const juce::Image& normal, const juce::Image& down)
    : juce::ImageButton (juce::String())
{
    const auto transparent = juce::Colours::transparentBlack;
    setImages (false, true, true, normal, normalOpacity, transparent, normal, overOpacity, transparent, down.isValid() ? down : normal, downOpacity, transparent, 0.0f);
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
    if (! juce::approximatelyEqual (getAlpha(), target))
        juce::Desktop::getInstance().getAnimator().animateComponent (this, getBounds(), target, fadeMs, false, 0.0, 0.0);
}
