#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** While active, hears every mouse press in the process's windows and hides
    its owner on the first one (optionally after ignoring one press). The
    owner's own components hear a press before the desktop's listeners do. */
template <typename Owner>
class GlobalMouseListener : public juce::MouseListener
{
public:
    explicit GlobalMouseListener (Owner* ownerToHide)
        : owner (ownerToHide)
    {
    }

    ~GlobalMouseListener() override { deactivate(); }

    void activate (bool shouldIgnoreNextMouseDown)
    {
        ignoreNextMouseDown = shouldIgnoreNextMouseDown;
        juce::Desktop::getInstance().addGlobalMouseListener (this);
    }

    void deactivate() { juce::Desktop::getInstance().removeGlobalMouseListener (this); }

    void mouseDown (const juce::MouseEvent&) override
    {
        if (ignoreNextMouseDown)
        {
            ignoreNextMouseDown = false;
            return;
        }

        owner->hide();
        deactivate();
    }

private:
    Owner* owner;
    bool ignoreNextMouseDown = true;
};
