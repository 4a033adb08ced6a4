#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

/** Holds JUCE's message manager lock while a host thread tears down or replaces
    what the message thread also works on.

    Inside a VST3 or LV2 host on Linux, JUCE runs a message thread of its own beside
    the host's threads. The parameter tree's timer and every posted update run there
    and walk listener lists that are not safe against another thread changing them,
    while the host may destroy an instance or restore its state on any thread. Such a
    call waits for the message thread to pause instead.

    Anywhere else (the standalone application, the command-line tools, tests) the
    caller is the message thread or no message thread runs at all, and nothing is locked. */
class ScopedMessageThreadLock
{
public:
    explicit ScopedMessageThreadLock (juce::AudioProcessor::WrapperType wrapper);

    bool isLocked() const noexcept { return lock.has_value(); }

    /** Whether a call on this thread from a processor of this format must take the lock. */
    static bool isNeeded (juce::AudioProcessor::WrapperType wrapper);

private:
    std::optional<juce::MessageManagerLock> lock;

    JUCE_DECLARE_NON_COPYABLE (ScopedMessageThreadLock)
};

/** The lock held from the start of a processor's destructor until the processor is
    gone: a processor makes this its first base, so that it is destroyed last, and
    takes the lock first thing in its destructor. */
class MessageThreadTeardown
{
protected:
    MessageThreadTeardown() = default;
    ~MessageThreadTeardown() = default;

    void lockForTeardown (juce::AudioProcessor::WrapperType wrapper) { teardownLock.emplace (wrapper); }

private:
    std::optional<ScopedMessageThreadLock> teardownLock;
};
