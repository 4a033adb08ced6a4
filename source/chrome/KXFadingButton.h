#pragma once

#include "chrome/KXPictureButton.h"

/** A picture button that fades its own alpha, over 250 ms, to the opacity of
    its state: 0.8 at rest, 1.0 hovered or pressed (a toggled-on button counts
    as pressed). The header's logo and the preset bar's buttons are these. */
class KXFadingButton : public KXPictureButton
{
public:
    static constexpr float normalOpacity = 0.8f, overOpacity = 1.0f, downOpacity = 1.0f;
    static constexpr int fadeMs = 250;

    /** Normal and over show `normal`, down shows `down` (the same picture by default). */
    explicit KXFadingButton (const Artwork& normal, const Artwork& down = {});

    /** The alpha the button fades to in its current state. */
    float targetAlpha() const;

private:
    void fade();
};
