/*
 * Fetches the version document on a worker thread and turns the answer into a status value and a
 * stored notice flag. A check resets the results and starts the worker, which downloads, validates
 * and parses the text, then leaves the version in fetchedVersion and posts an async update. The
 * message thread picks it up there and sets the status and the settings. A failed step only logs a
 * line, so the status stays at noAnswer.
 */
#include "update/KXUpdateManager.h"

#include "common/TextChecks.h"
#include "update/HttpGet.h"

#include <cstdio>

namespace
{
void logLine (const juce::String& line)
{
    std::fprintf (stderr, "checkForUpdates: %s\n", line.toRawUTF8());
}

// Accepts 1 to 32 printable ASCII characters. The JSON string "1.0.3" passes; the bare number
// 1.03, a text with a line break and one of 33 characters do not.
bool isPlainVersion (const juce::var& value)
{
    if (! value.isString())
        return false;

    const auto text = value.toString();
    if (text.isEmpty() || text.length() > KXUpdateManager::maxVersionLength)
        return false;

    for (auto c : text)
        if (c < 0x20 || c > 0x7e)
            return false;
    return true;
}
} // namespace

KXUpdateManager::KXUpdateManager (juce::ApplicationProperties& p)
    : properties (p)
{
}

KXUpdateManager::~KXUpdateManager()
{
    // The order matters: the flag makes the request give up, the join waits until the worker no
    // longer uses this object, and only then can no new update be posted after the pending one is
    // cancelled.
    cancelled = true;
    if (workerThread != nullptr && workerThread->joinable())
        workerThread->join();
    cancelPendingUpdate();
}

bool KXUpdateManager::checkForUpdates (const juce::URL& url)
{
    if (workerThread != nullptr && ! workerFinished)
    {
        std::fprintf (stderr, "checkForUpdates: HTTP thread already busy - skipping this update check\n");
        return false;
    }

    // Only this thread and the destructor ever join the worker.
    if (workerThread != nullptr)
        workerThread->join();

    // The worker has been joined, so nothing else writes these now. Clearing fetchedVersion also
    // turns an update still pending from the previous check into a no-op.
    latestVersion = {};
    fetchedVersion = {};
    status = toVar (UpdateStatus::noAnswer);
    workerFinished = false;
    workerThread = std::make_unique<std::thread> ([this, url]
                                                  {
                                                      run (url);
                                                      // Set last, so a later check that sees it joins a
                                                      // thread with nothing left to do but return.
                                                      workerFinished = true; });
    return true;
}

juce::String KXUpdateManager::systemKey()
{
    const auto system = juce::SystemStats::getOperatingSystemType();
    if ((system & juce::SystemStats::Windows) != 0)
        return "win";
    if ((system & juce::SystemStats::MacOSX) != 0)
        return "mac";
    if ((system & juce::SystemStats::Linux) != 0)
        return "linux";
    return {};
}

juce::String KXUpdateManager::parseVersionDocument (const juce::String& text, juce::String& error)
{
    // Text nested too deeply is never parsed; it becomes a void value and fails the object test
    // below like any other non-object.
    const auto document = halcyon::jsonNestsDeeperThan (text, halcyon::deepestNesting) ? juce::var() : juce::JSON::parse (text);
    if (! document.isObject() || document.getDynamicObject() == nullptr)
    {
        error = "Did not receive an object";
        return {};
    }

    const auto key = systemKey();
    if (key.isEmpty())
    {
        error = "Unknown OS";
        return {};
    }

    const auto value = document.getProperty (juce::Identifier (key), juce::var());
    if (! isPlainVersion (value))
    {
        error = "property \"" + key + "\" not found";
        return {};
    }
    return value.toString();
}

void KXUpdateManager::run (juce::URL url)
{
    const auto address = url.toString (true);
    const auto response = halcyon::httpGet (address, {}, cancelled);
    // The destructor is waiting in join at this point, so nothing is logged or posted.
    if (cancelled)
        return;

    if (! response.ok)
    {
        logLine ("Unable to connect to URL \"" + address + "\" (" + response.error + ")");
        return;
    }

    const auto text = halcyon::isValidUtf8 (response.body.getData(), response.body.getSize()) ? response.body.toString() : juce::String();
    if (text.isEmpty())
    {
        logLine ("Unable to read text stream from URL \"" + address + "\"");
        return;
    }

    juce::String error;
    const auto version = parseVersionDocument (text, error);
    if (version.isEmpty())
    {
        logLine (error);
        return;
    }

    // Written before the trigger and not touched by the worker afterwards, so the message thread
    // can read it without a lock.
    fetchedVersion = version;
    triggerAsyncUpdate();
}

void KXUpdateManager::handleAsyncUpdate()
{
    if (fetchedVersion.isNotEmpty())
        onReceivedUpdateInfo (fetchedVersion);
}

void KXUpdateManager::onReceivedUpdateInfo (juce::String version)
{
    latestVersion = version;
    // Versions are compared as text, not ranked: with 1.0.2 built in, a published 1.0.1 counts as
    // differing just as 1.0.3 does.
    if (version != HALCYON_VERSION_STRING)
    {
        status = toVar (UpdateStatus::newerVersion);
        setUnseen();
    }
    else
    {
        status = toVar (UpdateStatus::upToDate);
        setSeen();
    }
}

void KXUpdateManager::setUnseen()
{
    auto* settings = properties.getCommonSettings (true);
    if (settings == nullptr || settings->containsKey (settingsKey))
        return;

    settings->setValue (settingsKey, true);
    settings->setNeedsToBeSaved (true);
    settings->saveIfNeeded();
}

void KXUpdateManager::setSeen()
{
    auto* settings = properties.getCommonSettings (true);
    if (settings == nullptr)
        return;

    settings->setValue (settingsKey, false);
    // setValue marks the file as changed only when the value differs; this forces the write even
    // if the flag was already false.
    settings->setNeedsToBeSaved (true);
    settings->saveIfNeeded();
}
