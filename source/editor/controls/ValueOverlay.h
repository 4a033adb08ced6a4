#pragma once

#include "editor/controls/KXSliderWidget.h"

/** The value of a front-panel control, shown in a bubble beside it while it is hovered,
    dragged, wheeled or moved by a key, and a small text field in which a value is typed.
    Both are children of the main panel, which works in design pixels and is scaled as a
    whole; they undo that scale, so that their text has the desktop's own size at any
    window size (readable in the smallest window). */
class ValueOverlay : public ControlValueDisplay
    , private juce::Timer
{
public:
    /** The bubble: the value text on a dark rounded box. */
    class Bubble : public juce::Component
    {
    public:
        void setText (const juce::String& newText);
        const juce::String& getText() const noexcept { return text; }
        void paint (juce::Graphics&) override;

    private:
        juce::String text;
    };

    /** Adds the bubble and the field to the panel, hidden. The panel must outlive the overlay. */
    explicit ValueOverlay (juce::Component& panel);
    ~ValueOverlay() override;

    void showValue (KXSliderWidget& control) override;
    void releaseValue (KXSliderWidget& control) override;
    void editValue (KXSliderWidget& control) override;

    /** Hides the bubble at once, and the field without setting its text. */
    void hideAll();

    const Bubble& getBubble() const noexcept { return bubble; }
    juce::TextEditor& getField() noexcept { return field; }
    /** The control the field sets, while it is open. */
    KXSliderWidget* getEditedControl() const noexcept { return edited.getComponent(); }

    static constexpr int hideDelayMs = 900;
    static constexpr float textHeight = 15.0f; // desktop pixels
    static constexpr int gap = 4; // desktop pixels between the control and the bubble

private:
    void timerCallback() override;
    /** Places a child at a size in desktop pixels beside the control: below it where there
        is room in the panel, else above (`centred`: over the control's centre). */
    void place (juce::Component& child, KXSliderWidget& control, juce::Point<int> size, bool centred);
    void closeField (bool apply);

    juce::Component& panel;
    Bubble bubble;
    juce::TextEditor field;
    juce::Component::SafePointer<KXSliderWidget> shown, edited;

    JUCE_DECLARE_NON_COPYABLE (ValueOverlay)
};
