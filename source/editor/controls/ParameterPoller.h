#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

/** Tells the message thread when a parameter's value changes, without ever posting a message
    from another thread: a change made on the message thread is passed on at once, one made
    elsewhere (a host's audio thread) is found by `poll()`, which the owner calls on its timer.
    Off the message thread the listener callback returns straight away: it allocates, locks
    and writes nothing. */
class ParameterPoller : private juce::AudioProcessorParameter::Listener
{
public:
    /** Made on the message thread; `onChange` gets the new normalised value, on that thread only. */
    ParameterPoller (juce::AudioProcessorParameter& parameter, std::function<void (float)> onChange);
    ~ParameterPoller() override;

    /** Message thread: passes the value on when it differs from the one last passed on. */
    void poll();

    /** Message thread: takes the current value as seen, without passing it on. */
    void markSeen() { lastSeen = parameter.getValue(); }

private:
    void parameterValueChanged (int, float) override;
    void parameterGestureChanged (int, bool) override {}

    juce::AudioProcessorParameter& parameter;
    std::function<void (float)> onChange;
    float lastSeen;
    const juce::Thread::ThreadID messageThread;

    JUCE_DECLARE_NON_COPYABLE (ParameterPoller)
};
