#pragma once

#include "artwork/Artwork.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A component that shows an embedded picture fitted and centred in its bounds, from a
    copy prepared for the device pixels it covers. It takes no mouse clicks. */
class KXPicture : public juce::Component
{
public:
    explicit KXPicture (const Artwork& picture);

    void paint (juce::Graphics&) override;

private:
    Artwork picture;
};
