// The update check against a server this test runs on 127.0.0.1: what each
// answer does to the status, the settings flag and the error stream, and that
// a stalled or hostile server can neither hang the plug-in nor crash it.

#include "update/KXUpdateManager.h"
#include "CapturedStderr.h"
#include "LocalHttpServer.h"
#include "TestSupport.h"
#include "common/SettingsStore.h"
#include "processor/HalcyonC480Processor.h"

#include <gtest/gtest.h>

#include <system_error>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace halcyon::test;

namespace
{
using Behaviour = LocalHttpServer::Behaviour;

// Runs the manager against local servers with settings in a scratch folder. A test sets the flag,
// makes a new manager, calls check() and then reads the status, the version, the flag and the
// lines. The status is 0 until a check succeeds, 1 for the same version and 2 for a different one.
class UpdateCheckTest : public testing::Test
{
protected:
    // The member initialisers have already run when this body starts, so the first manager exists
    // before the settings have a folder.
    UpdateCheckTest() { properties.setStorageParameters (halcyon::makeSettingsOptions (makeScratchFolder ("update"))); }

    // With true, JUCE falls back to the user settings when the common ones are read-only. The
    // storage parameters must have been set before the first call.
    juce::PropertiesFile& settings() { return *properties.getCommonSettings (true); }

    /** Runs one check to its end and returns the lines it wrote to stderr. */
    juce::StringArray check (const juce::String& url)
    {
        // Capturing starts before the check, so a line written at once by the worker is not lost.
        CapturedStderr errors;
        EXPECT_TRUE (manager->checkForUpdates (juce::URL (url)));
        // The status changes on the message thread once the worker is done; a
        // failed check writes its line and leaves the status at 0.
        for (int waited = 0; waited < 100 && (int) manager->status.getValue() == 0; ++waited)
        {
            pumpMessages (20);
            if (errors.lines().size() > 0)
                break;
        }
        // A little longer, so that a second line or a late change of status is seen as well and
        // not cut off by the first sign of an end.
        pumpMessages (50);
        return errors.lines();
    }

    // Declared before the manager, which is built with it, so it is also destroyed after the
    // manager.
    juce::ApplicationProperties properties;
    std::unique_ptr<KXUpdateManager> manager = std::make_unique<KXUpdateManager> (properties);
};

TEST_F (UpdateCheckTest, TheSameVersionIsUpToDateAndClearsTheNotice)
{
    // The same numbers are the same version, however they are written.
    for (const auto* published : { "1.0.2", "1.0.2 ", " 1.00.2", "1.0.2.0" })
    {
        // The notice starts armed, so the false expected below can only come from the check
        // clearing it.
        settings().setValue (KXUpdateManager::settingsKey, true);
        manager = std::make_unique<KXUpdateManager> (properties);
        // The other platforms publish 9.9.9, so reading the wrong key would announce an update.
        // The rows hold as long as the version under test is 1.0.2.
        LocalHttpServer server (Behaviour::answer, 200, std::string (R"({"mac":"9.9.9","win":"9.9.9","linux":")") + published + "\"}");
        EXPECT_TRUE (check (server.url()).isEmpty());
        EXPECT_EQ ((int) manager->status.getValue(), 1) << published;
        // Only the outer spaces go: " 1.00.2" is kept as "1.00.2", not rewritten to 1.0.2.
        EXPECT_EQ (manager->latestVersion, juce::String (published).trim());
        EXPECT_TRUE (settings().containsKey (KXUpdateManager::settingsKey));
        // The default is true, so a flag that was removed instead of set to false fails too.
        EXPECT_FALSE (settings().getBoolValue (KXUpdateManager::settingsKey, true)) << published;
    }
}

TEST_F (UpdateCheckTest, AnyOtherVersionAnnouncesAnUpdateAndArmsTheNoticeOnlyOnce)
{
    struct Case
    {
        const char* published;
        // Empty means that the key is absent, which is not the same as false: an absent key gets
        // armed, a stored false stays.
        std::optional<bool> flagBefore;
        bool flagAfter;
    };
    const Case cases[] = {
        { "1.1.0", std::nullopt, true },
        { "1.1.0", false, false }, // seen before: the key exists, so it stays as it is
        { "1.0.1", std::nullopt, true }, // older counts as different too
        { "1.0.10", std::nullopt, true },
    };

    for (const auto& c : cases)
    {
        // The settings outlive each round, so the key written by the previous case has to go first
        // or every case would count as seen before.
        settings().removeValue (KXUpdateManager::settingsKey);
        if (c.flagBefore)
            settings().setValue (KXUpdateManager::settingsKey, *c.flagBefore);
        manager = std::make_unique<KXUpdateManager> (properties);

        LocalHttpServer server (Behaviour::answer, 200, std::string (R"({"linux":")") + c.published + "\"}");
        EXPECT_TRUE (check (server.url()).isEmpty());
        EXPECT_EQ ((int) manager->status.getValue(), 2) << c.published;
        EXPECT_EQ (manager->latestVersion, c.published);
        EXPECT_EQ (settings().getBoolValue (KXUpdateManager::settingsKey, false), c.flagAfter) << c.published;
    }
}

TEST_F (UpdateCheckTest, EveryFailureLeavesTheStatusAtZeroWithOneLine)
{
    struct Case
    {
        const char* name;
        int status;
        std::string body;
    };
    // Several rows carry a valid 1.1.0, so that only one thing can refuse them: the 404 status, or
    // the 10 MiB of spaces in front. The 100000 open brackets would drive a parser that recurses
    // without a limit through its stack. In the last row the raw string keeps the backslash, so
    // JSON decodes it to a newline inside the version.
    const Case cases[] = {
        { "no linux key", 200, R"({"mac":"1.0.2","win":"1.0.2"})" },
        { "an array", 200, R"(["1.0.2"])" },
        { "an empty body", 200, "" },
        { "not found", 404, R"({"linux":"1.1.0"})" },
        { "a number as version", 200, R"({"linux":1.1})" },
        { "spaces as version", 200, R"({"linux":"   "})" },
        { "a huge body", 200, std::string (10 * 1024 * 1024, ' ') + R"({"linux":"1.1.0"})" },
        { "deep nesting", 200, std::string (100000, '[') },
        { "a long version", 200, R"({"linux":")" + std::string (1000, '1') + "\"}" },
        { "a control character", 200, R"({"linux":"1.1\n0"})" },
    };

