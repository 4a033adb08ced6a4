/*
 * Asks an update address for the current version and turns the reply into `status`,
 * `latestVersion` and a stored flag. `ask` claims the request for its settings file,
 * `checkForUpdates` starts a worker, `run` fetches and parses there, and `handleAsyncUpdate`
 * shares the result with waiting instances through `shareAnswer` and `adopt`. The table of
 * requests is shared by the instances and guarded by `requestLock`, while the settings file
 * carries time and answer to other processes. A claim has to be released by `shareAnswer` or the
 * destructor, or later instances would wait without end.
 */
#include "update/KXUpdateManager.h"

#include "common/SettingsStore.h"
#include "common/TextChecks.h"
#include "update/HttpGet.h"
#include "update/UpdateCheckDefaults.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <system_error>
#include <vector>

namespace
{
void logLine (const juce::String& line)
{
    // The line is an argument, not the format, so a percent sign in a URL is printed as it stands.
    std::fprintf (stderr, "checkForUpdates: %s\n", line.toRawUTF8());
}

// Accepts 1 to 32 characters of printable ASCII, spaces included. Applied to the downloaded
// document and to the stored answer alike, so neither brings control characters or long text into
// the status.
bool isPlainVersion (const juce::String& text)
{
    if (text.isEmpty() || text.length() > KXUpdateManager::maxVersionLength)
        return false;

    for (auto c : text)
        if (c < 0x20 || c > 0x7e)
            return false;
    return true;
}

bool isNumber (const juce::String& part)
{
    // `containsOnly` is true for an empty text, so the empty part in "1..2" has to be ruled out
    // separately; it then compares as text.
    return part.isNotEmpty() && part.containsOnly ("0123456789");
}

/** Two numbers of any length, compared as numbers. */
int compareNumbers (juce::String a, juce::String b)
{
    // Without leading zeros the longer number is the larger one, and equal lengths order as text
    // just as they do as numbers. "010" against "9" becomes "10" against "9", 2 digits against 1,
    // so the result is 1. No conversion to an integer means no overflow.
    a = a.trimCharactersAtStart ("0");
    b = b.trimCharactersAtStart ("0");
    if (a.length() != b.length())
        return a.length() < b.length() ? -1 : 1;
    return a.compare (b);
}

const auto oneDay = juce::RelativeTime::days (1);

/** The update request of this process for one settings file (one user): the instance
    asking, those waiting for its answer, and the last answer. */
struct ProcessRequest
{
    // Not null exactly while a request is claimed; `waiting` gains entries only during that time.
    // `answered` stays true afterwards, so `when` has to be checked before the answer is used.
    KXUpdateManager* asking = nullptr;
    std::vector<KXUpdateManager*> waiting;
    bool answered = false;
    juce::String answer; // empty: the request failed
    juce::Time when;
};

// Instances come and go on hosts' threads, so one lock guards every request.
std::mutex& requestLock()
{
    static std::mutex lock;
    return lock;
}

std::map<juce::String, ProcessRequest>& processRequests()
{
    static std::map<juce::String, ProcessRequest> requests;
    return requests;
}

// The caller must hold `requestLock`. The first use for a path creates an empty entry; entries are
// not erased, and a map keeps its elements in place, so the reference outlives later insertions.
ProcessRequest& requestFor (const juce::ApplicationProperties& properties)
{
    return processRequests()[properties.getStorageParameters().getDefaultFile().getFullPathName()];
}

bool isWithinTheDay (juce::Time when, juce::Time now)
{
    // A time in the future does not count, so a clock that was set back cannot suppress checks
    // until that time comes round.
    return when <= now && now - when < oneDay;
}
} // namespace

KXUpdateManager::KXUpdateManager (juce::ApplicationProperties& p, halcyon::ThreadStarter starter)
    : properties (p)
    , startWorker (std::move (starter))
{
}

