/*
 * Takes JUCE's message manager lock for a host thread only where the plug-in format and the
 * calling thread call for it.
 */
#include "processor/MessageThreadLock.h"

bool ScopedMessageThreadLock::isNeeded (juce::AudioProcessor::WrapperType wrapper)
{
    if (wrapper != juce::AudioProcessor::wrapperType_VST3 && wrapper != juce::AudioProcessor::wrapperType_LV2)
        return false;

    const auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    // The second test also holds on the message thread itself, which therefore takes no lock.
    return manager != nullptr && ! manager->currentThreadHasLockedMessageManager();
}

ScopedMessageThreadLock::ScopedMessageThreadLock (juce::AudioProcessor::WrapperType wrapper)
{
    if (isNeeded (wrapper))
        lock.emplace();
}
