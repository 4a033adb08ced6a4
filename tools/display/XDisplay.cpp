#include "XDisplay.h"

#include <X11/Xlib.h>

namespace halcyon
{
bool connectToDisplay()
{
    static Display* const display = []
    {
        auto* connection = XOpenDisplay (nullptr);
        if (connection == nullptr)
            return connection;

        const char* names[] = { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" };
        for (auto* name : names)
            XInternAtom (connection, name, False);
        XSync (connection, False);
        return connection;
    }();

    return display != nullptr;
}
} // namespace halcyon