KXUpdateManager::~KXUpdateManager()
{
    auto abandoned = false;
    {
        const std::scoped_lock lock (requestLock());
        for (auto& [file, request] : processRequests())
        {
            // Done for every file's request under the lock: afterwards no `shareAnswer` of another
            // instance can reach this object.
            request.waiting.erase (std::remove (request.waiting.begin(), request.waiting.end(), this), request.waiting.end());
            if (request.asking == this)
            {
                // No answer comes; the next instance asks for itself.
                request.asking = nullptr;
                // With the mark gone and `asking` null, `canCheckNow` can allow these instances a
                // request again.
                for (auto* other : request.waiting)
                    other->waitingForAnother = false;
                request.waiting.clear();
                abandoned = true;
            }
        }
    }

    // An instance that goes at once (a host's plug-in scan) must not count as the day's check.
    if (auto* settings = abandoned ? properties.getCommonSettings (true) : nullptr)
    {
        settings->removeValue (lastCheckKey);
        settings->removeValue (lastAnswerKey);
        settings->saveIfNeeded();
    }

    // The order matters: the flag makes `httpGet` return early, the join waits for the worker to
    // leave this object, and only then can no new update be triggered, so cancelling the pending
    // one is final.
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

    // The earlier worker has been joined, so these fields can be reset without a race.
    // `workerFinished` has to be cleared before the start, since a quick worker may set it before
    // the constructor of the thread object returns.
    latestVersion = {};
    fetchedVersion = {};
    status = toVar (UpdateStatus::noAnswer);
    workerThread.reset();
    workerFinished = false;
    try
    {
        workerThread = std::make_unique<std::thread> (startWorker ([this, url]
                                                                   {
                                                                       run (url);
                                                                       workerFinished = true; }));
    }
    catch (const std::system_error& e)
    {
        // At the process's thread limit the plug-in goes on without the check.
        logLine (juce::String ("Unable to start the update thread (") + e.what() + ")");
        return false;
    }
    return true;
}

void KXUpdateManager::checkAutomatically (const juce::URL& url)
{
    // A copy moved in: JUCE's copy assignment of a URL copies an empty block through a null
    // pointer.
    address = juce::URL (url);
    if (address.isEmpty() || ! isAutomatic())
    {
        // The status may already be `noAnswer`, in which case assigning it notifies nobody; the
        // explicit message tells listeners that `switchedOff` changed.
        switchedOff = true;
        status = toVar (UpdateStatus::noAnswer);
        status.getValueSource().sendChangeMessage (false);
        return;
    }
    ask (true);
}

void KXUpdateManager::checkNow()
{
    if (canCheckNow())
        ask (false);
}

bool KXUpdateManager::canCheckNow() const
{
    // An answer already on show, up to date or not, rules out a manual check; only `noAnswer`
    // leaves room for one.
    const auto known = updateStatusOf (status.getValue());
    const std::scoped_lock lock (requestLock());
    const auto& request = requestFor (properties);
    return ! address.isEmpty() && request.asking == nullptr && ! waitingForAnother && known == UpdateStatus::noAnswer;
}

bool KXUpdateManager::isAutomatic() const
{
    // `containsKey` separates a stored "off" from no choice at all; only the latter falls back to
    // the system default.
    if (auto* settings = properties.getCommonSettings (true); settings != nullptr && settings->containsKey (automaticKey))
        return settings->getBoolValue (automaticKey, true);
    return UpdateCheckDefaults::automaticByDefault();
}

void KXUpdateManager::setAutomatic (bool on)
{
    if (auto* settings = properties.getCommonSettings (true))
    {
        settings->setValue (automaticKey, on);
        settings->setNeedsToBeSaved (true);
        settings->saveIfNeeded();
    }

    if (on)
    {
        checkAutomatically (address);
    }
    else if (! isChecking() && updateStatusOf (status.getValue()) == UpdateStatus::noAnswer)
    {
        // Reached only with no worker running and no answer known. Otherwise the running check or
        // the known answer stays on show, although the choice is stored.
        switchedOff = true;
        status.getValueSource().sendChangeMessage (false);
    }
}

