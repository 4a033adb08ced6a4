#pragma once

#include <juce_graphics/juce_graphics.h>

namespace halcyon
{
/** Connects to the X display named by DISPLAY, for a process that is about to
    open windows through JUCE. Returns false when there is no display.

    A bare X server (Xvfb with no window manager) has never seen the window
    manager's atoms, and JUCE 7 sets WM_PROTOCOLS on every window it creates
    without checking that the atom exists, which kills the process with an X
    error. Every desktop has those atoms; on a bare server this connection
    creates them and stays open, so the server keeps them. */
bool connectToDisplay();

/** What the screen shows in an area, windows of other processes included, as
    the X server composed it. Empty without a display. */
juce::Image captureScreen (juce::Rectangle<int> area);
} // namespace halcyon
