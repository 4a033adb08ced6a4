#include "update/KXUpdateManager.h"

#include "common/TextChecks.h"
#include "update/HttpGet.h"

#include <cstdio>
#include <system_error>

namespace
{
void logLine (const juce::String& line)
{
    std::fprintf (stderr, "checkForUpdates: %s\n", line.toRawUTF8());
}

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
    return part.isNotEmpty() && part.containsOnly ("0123456789");
}

/** Two numbers of any length, compared as numbers. */
int compareNumbers (juce::String a, juce::String b)
{
    a = a.trimCharactersAtStart ("0");
    b = b.trimCharactersAtStart ("0");
    if (a.length() != b.length())
        return a.length() < b.length() ? -1 : 1;
    return a.compare (b);
}
} // namespace

KXUpdateManager::KXUpdateManager (juce::ApplicationProperties& p, halcyon::ThreadStarter starter)
    : properties (p)
    , startWorker (std::move (starter))
{
}

KXUpdateManager::~KXUpdateManager()
{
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
        const auto partA = i < partsA.size() ? partsA[i] : juce::String ("0");
        const auto partB = i < partsB.size() ? partsB[i] : juce::String ("0");
        const auto order = isNumber (partA) && isNumber (partB) ? compareNumbers (partA, partB) : partA.compare (partB);
        if (order != 0)
            return order < 0 ? -1 : 1;
    }
    return 0;
}

void KXUpdateManager::run (juce::URL url)
{
    const auto address = url.toString (true);
    const auto response = halcyon::httpGet (address, {}, cancelled);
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
    settings->setNeedsToBeSaved (true);
    settings->saveIfNeeded();
}
