#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** An image button that fades its own alpha, over 250 ms, to the opacity of
    its state: 0.8 at rest, 1.0 hovered or pressed (a toggled-on button counts
    as pressed). The header's logo and the preset bar's buttons are these. */
class KXFadingButton : public juce::ImageButton
{
public:
    static constexpr float normalOpacity = 0.8f, overOpacity = 1.0f, downOpacity = 1.0f;
    static constexpr int fadeMs = 250;

    /** Normal and over use `normal`, down uses `down` (the same picture by default). */
    explicit KXFadingButton (const juce::Image& normal, const juce::Image& down = {});

    /** The alpha the button fades to in its current state. */
    float targetAlpha() const;

private:
    void fade();
};