    // A stored false shows both ways of going wrong: arming the notice gives true, and removing
    // the key gives the default, also true.
    settings().setValue (KXUpdateManager::settingsKey, false);
    for (const auto& c : cases)
    {
        manager = std::make_unique<KXUpdateManager> (properties);
        LocalHttpServer server (Behaviour::answer, c.status, c.body);
        const auto lines = check (server.url());
        EXPECT_EQ ((int) manager->status.getValue(), 0) << c.name;
        EXPECT_TRUE (manager->latestVersion.isEmpty()) << c.name;
        EXPECT_FALSE (settings().getBoolValue (KXUpdateManager::settingsKey, true)) << c.name;
        ASSERT_EQ (lines.size(), 1) << c.name << ": " << lines.joinIntoString ("|");
        EXPECT_TRUE (lines[0].startsWith ("checkForUpdates: ")) << lines[0];
    }

    manager = std::make_unique<KXUpdateManager> (properties);
    // No server runs for this one, so the connection itself fails. The expected text stops before
    // the port number.
    const auto lines = check (LocalHttpServer::refusedUrl());
    EXPECT_EQ ((int) manager->status.getValue(), 0);
    ASSERT_EQ (lines.size(), 1);
    EXPECT_TRUE (lines[0].startsWith ("checkForUpdates: Unable to connect to URL \"http://127.0.0.1:")) << lines[0];
}

TEST_F (UpdateCheckTest, AtTheThreadLimitTheCheckIsSkippedWithOneLine)
{
    // The second argument takes the place of starting the thread. It throws the error std::thread
    // gives when the system has no thread left, without having to use them all up.
    manager = std::make_unique<KXUpdateManager> (properties, [] (std::function<void()>) -> std::thread
                                                 { throw std::system_error (std::make_error_code (std::errc::resource_unavailable_try_again)); });
    LocalHttpServer server (Behaviour::answer, 200, R"({"linux":"1.1.0"})");
    CapturedStderr errors;
    EXPECT_FALSE (manager->checkForUpdates (juce::URL (server.url())));
    // The failed start must also undo the busy state, or the manager would refuse later checks as
    // already running.
    EXPECT_FALSE (manager->isChecking());
    EXPECT_EQ ((int) manager->status.getValue(), 0);
    ASSERT_EQ (errors.lines().size(), 1);
    EXPECT_TRUE (errors.lines()[0].startsWith ("checkForUpdates: Unable to start the update thread")) << errors.lines()[0];
}

