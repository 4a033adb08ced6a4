/*
 * Roots scratch folders in the private home, so deleting that home clears them too; without
 * HALCYON_TEST_HOME the root is /tmp. Display checks and message pumping are passed on.
 */
#include "TestSupport.h"

#include "XDisplay.h"

namespace halcyon::test
{
juce::File testHome()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("HALCYON_TEST_HOME", "/tmp"));
}

juce::File makeScratchFolder (const juce::String& prefix)
{
    auto folder = testHome().getChildFile ("scratch").getNonexistentChildFile (prefix, {}, false);
    folder.createDirectory();
    return folder;
}

bool hasDisplay()
{
    return connectToDisplay();
}

void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
} // namespace halcyon::test
