#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** The base of every front-panel control: a slider that reports its help text and its
    value to one listener while the pointer is over it or it is being dragged, and shares
    the panel's mouse feel (drag sensitivity 625, ten times finer with Shift or Ctrl held,
    no jump to the click, the pointer hidden while dragging). Painting is left to the
    look-and-feel of the derived control.

    A message is the help text alone, or the help text, `valueSeparator` and the value as
    the host shows it ("-12.0 dB"); the empty message clears the footer. */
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

    /** The parameter the control is bound to, whose value text the footer shows. */
    void setParameter (juce::RangedAudioParameter* parameter) { boundParameter = parameter; }

    /** The value as the host shows it: the parameter's text and its unit. */
    juce::String getValueText() const;

    static constexpr int dragSensitivity = 625;
    static constexpr float fineDragFactor = 0.1f;
    static constexpr juce::juce_wchar valueSeparator = '\t';

private:
    /** Posts the help text with the value (posted, so it arrives on the message thread in order). */
    void sendHelpAndValue();

    juce::ActionListener* actionListener;
    juce::RangedAudioParameter* boundParameter = nullptr;
    juce::Point<float> lastPointer, dragPointer; // the pointer, and where the slider is told it is
    bool pointerOver = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KXSliderWidget)
};
