#pragma once

#include "chrome/KXHeader.h"

#include <functional>
#include <vector>

/** Shows a help text in the footer while the pointer is over a component of the chrome
    (the skin switch, the heart), as the controls do for themselves. Disabled components
    are heard too: their help says why they are disabled. */
class HoverHelp : private juce::MouseListener
{
public:
    explicit HoverHelp (KXFooter& f)
        : footer (f)
    {
    }

    ~HoverHelp() override
    {
        for (auto& entry : entries)
            entry.component->removeMouseListener (this);
    }

    /** The component must outlive this object; `text` is asked at every entry. */
    void add (juce::Component& component, std::function<juce::String()> text)
    {
        component.addMouseListener (this, false);
        entries.push_back ({ &component, std::move (text) });
    }

private:
    struct Entry
    {
        juce::Component* component;
        std::function<juce::String()> text;
    };

    void mouseEnter (const juce::MouseEvent& event) override
    {
        for (auto& entry : entries)
            if (event.eventComponent == entry.component)
                show (entry.text());
    }

    void mouseExit (const juce::MouseEvent&) override { show ({}); }

    void show (const juce::String& text)
    {
        footer.setHelpText (text);
        footer.setValueText ({});
    }

    KXFooter& footer;
    std::vector<Entry> entries;

    JUCE_DECLARE_NON_COPYABLE (HoverHelp)
};
