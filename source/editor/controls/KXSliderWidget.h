#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** The base of every front-panel control: a slider that reports its help text
    to one listener while the pointer is over it, and shares the panel's mouse
    feel (drag sensitivity 625, no jump to the click, the pointer hidden while
    dragging). Painting is left to the look-and-feel of the derived control. */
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

    /** Sends the help text (posted, so it arrives on the message thread in order). */
    void mouseEnter (const juce::MouseEvent&) override;
    /** Sends the empty text, which clears the footer. */
    void mouseExit (const juce::MouseEvent&) override;

private:
    juce::ActionListener* actionListener;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KXSliderWidget)
};