TEST_F (UpdateCheckTest, OnlyOneCheckAtATime)
{
    LocalHttpServer server (Behaviour::stall);
    // The stalling server keeps this first check open. If it did not start, the second call would
    // not meet a busy manager and the rest would prove nothing.
    ASSERT_TRUE (manager->checkForUpdates (juce::URL (server.url())));

    // Capturing begins only now, so the exact comparison below sees the lines of the second call
    // alone.
    CapturedStderr errors;
    EXPECT_FALSE (manager->checkForUpdates (juce::URL (server.url())));
    EXPECT_EQ (errors.lines(), juce::StringArray ("checkForUpdates: HTTP thread already busy - skipping this update check"));
}

TEST_F (UpdateCheckTest, ASlowServerNeverHoldsUpClosingThePlugIn)
{
    for (auto behaviour : { Behaviour::stall, Behaviour::trickle })
    {
        // The server outlives the reset below, so the request cannot end early because the server
        // closed its side. Stopping it is left to the manager.
        LocalHttpServer server (behaviour, 200, R"({"linux":"1.1.0"})");
        manager = std::make_unique<KXUpdateManager> (properties);
        ASSERT_TRUE (manager->checkForUpdates (juce::URL (server.url())));
        std::this_thread::sleep_for (std::chrono::milliseconds (1500)); // well into the request

        const auto started = std::chrono::steady_clock::now();
        // Destroying the manager is the step being timed: it has to abandon the request instead of
        // waiting for the answer.
        manager.reset();
        EXPECT_LT (std::chrono::steady_clock::now() - started, std::chrono::seconds (1));
    }
}

/** What the plug-in must manage with a resolver that never answers; run by the test
    below in a mount namespace of its own, whose /etc/resolv.conf names that resolver. */
void checkAgainstASilentResolver()
{
    const auto elapsed = [] (auto since)
    { return std::chrono::duration<double> (std::chrono::steady_clock::now() - since).count(); };

    // Releasing an instance while the name of the update server is being looked up.
    setenv ("HALCYON_UPDATE_URL", "http://updates.example.com/x.json", 1);
    // The address must be in the environment before the instance is made, as nothing else here
    // hands it one.
    auto processor = std::make_unique<HalcyonC480Processor>();
    // Half a second for the lookup to get under way, so that the release really meets it
    // unfinished.
    std::this_thread::sleep_for (std::chrono::milliseconds (500));
    const auto released = std::chrono::steady_clock::now();
    processor.reset();
    EXPECT_LT (elapsed (released), 1.0) << "seconds to release an instance";

    // A check left alone ends within its limit, lookup included.
    juce::ApplicationProperties properties;
    properties.setStorageParameters (halcyon::makeSettingsOptions (makeScratchFolder ("dns")));
    KXUpdateManager manager (properties);
    CapturedStderr errors;
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE (manager.checkForUpdates (juce::URL ("http://updates.example.com/x.json")));
    // Waits on isChecking() and not on the status, which stays 0 when a check fails. The 30 s only
    // keep a hung check from blocking the test; the limit that counts is the 11 s below.
    while (manager.isChecking() && elapsed (started) < 30.0)
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    EXPECT_LT (elapsed (started), 11.0) << "seconds for the whole check";
    EXPECT_EQ ((int) manager.status.getValue(), 0);
}

