// Test entry point. Before any test code runs, the process makes sure it has a
// private temporary home: if HALCYON_TEST_HOME is not set yet, it creates one,
// points HOME and XDG_CONFIG_HOME at it and re-executes itself, so that even
// values computed during static initialisation (the plug-in's data folder)
// never see the real home folder.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include <juce_events/juce_events.h>

#include "XDisplay.h"

namespace
{
bool ensurePrivateHome (char** argv)
{
    if (std::getenv ("HALCYON_TEST_HOME") != nullptr)
        return true;

    char dirTemplate[] = "/tmp/halcyon-test-XXXXXX";
    const char* dir = mkdtemp (dirTemplate);
    if (dir == nullptr)
    {
        std::perror ("mkdtemp");
        return false;
    }

    const std::string home (dir);
    const std::string config = home + "/.config";
    setenv ("HALCYON_TEST_HOME", home.c_str(), 1);
    setenv ("HOME", home.c_str(), 1);
    setenv ("XDG_CONFIG_HOME", config.c_str(), 1);
    // Tests never reach the network: the update check is off unless a test points it at its own server.
    setenv ("HALCYON_UPDATE_URL", "", 1);

    execv ("/proc/self/exe", argv);
    std::perror ("execv");
    return false;
}

void removePrivateHome()
{
    if (const char* home = std::getenv ("HALCYON_TEST_HOME"))
        juce::File (home).deleteRecursively();
}
} // namespace

int main (int argc, char** argv)
{
    if (! ensurePrivateHome (argv))
        return 1;

    testing::InitGoogleTest (&argc, argv);

    // Before JUCE opens any window; tests that need one skip without a display.
    halcyon::connectToDisplay();

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    removePrivateHome();
    return result;
}
