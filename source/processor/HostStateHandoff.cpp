/*
 * Passes a state through one slot that a lock guards: hold fills it and posts an update, and that
 * update empties it and calls the installer.
 */
#include "processor/HostStateHandoff.h"

HostStateHandoff::HostStateHandoff (std::function<void (State)> installer)
    : install (std::move (installer))
{
}

HostStateHandoff::~HostStateHandoff()
{
    // An update still posted must not run once the members it uses are gone.
    cancelPendingUpdate();
}

void HostStateHandoff::hold (State state)
{
    {
        const juce::ScopedLock scope (lock);
        pending = std::move (state);
    }
    triggerAsyncUpdate();
}

std::optional<HostStateHandoff::State> HostStateHandoff::held() const
{
    // Copied while only this object refers to the tree: once installed, the message thread
    // changes it.
    const juce::ScopedLock scope (lock);
    if (! pending.has_value())
        return std::nullopt;
    return State { pending->tree.createCopy(), pending->presetPath };
}

void HostStateHandoff::drop()
{
    const juce::ScopedLock scope (lock);
    pending.reset();
}

void HostStateHandoff::handleAsyncUpdate()
{
    std::optional<State> taken;
    {
        const juce::ScopedLock scope (lock);
        taken.swap (pending);
    }
    // Called after the lock is released, so an installer at work never keeps hold or held waiting.
    if (taken.has_value())
        install (std::move (*taken));
}