TEST (UpdateCheckNetwork, ASilentResolverHoldsUpNeitherTheCheckNorClosingAnInstance)
{
    // This test runs twice. The parent sets up the resolver and starts the same program again with
    // this variable set, and that child ends up here. Without this branch the child would try to
    // start another child.
    if (std::getenv ("HALCYON_SILENT_RESOLVER") != nullptr)
        return checkAgainstASilentResolver();

    // Mounting over /etc/resolv.conf needs root, and unshare keeps that mount away from the rest
    // of the system.
    if (geteuid() != 0 || ! juce::File ("/usr/bin/unshare").existsAsFile())
        GTEST_SKIP() << "needs root and unshare(1), to give a child process a resolver that never answers";

    // The resolver: a UDP socket that takes queries and never answers them.
    const auto resolver = socket (AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons (53);
    inet_pton (AF_INET, "127.77.0.53", &address.sin_addr);
    // Being bound matters although nothing is ever read: queries to a closed port would be refused
    // at once, whereas here they are taken in and the lookup has to wait.
    if (resolver < 0 || bind (resolver, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0)
        GTEST_SKIP() << "cannot listen on 127.77.0.53:53";

    const auto conf = makeScratchFolder ("dns").getChildFile ("resolv.conf");
    ASSERT_TRUE (conf.replaceWithText ("nameserver 127.77.0.53\n", false, false, "\n"));

    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    // The words after the script become $0, the resolver file, and $1, this program; the quotes
    // keep paths with spaces whole. If the mount fails the program is not run and the shell
    // reports the failure. With exec, the exit code of the tests becomes that of the child.
    const auto script = "mount --bind \"$0\" /etc/resolv.conf && exec \"$1\" --gtest_filter=UpdateCheckNetwork.*";
    const auto child = fork();
    if (child == 0)
    {
        // The child makes a private home of its own (and removes only that one).
        unsetenv ("HALCYON_TEST_HOME");
        setenv ("HALCYON_SILENT_RESOLVER", "1", 1);
        // Private propagation keeps the bind mount inside the new namespace, so the machine's own
        // /etc/resolv.conf is untouched, and the mount disappears with the last process in it.
        execl ("/usr/bin/unshare", "unshare", "--mount", "--propagation", "private", "sh", "-c", script, conf.getFullPathName().toRawUTF8(), self.toRawUTF8(), (char*) nullptr);
        // Reached only if execl fails. _exit skips the exit handlers and stream buffers copied
        // from the parent, and 127 makes the parent's check fail.
        _exit (127);
    }

    int status = 0;
    ASSERT_EQ (waitpid (child, &status, 0), child);
    // Closed only after the child has ended; closing it earlier would turn the silence into quick
    // refusals.
    close (resolver);
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << "the child's checks failed (see its output above)";
}

TEST (UpdateVersions, PartsCompareAsNumbersAndMissingPartsAsZero)
{
    struct Case
    {
        const char *a, *b;
        int order;
    };
    const Case cases[] = {
        { "1.0.10", "1.0.9", 1 },
        { "1.0.9", "1.0.10", -1 },
        { "1.0.2", "1.0.2", 0 },
        { "1.00.2", "1.0.2", 0 },
        { " 1.0.2 ", "1.0.2", 0 },
        { "1.0", "1.0.0", 0 },
        { "1.0.2.1", "1.0.2", 1 },
        { "2", "1.99.99", 1 },
        { "123456789012345678901234567890.0", "9.0", 1 }, // no number is too long
        { "1.0.3-beta 2", "1.0.3", 1 }, // a part that is no number compares as text
        { "1.0.3-beta", "1.0.3-alpha", 1 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (KXUpdateManager::compareVersions (c.a, c.b), c.order) << c.a << " vs " << c.b;
        // Swapping the two must flip the sign, so an order that only works in one direction is
        // caught.
        EXPECT_EQ (KXUpdateManager::compareVersions (c.b, c.a), -c.order) << c.b << " vs " << c.a;
    }
}

TEST (UpdateDocument, OnlyAShortPlainStringIsAVersion)
{
    // The limit lies between the third and fourth rows: 32 characters are accepted, 33 are not.
    // Spaces around a version are trimmed, and one made only of blanks counts as none. Brackets
    // and escaped quotes inside a string are text and must not upset the reading of the keys after
    // it.
    const std::pair<const char*, const char*> cases[] = {
        { R"({"linux":"1.0.3"})", "1.0.3" },
        { R"({"linux":"1.0.3-beta 2", "mac":"x"})", "1.0.3-beta 2" },
        { R"({"linux":"12345678901234567890123456789012"})", "12345678901234567890123456789012" },
        { R"({"linux":"123456789012345678901234567890123"})", "" },
        { R"({"linux":""})", "" },
        { R"({"linux":"  1.0.3 "})", "1.0.3" },
        { R"({"linux":" \t "})", "" },
        { R"({"linux":["1.0.3"]})", "" },
        { R"({"linux":{"v":"1.0.3"}})", "" },
        { R"({"note":"say \"[[[[\" ok","linux":"1.0.3"})", "1.0.3" },
        { "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[", "" },
        { "not json", "" },
    };
    for (auto [document, version] : cases)
    {
        juce::String error;
        EXPECT_EQ (KXUpdateManager::parseVersionDocument (document, error), version) << document;
        // Exactly one of the two is filled: a version without an error, or an error without a
        // version.
        EXPECT_EQ (error.isEmpty(), juce::String (version).isNotEmpty()) << document;
    }
}
} // namespace
