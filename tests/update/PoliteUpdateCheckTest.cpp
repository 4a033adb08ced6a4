// The automatic update check asks at most once per user and day: instances of a process share
// one request, a second process takes the answer from the settings file, and the user (or the
// system, for a packaged install) can turn it off. Against a local server that counts requests.

#include "CapturedStderr.h"
#include "LocalHttpServer.h"
#include "TestSupport.h"
#include "common/SettingsStore.h"
#include "update/KXUpdateManager.h"
#include "update/UpdateCheckDefaults.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

using namespace halcyon::test;

namespace
{
using Behaviour = LocalHttpServer::Behaviour;

/** One instance's settings store and update checker, on a data folder shared with others. */
struct Instance
{
    explicit Instance (const juce::File& dataFolder) { properties.setStorageParameters (halcyon::makeSettingsOptions (dataFolder)); }

    UpdateStatus status() const { return updateStatusOf (manager.status.getValue()); }

    // Declared before the manager, which is built from it, and so also destroyed after it.
    juce::ApplicationProperties properties;
    KXUpdateManager manager { properties };
};

/** Runs the message loop until every instance has an answer (or a few seconds passed). */
void waitForAnswers (const std::vector<std::unique_ptr<Instance>>& instances)
{
    // Running out of the 250 rounds is no failure here; the caller's expectations have to notice
    // it. A failed check stays at noAnswer and would use up every round, so the test of failures
    // has its own loop on isChecking.
    for (int waited = 0; waited < 250; ++waited)
    {
        pumpMessages (20);
        const auto allAnswered = std::all_of (instances.begin(), instances.end(), [] (const auto& i)
                                              { return ! i->manager.isChecking() && i->status() != UpdateStatus::noAnswer; });
        if (allAnswered)
            break;
    }
    // Messages that come just after the answers are still handled before the caller looks at
    // states and counts.
    pumpMessages (50);
}

std::unique_ptr<Instance> checkingInstance (const juce::File& folder, const juce::String& url)
{
    auto instance = std::make_unique<Instance> (folder);
    instance->manager.checkAutomatically (juce::URL (url));
    return instance;
}

/** Runs this test binary's child half: a second process on the same data folder. */
int runSecondProcess (const juce::File& folder, const juce::String& url, int expectedStatus)
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString();
    // The filter limits the child to the one test that looks for the HALCYON_UPDATE_CHILD
    // variables; finding the folder variable is what makes it take the child half.
    std::vector<std::string> arguments { self, "--gtest_filter=PoliteUpdateCheck.ASecondProcessWithinTheDayAsksNothing" };
    std::vector<std::string> variables { "HALCYON_UPDATE_CHILD_FOLDER=" + folder.getFullPathName().toStdString(),
                                         "HALCYON_UPDATE_CHILD_URL=" + url.toStdString(),
                                         "HALCYON_UPDATE_CHILD_STATUS=" + std::to_string (expectedStatus) };
    // The child inherits everything else from this process, but HALCYON_TEST_HOME is left out.
    for (auto** variable = environ; *variable != nullptr; ++variable)
        if (! juce::String (*variable).startsWith ("HALCYON_TEST_HOME="))
            variables.emplace_back (*variable);

    // These arrays point into the strings above, so neither vector of strings may change from here
    // until the spawn. Both arrays must end with a null pointer.
    std::vector<char*> argv, envp;
    for (auto& argument : arguments)
        argv.push_back (argument.data());
    argv.push_back (nullptr);
    for (auto& variable : variables)
        envp.push_back (variable.data());
    envp.push_back (nullptr);

