#pragma once

#include "artwork/PictureCache.h"

#include <functional>

/** When a window's pictures are prepared for the device scale it is shown at. The first
    scale prepares what shows at once (the first paint must be complete) and the rest in the
    background; a later one (a resize) prepares in the background once the user lets go of
    the window's corner, and the last prepared pictures fill in meanwhile. A window has two
    looks (skins); the one on show comes first, the other follows for a switch. */
class PictureSchedule : private juce::Timer
{
public:
    /** Every picture a look draws (true: the second look), where it draws it; with
        `shownFrames`, each asks first for the frame it shows now. */
    using Pictures = std::function<std::vector<PlacedArtwork> (bool secondLook, bool shownFrames)>;

    /** `shownLook` tells which look is on show. */
    PictureSchedule (Pictures pictures, std::function<bool()> shownLook);
    ~PictureSchedule() override;

    /** The device pixels per design pixel the window is shown at; `showing` while it is on
        screen. A scale of the same key as the last one changes nothing. */
    void setDeviceScale (double scale, bool showing);
    double getDeviceScale() const noexcept { return deviceScale; }

    /** The window switched looks: what the new one shows first is ready (or is finished
        now, so the next paint is complete), and the rest of its frames follow. */
    void lookChanged();

    /** Milliseconds a resize waits for the pointer to let go before preparing. */
    static constexpr int resizeSettleMs = 80;

private:
    void timerCallback() override;
    /** Every picture of the look on show, then of the other look. */
    void prepareAll (PictureCache::When whenShown);

    Pictures pictures;
    std::function<bool()> shownLook;
    double deviceScale = 0.0;
    PictureCache::Lease lease;

    JUCE_DECLARE_NON_COPYABLE (PictureSchedule)
};
