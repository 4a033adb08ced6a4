/*
 * Opens one X connection for the whole process and copies screen pixels through it. Whichever
 * public function is called first opens it, and the outcome, failure included, is kept: a display
 * that appears later is not noticed.
 */
#include "XDisplay.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace halcyon
{
namespace
{
    Display* connection()
    {
        static Display* const display = []
        {
            auto* opened = XOpenDisplay (nullptr);
            if (opened == nullptr)
                return opened;

            const char* names[] = { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" };
            // False tells XInternAtom to create a name the server does not know yet.
            for (auto* name : names)
                XInternAtom (opened, name, False);
            XSync (opened, False);
            return opened;
        }();
        return display;
    }
} // namespace

bool connectToDisplay()
{
    return connection() != nullptr;
}

juce::Image captureScreen (juce::Rectangle<int> area)
{
    auto* display = connection();
    if (display == nullptr || area.isEmpty())
        return {};

    XSync (display, False);
    // The area must lie within the root window, or the server answers with a BadMatch error.
    auto* captured = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(), (unsigned) area.getWidth(), (unsigned) area.getHeight(), AllPlanes, ZPixmap);
    if (captured == nullptr)
        return {};

    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto pixel = XGetPixel (captured, x, y);
            // Assumes red in bits 16 to 23, green in 8 to 15 and blue lowest: 0x336699 splits into
            // 0x33, 0x66 and 0x99.
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) ((pixel >> 16) & 0xff), (juce::uint8) ((pixel >> 8) & 0xff), (juce::uint8) (pixel & 0xff)));
        }

    XDestroyImage (captured);
    return image;
}
} // namespace halcyon