    pid_t child = -1;
    if (posix_spawn (&child, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    int status = 0;
    waitpid (child, &status, 0);
    // An exit code passes through, 0 meaning that the child's test passed. Death by a signal gives
    // 128 plus its number, as in a shell: an abort (6) becomes 134. A child that could not be
    // started gave -1 above.
    return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
}

TEST (PoliteUpdateCheck, FiftyInstancesMakeOneRequestAndALaterOneShowsTheAnswerWithoutAsking)
{
    const auto folder = makeScratchFolder ("polite");
    LocalHttpServer server (Behaviour::answer, 200, R"({"linux":"1.1.0"})");

    // All fifty are alive at once and no messages are run between their making, so the later ones
    // must join a check already begun instead of starting their own.
    std::vector<std::unique_ptr<Instance>> instances;
    for (int i = 0; i < 50; ++i)
        instances.push_back (checkingInstance (folder, server.url()));
    waitForAnswers (instances);

    EXPECT_EQ (server.connectionCount(), 1);
    for (const auto& instance : instances)
    {
        EXPECT_EQ (instance->status(), UpdateStatus::newerVersion);
        EXPECT_EQ (instance->manager.latestVersion, "1.1.0");
    }

    // With every earlier instance gone, none is left to hand its answer to the new one.
    instances.clear();
    instances.push_back (checkingInstance (folder, server.url()));
    waitForAnswers (instances);
    EXPECT_EQ (instances[0]->status(), UpdateStatus::newerVersion);
    EXPECT_EQ (server.connectionCount(), 1) << "an instance made later asked again";

    // The time and the answer are in the settings file.
    const juce::PropertiesFile stored (halcyon::makeSettingsOptions (folder));
    EXPECT_EQ (stored.getValue (KXUpdateManager::lastAnswerKey), "1.1.0");
    // The time is stored as text in milliseconds since 1970, which needs the 64-bit getter. The
    // minute of tolerance leaves room for a slow run.
    const auto when = juce::Time (stored.getValue (KXUpdateManager::lastCheckKey).getLargeIntValue());
    EXPECT_LT (std::abs ((juce::Time::getCurrentTime() - when).inSeconds()), 60.0);
}

TEST (PoliteUpdateCheck, ASecondProcessWithinTheDayAsksNothing)
{
    // The child half: an instance of another process, on the parent's data folder.
    if (const auto* childFolder = std::getenv ("HALCYON_UPDATE_CHILD_FOLDER"))
    {
        std::vector<std::unique_ptr<Instance>> instances;
        instances.push_back (checkingInstance (juce::File (childFolder), std::getenv ("HALCYON_UPDATE_CHILD_URL")));
        waitForAnswers (instances);
        // A mismatch fails the child's test and so its exit code, which is how the parent hears of
        // it. The status travels as a plain number, as the parent cast it.
        EXPECT_EQ ((int) instances[0]->status(), std::atoi (std::getenv ("HALCYON_UPDATE_CHILD_STATUS")));
        // Going on from here would make the child run the parent half and start children of its
        // own.
        return;
    }

    const auto folder = makeScratchFolder ("polite-process");
    LocalHttpServer server (Behaviour::answer, 200, R"({"linux":"1.0.2"})");
    {
        // The inner scope ends this instance before the child starts. The asserts stop the test if
        // the first check went wrong, since everything after builds on its stored answer.
        std::vector<std::unique_ptr<Instance>> instances;
        instances.push_back (checkingInstance (folder, server.url()));
        waitForAnswers (instances);
        ASSERT_EQ (instances[0]->status(), UpdateStatus::upToDate);
    }
    ASSERT_EQ (server.connectionCount(), 1);

    EXPECT_EQ (runSecondProcess (folder, server.url(), (int) UpdateStatus::upToDate), 0);
    // The server counts on its own thread, so a connection made at the last moment gets time to
    // show up in the count.
    juce::Thread::sleep (100);
    EXPECT_EQ (server.connectionCount(), 1) << "a second process asked within the day";

    // A day later it asks again; so does a process that finds a time in the future.
    for (const auto shift : { juce::RelativeTime::hours (-25), juce::RelativeTime::hours (2) })
    {
        // Taken anew in each round, as each child is expected to add one request: the count goes
        // from 1 to 2 for the time 25 hours ago, then to 3 for the time two hours ahead.
        const auto before = server.connectionCount();
        // Opened anew in each round to start from what the last child left in the file. The
        // changed time must be saved before the next child reads it.
        juce::PropertiesFile stored (halcyon::makeSettingsOptions (folder));
        stored.setValue (KXUpdateManager::lastCheckKey, juce::String ((juce::Time::getCurrentTime() + shift).toMilliseconds()));
        ASSERT_TRUE (stored.save());
        EXPECT_EQ (runSecondProcess (folder, server.url(), (int) UpdateStatus::upToDate), 0);
        juce::Thread::sleep (100);
        EXPECT_EQ (server.connectionCount(), before + 1) << shift.inHours();
    }
}

TEST (PoliteUpdateCheck, AFailedCheckIsSharedTooAndCheckNowAsksAgain)
{
    const auto folder = makeScratchFolder ("polite-failed");
    LocalHttpServer server (Behaviour::answer, 500, "");
    CapturedStderr errors;

    std::vector<std::unique_ptr<Instance>> instances;
    instances.push_back (checkingInstance (folder, server.url()));
    instances.push_back (checkingInstance (folder, server.url()));
    // Waits for the end of the check and not for an answer, because a 500 leaves the status at
    // noAnswer.
    for (int waited = 0; waited < 100 && instances[0]->manager.isChecking(); ++waited)
        pumpMessages (20);
    pumpMessages (100);
    EXPECT_EQ (server.connectionCount(), 1);

    // Both show the failure and offer "Check Now"; so does an instance made later, unasked.
    instances.push_back (checkingInstance (folder, server.url()));
    pumpMessages (50);
    EXPECT_EQ (server.connectionCount(), 1);
    for (const auto& instance : instances)
    {
        EXPECT_EQ (instance->status(), UpdateStatus::noAnswer);
        EXPECT_TRUE (instance->manager.canCheckNow());
    }

    instances[2]->manager.checkNow();
    // No messages are run since checkNow, so this looks at the moment when the third instance's
    // request is under way.
    EXPECT_FALSE (instances[1]->manager.canCheckNow()) << "while another instance asks";
    for (int waited = 0; waited < 100 && instances[2]->manager.isChecking(); ++waited)
        pumpMessages (20);
    EXPECT_EQ (server.connectionCount(), 2);
}

TEST (PoliteUpdateCheck, TheTickTurnsItOffAndOnAndASystemFileSetsTheDefault)
{
    LocalHttpServer server (Behaviour::answer, 200, R"({"linux":"1.1.0"})");
    const auto folder = makeScratchFolder ("polite-tick");

    {
        Instance instance (folder);
        EXPECT_TRUE (instance.manager.isAutomatic());
        instance.manager.setAutomatic (false);
        instance.manager.checkAutomatically (juce::URL (server.url()));
        EXPECT_TRUE (instance.manager.isSwitchedOff());
        EXPECT_TRUE (instance.manager.canCheckNow()) << "a manual check stays possible";
    }
    {
        // Another instance keeps the choice, and nothing is asked.
        std::vector<std::unique_ptr<Instance>> instances;
        instances.push_back (checkingInstance (folder, server.url()));
        // A fixed wait, since no answer is due; it gives an unwanted request the time to reach the
        // server.
        pumpMessages (100);
        EXPECT_TRUE (instances[0]->manager.isSwitchedOff());
        EXPECT_EQ (server.connectionCount(), 0);

        // Switching it on is enough to start the check, with the address handed over earlier;
        // checkAutomatically is not called again.
        instances[0]->manager.setAutomatic (true);
        waitForAnswers (instances);
        EXPECT_EQ (instances[0]->status(), UpdateStatus::newerVersion);
        EXPECT_FALSE (instances[0]->manager.isSwitchedOff());
        EXPECT_EQ (server.connectionCount(), 1);
    }

    // An empty address is no check at all.
    Instance noAddress (makeScratchFolder ("polite-empty"));
    noAddress.manager.checkAutomatically (juce::URL (juce::String()));
    EXPECT_TRUE (noAddress.manager.isSwitchedOff());
    // Unlike after the user's switching off, a manual check is not offered either, as there is no
    // address to ask.
    EXPECT_FALSE (noAddress.manager.canCheckNow());

    // A packaged install's system file turns it off for whoever has not chosen.
    const auto system = makeScratchFolder ("xdg");
    const auto file = system.getChildFile (UpdateCheckDefaults::folderName).getChildFile (UpdateCheckDefaults::fileName);
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText ("# apt delivers the updates\nautomatic = false\n"));
    const auto* previous = std::getenv ("XDG_CONFIG_DIRS");
    // Copied because setenv may invalidate the pointer getenv returned; after that, previous just
    // tells whether the variable was set.
    const std::string kept = previous != nullptr ? previous : "";
    // The list is separated by colons. The relative entry must be passed over and the file in the
    // second folder still found.
    setenv ("XDG_CONFIG_DIRS", ("relative/ignored:" + system.getFullPathName()).toRawUTF8(), 1);

    Instance unchosen (makeScratchFolder ("polite-system"));
    EXPECT_FALSE (unchosen.manager.isAutomatic());
    unchosen.manager.checkAutomatically (juce::URL (server.url()));
    EXPECT_TRUE (unchosen.manager.isSwitchedOff());
    // This folder holds the choice "on" saved further up, while the system file says "off", so a
    // true here can come just from the user's choice.
    Instance chosen (folder);
    EXPECT_TRUE (chosen.manager.isAutomatic()) << "the user's own choice counts first";
    EXPECT_EQ (server.connectionCount(), 1);

    // The environment belongs to the whole process, so later tests would see the change. A
    // variable that was not set is removed again, not left empty.
    previous != nullptr ? setenv ("XDG_CONFIG_DIRS", kept.c_str(), 1) : unsetenv ("XDG_CONFIG_DIRS");
}

TEST (PoliteUpdateCheck, OnlyAnAutomaticLineSwitchesTheDefault)
{
    // Covers spaces around the words, the four spellings of "off", and texts that must leave the
    // default on: an empty one, a commented line and a longer key that merely begins like the
    // right one.
    const std::pair<const char*, bool> cases[] = {
        { "automatic=false", false },
        { " automatic = off \n", false },
        { "automatic=0", false },
        { "automatic=no", false },
        { "automatic=true", true },
        { "", true },
        { "# automatic=false", true },
        { "automatically=false", true },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (UpdateCheckDefaults::automaticIn (text), expected) << text;
}
} // namespace

namespace
{
TEST (PoliteUpdateCheck, AnInstanceThatGoesBeforeTheAnswerIsNoCheckOfTheDay)
{
    // As a host's plug-in scan makes one and destroys it at once.
    const auto folder = makeScratchFolder ("polite-scan");
    // A server that never answers makes sure that the instance is gone before any answer could
    // arrive.
    LocalHttpServer server (Behaviour::stall);
    checkingInstance (folder, server.url()).reset();

    const juce::PropertiesFile stored (halcyon::makeSettingsOptions (folder));
    EXPECT_FALSE (stored.containsKey (KXUpdateManager::lastCheckKey));

    // A second server with a count of its own, so that a connection from the abandoned check
    // cannot blur the result. Its one request shows that the day's check was still open.
    LocalHttpServer answering (Behaviour::answer, 200, R"({"linux":"1.0.2"})");
    std::vector<std::unique_ptr<Instance>> instances;
    instances.push_back (checkingInstance (folder, answering.url()));
    waitForAnswers (instances);
    EXPECT_EQ (instances[0]->status(), UpdateStatus::upToDate);
    EXPECT_EQ (answering.connectionCount(), 1);
}
} // namespace