void KXUpdateManager::ask (bool withinTheDay)
{
    const auto now = juce::Time::getCurrentTime();
    switchedOff = false;
    std::unique_lock lock (requestLock());
    auto& request = requestFor (properties);

    // One request at a time per settings file. A second instance queues once, guarded by
    // `waitingForAnother`; the asking instance itself just returns.
    if (request.asking != nullptr)
    {
        if (request.asking != this && ! waitingForAnother)
        {
            request.waiting.push_back (this);
            waitingForAnother = true;
            status = toVar (UpdateStatus::noAnswer);
        }
        return;
    }

    if (withinTheDay)
    {
        // This process's answer, else the one the settings file keeps from another process
        // or an earlier session.
        if (! (request.answered && isWithinTheDay (request.when, now)))
        {
            // Built anew to read the file from disk, because the object held by `properties` may
            // have been loaded before another process wrote its answer.
            const juce::PropertiesFile stored (halcyon::setAsideUnreadableSettings (properties.getStorageParameters()));
            const auto when = juce::Time (stored.getValue (lastCheckKey).getLargeIntValue());
            const auto answer = stored.getValue (lastAnswerKey);
            // An empty answer counts too: a request that failed two hours ago still holds back the
            // automatic check, though not `checkNow`, which passes false and skips this block.
            if (stored.containsKey (lastCheckKey) && isWithinTheDay (when, now) && (answer.isEmpty() || isPlainVersion (answer)))
            {
                request.answered = true;
                request.answer = answer;
                request.when = when;
            }
        }
        if (request.answered && isWithinTheDay (request.when, now))
        {
            // Copied while locked, since another thread may change the request as soon as the lock
            // is released.
            const auto answer = request.answer;
            lock.unlock();
            adopt (answer);
            return;
        }
    }

    // Claimed before unlocking, so that an instance arriving now queues instead of sending a
    // second request.
    request.asking = this;
    lock.unlock();

    // Recorded before the request goes out: another process starting meanwhile waits a day.
    storeRequest (now, {});
    // No worker means no `handleAsyncUpdate`, so the claim is released here with an empty answer.
    if (! checkForUpdates (address))
        shareAnswer ({});
}

void KXUpdateManager::adopt (const juce::String& answer)
{
    if (answer.isEmpty())
    {
        latestVersion = {};
        status = toVar (UpdateStatus::noAnswer);
        // Heard by those who follow the status although it may not have changed.
        status.getValueSource().sendChangeMessage (false);
        return;
    }
    onReceivedUpdateInfo (answer);
}

void KXUpdateManager::shareAnswer (const juce::String& answer)
{
    const std::scoped_lock lock (requestLock());
    auto& request = requestFor (properties);
    // A check started directly through `checkForUpdates` holds no claim, so its result is neither
    // stored nor shared.
    if (request.asking != this)
        return;

    request.asking = nullptr;
    request.answered = true;
    request.answer = answer;
    // The day counts from the end of the request; this replaces the time `ask` stored at its
    // start.
    request.when = juce::Time::getCurrentTime();
    storeRequest (request.when, answer);

    // Under the lock, so that none of them goes while it is told.
    for (auto* other : request.waiting)
    {
        other->waitingForAnother = false;
        // The mutex is not recursive, so nothing `adopt` calls may take `requestLock`.
        other->adopt (answer);
    }
    request.waiting.clear();
}

void KXUpdateManager::storeRequest (juce::Time when, const juce::String& answer)
{
    auto* settings = properties.getCommonSettings (true);
    if (settings == nullptr)
        return;

    // Kept as text and read back in `ask` with `getLargeIntValue`, as milliseconds need 64 bits.
    settings->setValue (lastCheckKey, juce::String (when.toMilliseconds()));
    settings->setValue (lastAnswerKey, answer);
    settings->setNeedsToBeSaved (true);
    settings->saveIfNeeded();
}

