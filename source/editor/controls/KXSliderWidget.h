#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

class KXSliderWidget;

/** Shows a control's value beside it and takes typed values: the main panel. */
class ControlValueDisplay
{
public:
    virtual ~ControlValueDisplay() = default;

    /** The control's value text changed, or the pointer is over it or moving it. */
    virtual void showValue (KXSliderWidget& control) = 0;
    /** The pointer left the control and nothing moves it: the value may go. */
    virtual void releaseValue (KXSliderWidget& control) = 0;
    /** The user asked to type a value for the control. */
    virtual void editValue (KXSliderWidget& control) = 0;
};

/** The base of every front-panel control: a slider that reports its help text and its
    value to one listener while the pointer is over it or it is being dragged, and shares
    the panel's mouse feel (drag sensitivity 625, ten times finer with Shift or Ctrl held,
    no jump to the click, the pointer hidden while dragging and free to travel past the
    screen's edge). Painting is left to the look-and-feel of the derived control.

    A message is the help text alone, or the help text, `valueSeparator` and the value
    text ("-12.0 dB"); the empty message clears the footer. A right-click, or a Ctrl+click
    that does not move, asks the value display for a typed value. */
class KXSliderWidget : public juce::Slider
    , public juce::ActionBroadcaster
{
public:
    /** The tree is taken for the derived controls; the listener must outlive the widget. */
    KXSliderWidget (juce::AudioProcessorValueTreeState& tree,
                    juce::ActionListener& listener,
                    juce::Slider::SliderStyle style,
                    juce::Slider::TextEntryBoxPosition textBoxPosition);
    ~KXSliderWidget() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void valueChanged() override;
    /** Keys go to the panel, which moves the control under the pointer. */
    bool keyPressed (const juce::KeyPress&) override { return false; }
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;

    /** The parameter the control is bound to, whose value text the footer shows. */
    void setParameter (juce::RangedAudioParameter* parameter) { boundParameter = parameter; }
    juce::RangedAudioParameter* getParameter() const noexcept { return boundParameter; }

    /** Where the value is shown and typed (nullptr: nowhere but the footer). Must outlive the widget. */
    void setValueDisplay (ControlValueDisplay* display) noexcept { valueDisplay = display; }

    /** The text of the slider's value with its unit: what the parameter takes next, not
        what it held before (the footer reads it while the slider moves). */
    juce::String getValueText() const;

    /** Sets the value a text means (limited to the range) as one change gesture; false,
        with nothing changed, when the text means nothing. */
    bool setValueFromText (const juce::String& text);

    /** Moves the control by a key: the arrows one step (ten steps of the parameter's own
        interval on a knob, one position on a selector), with Shift the parameter's interval;
        Page Up and Down one position of a selector or a tenth of a knob's range. False for
        any other key. Each press is one change gesture. */
    bool nudge (const juce::KeyPress& key);

    /** True while the focus ring shows: the control was reached with the Tab key. */
    bool showsFocusRing() const noexcept { return focusRingShown; }

    /** A selector steps by whole positions; a knob by its parameter's interval. */
    virtual bool isSelector() const { return false; }

    static constexpr int dragSensitivity = 625;
    static constexpr float fineDragFactor = 0.1f;
    static constexpr juce::juce_wchar valueSeparator = '\t';
    /** Screen pixels a press may move and still count as a click. */
    static constexpr float clickTolerance = 6.0f;

protected:
    /** True when the press that ends with this event moved the value or the pointer. */
    bool wasDragged (const juce::MouseEvent& event) const;
    /** True when the press asks for a typed value (Ctrl held, nothing moved). */
    bool asksForTypedValue (const juce::MouseEvent& event) const;

private:
    /** Posts the help text with the value (posted, so it arrives on the message thread in order). */
    void sendHelpAndValue();
    /** Sets a value as one change gesture the host records. */
    void setValueAsGesture (double value);

    juce::ActionListener* actionListener;
    juce::RangedAudioParameter* boundParameter = nullptr;
    ControlValueDisplay* valueDisplay = nullptr;
    juce::Point<float> lastPointer, dragPointer; // the pointer, and where the slider is told it is
    double valueAtMouseDown = 0.0;
    bool pointerOver = false, focusRingShown = false, typingPress = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KXSliderWidget)
};
