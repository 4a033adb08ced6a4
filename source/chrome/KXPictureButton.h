#pragma once

#include "artwork/Artwork.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** An image button drawn from an embedded picture, fitted into its bounds with its
    proportions kept and centred, at one opacity per state: normal, over and down (a
    toggled-on button counts as down, and shows its down picture if it has one). The
    whole button area takes clicks. The picture is drawn from a copy prepared for the
    device pixels it covers, so it stays crisp at every window size. */
class KXPictureButton : public juce::ImageButton
{
public:
    struct Opacities
    {
        float normal, over, down;
    };

    KXPictureButton (const Artwork& normal, const Artwork& down, Opacities opacities);

    /** The picture's width over its height. */
    double getWidthOverHeight() const;

    const Opacities opacities;

protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    Artwork normalPicture, downPicture;
};
