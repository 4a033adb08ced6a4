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
    a slow server.

    The automatic check is polite: at most one request per user and day, however many
    instances and processes there are. The time of the last request and its answer are kept
    in the settings file; the instances of one process share one request, and an instance
    made later shows the answer without asking again. */
class KXUpdateManager : public juce::AsyncUpdater
{
public:
    /** `startWorker` starts the thread of a check (a test passes one that fails). */
    explicit KXUpdateManager (juce::ApplicationProperties& properties, halcyon::ThreadStarter startWorker = halcyon::startThread);
    ~KXUpdateManager() override;

    /** Starts a check; false (and a line on stderr) while an earlier one is still held, or
        when no thread can be started for it (the status then stays at 0). */
    bool checkForUpdates (const juce::URL& url);

    /** The check an instance makes when it is created (and when the user turns the automatic
        check on): nothing is asked when the automatic check is off or the address is empty
        (see isSwitchedOff()), when an answer of the last day is known (it is shown), or when
        another instance of the process is asking (its answer is shown when it comes). */
    void checkAutomatically (const juce::URL& url);

    /** True when nothing was asked because the check is off (status `noAnswer` meanwhile);
        false again once a check starts. */
    bool isSwitchedOff() const noexcept { return switchedOff; }

    /** The user's "Check Now": asks at once, unless an instance of the process is asking. */
    void checkNow();

    /** Whether "Check Now" has something to do: an address, no request of this process under
        way, and no answer (the last check failed, or the automatic check is off). */
    bool canCheckNow() const;

    /** The user's choice, else the system's default (see UpdateCheckDefaults.h): on. */
    bool isAutomatic() const;
    /** Stores the choice; turning it on checks as at creation, turning it off without an
        answer makes the check switched off. */
    void setAutomatic (bool on);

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
    static constexpr const char* automaticKey = "update_check_automatic";
    static constexpr const char* lastCheckKey = "update_last_check"; // milliseconds since 1970
    static constexpr const char* lastAnswerKey = "update_last_answer"; // empty: the request failed
    static constexpr int maxVersionLength = 32;

    juce::Value status;
    juce::String latestVersion;

private:
    void run (juce::URL url);
    /** Asks, or takes the answer of this process or of the last day. */
    void ask (bool withinTheDay);
    /** Shows an answer that another request brought; empty: that request failed. */
    void adopt (const juce::String& answer);
    /** The request this manager made is done: store and share its answer. */
    void shareAnswer (const juce::String& answer);
    void storeRequest (juce::Time when, const juce::String& answer);

    std::unique_ptr<std::thread> workerThread;
    juce::ApplicationProperties& properties;
    halcyon::ThreadStarter startWorker;
    juce::String fetchedVersion; // written by the worker before it triggers the update
    std::atomic<bool> cancelled { false };
    std::atomic<bool> workerFinished { false };
    juce::URL address;
    bool waitingForAnother = false; // guarded by the process's lock
    bool switchedOff = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KXUpdateManager)
};
