#pragma once

#include "editor/controls/ParameterPoller.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Binds a slider to a parameter as JUCE's slider attachment does: the parameter's range,
    texts and default (the double-click value), the slider's moves written to the parameter,
    and a change gesture around every drag, wheel move and double-click. The other way, it
    never posts from the audio thread: a change made on the message thread moves the slider
    at once, one made elsewhere when the owner's timer calls `poll()`. */
class PolledSliderAttachment : private juce::Slider::Listener
{
public:
    /** Both must outlive the attachment. */
    PolledSliderAttachment (juce::RangedAudioParameter& parameter, juce::Slider& slider);
    ~PolledSliderAttachment() override;

    /** Message thread: moves the slider to a value the parameter took elsewhere. */
    void poll() { poller.poll(); }

private:
    void show (float normalised);
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override { parameter.beginChangeGesture(); }
    void sliderDragEnded (juce::Slider*) override { parameter.endChangeGesture(); }

    juce::RangedAudioParameter& parameter;
    juce::Slider& slider;
    ParameterPoller poller;
    bool showing = false; // the slider is being moved to the parameter's value

    JUCE_DECLARE_NON_COPYABLE (PolledSliderAttachment)
};