juce::String KXUpdateManager::systemKey()
{
    const auto system = juce::SystemStats::getOperatingSystemType();
    // The type combines a family bit with a release, hence the bit tests rather than equality.
    // Other systems get an empty key, which `parseVersionDocument` reports as an error.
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
    // The depth is checked first because the parser recurses per level; a text nested too deep
    // becomes a void value and fails the object test below.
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

    // On Linux {"linux": " 1.2.0 "} gives "1.2.0", while the bare number 1.2 is refused because it
    // is not a string.
    const auto value = document.getProperty (juce::Identifier (key), juce::var());
    const auto version = value.isString() ? value.toString().trim() : juce::String();
    if (! isPlainVersion (version))
    {
        error = "property \"" + key + "\" not found";
        return {};
    }
    return version;
}

int KXUpdateManager::compareVersions (const juce::String& a, const juce::String& b)
{
    juce::StringArray partsA, partsB;
    partsA.addTokens (a.trim(), ".", {});
    partsB.addTokens (b.trim(), ".", {});

    for (int i = 0; i < juce::jmax (partsA.size(), partsB.size()); ++i)
    {
        // Comparing "1.2" with "1.2.1", the first two parts are equal, then the filled-in "0"
        // meets "1" and the result is -1.
        const auto partA = i < partsA.size() ? partsA[i] : juce::String ("0");
        const auto partB = i < partsB.size() ? partsB[i] : juce::String ("0");
        const auto order = isNumber (partA) && isNumber (partB) ? compareNumbers (partA, partB) : partA.compare (partB);
        if (order != 0)
            return order < 0 ? -1 : 1;
    }
    return 0;
}

// Runs on the worker thread, so it leaves `status` alone. Every way out except cancellation
// triggers the update, failures included, because that is what releases the claim.
void KXUpdateManager::run (juce::URL url)
{
    const auto urlText = url.toString (true);
    // The empty braces take the default `HttpLimits`.
    const auto response = halcyon::httpGet (urlText, {}, cancelled);
    if (cancelled)
        return;

    if (! response.ok)
    {
        logLine ("Unable to connect to URL \"" + urlText + "\" (" + response.error + ")");
        return triggerAsyncUpdate();
    }

    const auto text = halcyon::isValidUtf8 (response.body.getData(), response.body.getSize()) ? response.body.toString() : juce::String();
    if (text.isEmpty())
    {
        logLine ("Unable to read text stream from URL \"" + urlText + "\"");
        return triggerAsyncUpdate();
    }

    juce::String error;
    const auto version = parseVersionDocument (text, error);
    if (version.isEmpty())
    {
        logLine (error);
        return triggerAsyncUpdate();
    }

    // Written before the trigger, so the message thread reads a finished value.
    fetchedVersion = version;
    triggerAsyncUpdate();
}

void KXUpdateManager::handleAsyncUpdate()
{
    // A failed request has ended too (its answer is empty): those waiting for it hear of it.
    shareAnswer (fetchedVersion);
    // Sent after `shareAnswer` has released the claim, so listeners that ask `canCheckNow` see the
    // request as ended.
    if (fetchedVersion.isEmpty()) // the status stays, and what depends on the request changed
        status.getValueSource().sendChangeMessage (false);
    if (fetchedVersion.isNotEmpty())
        onReceivedUpdateInfo (fetchedVersion);
}

void KXUpdateManager::onReceivedUpdateInfo (juce::String version)
{
    version = version.trim();
    if (version.isEmpty())
        return;

    latestVersion = version;
    // Any other version is announced, an older one too (a release may be withdrawn).
    if (compareVersions (version, HALCYON_VERSION_STRING) != 0)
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
    // Any stored value, true or false, blocks this, so a flag already cleared is not raised again
    // by later checks.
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

    // Written even when the key was absent, after which `setUnseen` leaves it alone.
    settings->setValue (settingsKey, false);
    settings->setNeedsToBeSaved (true);
    settings->saveIfNeeded();
}
