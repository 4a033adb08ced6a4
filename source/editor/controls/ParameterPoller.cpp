#include "editor/controls/ParameterPoller.h"

ParameterPoller::ParameterPoller (juce::AudioProcessorParameter& p, std::function<void (float)> callback)
    : parameter (p)
    , onChange (std::move (callback))
    , lastSeen (p.getValue())
    , messageThread (juce::Thread::getCurrentThreadId())
{
    JUCE_ASSERT_MESSAGE_THREAD
    // Adding and removing take the lock a notification holds, so none can be running
    // once the destructor's removal returns.
    parameter.addListener (this);
}

ParameterPoller::~ParameterPoller()
{
    parameter.removeListener (this);
}

void ParameterPoller::poll()
{
    const auto value = parameter.getValue();
    if (value == lastSeen)
        return;
    lastSeen = value;
    onChange (value);
}

void ParameterPoller::parameterValueChanged (int, float)
{
    // The thread's own id, not JUCE's message-thread check, which takes a lock.
    if (juce::Thread::getCurrentThreadId() == messageThread)
        poll();
}
