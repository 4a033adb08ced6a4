#include "TestSupport.h"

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
} // namespace halcyon::test
