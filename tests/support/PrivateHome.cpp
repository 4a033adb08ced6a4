#include "PrivateHome.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include <juce_core/juce_core.h>

namespace halcyon::test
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
    // Never the network: the update check is off unless a test points it at its own server.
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
} // namespace halcyon::test
