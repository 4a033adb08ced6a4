#pragma once

#include "common/ThreadStarter.h"
#include "update/UpdateStatus.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <thread>

/** Asks the maker's update endpoint once which version is current, on a
    thread of its own, and publishes the outcome in `status`, an UpdateStatus:
    void before any check. The first differing version seen on a machine raises the settings
    flag "notification_menu_show", which makes the editor show its update
    dialog once.

    The request is bounded (5 s to connect, 10 s in all, 4 KiB at most), and
    destroying the manager cancels a request in flight instead of waiting for
    a slow server. */
class KXUpdateManager : public juce::AsyncUpdater
{
public:
    /** `startWorker` starts the thread of a check (a test passes one that fails). */
    explicit KXUpdateManager (juce::ApplicationProperties& properties, halcyon::ThreadStarter startWorker = halcyon::startThread);
    ~KXUpdateManager() override;

    /** Starts a check; false (and a line on stderr) while an earlier one is still held, or
        when no thread can be started for it (the status then stays at 0). */
    bool checkForUpdates (const juce::URL& url);

    /** True while the worker of a check is still running. */
    bool isChecking() const noexcept { return workerThread != nullptr && ! workerFinished; }

    void handleAsyncUpdate() override;
    void onReceivedUpdateInfo (juce::String version);
    void setUnseen();
    void setSeen();

    /** The version a version document names for this system, without the spaces around
        it, or empty with the reason in `error`. Only a short plain string counts as a
        version; one of spaces alone is none. */
    static juce::String parseVersionDocument (const juce::String& text, juce::String& error);

    /** Orders two versions: negative, 0 or positive as `a` is older than, the same as or
        newer than `b`. Parts between dots made of digits alone compare as numbers
        (1.0.10 is newer than 1.0.9, 1.00.2 is 1.0.2), missing parts as 0 (1.0 is 1.0.0);
        any other part compares as text. */
    static int compareVersions (const juce::String& a, const juce::String& b);

    /** The document's key for the running system: "mac", "win" or "linux". */
    static juce::String systemKey();

    static constexpr const char* settingsKey = "notification_menu_show";
    static constexpr int maxVersionLength = 32;

    juce::Value status;
    juce::String latestVersion;

private:
    void run (juce::URL url);

    std::unique_ptr<std::thread> workerThread;
    juce::ApplicationProperties& properties;
    halcyon::ThreadStarter startWorker;
    juce::String fetchedVersion; // written by the worker before it triggers the update
    std::atomic<bool> cancelled { false };
    std::atomic<bool> workerFinished { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KXUpdateManager)
};
