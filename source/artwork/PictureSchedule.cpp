#include "artwork/PictureSchedule.h"

#include <juce_gui_basics/juce_gui_basics.h>

PictureSchedule::PictureSchedule (Pictures p, std::function<bool()> shown)
    : pictures (std::move (p))
    , shownLook (std::move (shown))
{
}

PictureSchedule::~PictureSchedule()
{
    stopTimer();
}

void PictureSchedule::setDeviceScale (double scale, bool showing)
{
    if (scale <= 0.0 || PictureCache::keyOf (scale) == PictureCache::keyOf (deviceScale))
        return;

    // Until the window is on screen nothing waits for its pictures but its first paint.
    const auto first = deviceScale == 0.0 || ! showing;
    deviceScale = scale;
    lease.holdScale (scale);

    if (first)
        prepareAll (PictureCache::When::now);
    else
        startTimer (resizeSettleMs); // prepared once the corner is let go
}

void PictureSchedule::timerCallback()
{
    if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
        return;
    stopTimer();
    prepareAll (PictureCache::When::inBackground);
}

void PictureSchedule::prepareAll (PictureCache::When whenShown)
{
    // What shows first (each strip's frame on show); then every frame of the look on show,
    // for the controls to move, and what the other look would show, for a switch.
    auto& cache = PictureCache::getInstance();
    const auto shown = shownLook();
    cache.prepare (pictures (shown, true), deviceScale, whenShown);
    cache.prepare (pictures (shown, false), deviceScale, PictureCache::When::inBackground);
    cache.prepare (pictures (! shown, true), deviceScale, PictureCache::When::inBackground);
}

void PictureSchedule::lookChanged()
{
    if (deviceScale <= 0.0)
        return;
    auto& cache = PictureCache::getInstance();
    const auto shown = shownLook();
    cache.prepare (pictures (shown, true), deviceScale, PictureCache::When::now);
    cache.prepare (pictures (shown, false), deviceScale, PictureCache::When::inBackground);
}
