#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <optional>

/** Carries a host state restored on a thread of the host's to the message thread.

    The parameter tree, the preset path and the editor that shows them are served by the
    message thread, and a host may restore a state on any thread while it keeps that thread
    waiting (a VST3 host's GUI thread is JUCE's message thread there). So the host's thread
    never waits for the message thread: it leaves the state here, under a lock of the plug-in's
    own that is only ever held for a copy, and the message thread installs it when it next
    runs. Until then the state held is the instance's state as a host reads it back. */
class HostStateHandoff : private juce::AsyncUpdater
{
public:
    struct State
    {
        juce::ValueTree tree;
        juce::String presetPath;
    };

    /** `install` runs on the message thread with the latest state held. */
    explicit HostStateHandoff (std::function<void (State)> install);
    ~HostStateHandoff() override;

    /** Holds a state for the message thread; it replaces one held before. Any thread. */
    void hold (State state);

    /** A deep copy of the state held, if any. Any thread. */
    std::optional<State> held() const;

    /** Forgets the state held: a newer one was installed directly. */
    void drop();

private:
    void handleAsyncUpdate() override;

    std::function<void (State)> install;
    juce::CriticalSection lock;
    std::optional<State> pending;

    JUCE_DECLARE_NON_COPYABLE (HostStateHandoff)
};
