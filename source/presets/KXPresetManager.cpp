#include "presets/KXPresetManager.h"

#include "common/AtomicFile.h"
#include "common/KXPlatform.h"
#include "common/TextChecks.h"
#include "presets/KXPresetFile.h"
#include "presets/PresetFolderWalk.h"
#include "presets/PresetPaths.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <set>

namespace
{
const juce::Identifier valueProperty { "value" };

/** Equal within a relative float epsilon, or closer than the smallest normal float. */
bool valuesMatch (float a, float b)
{
    // If either value is NaN, the difference is NaN too, both tests below fail and the values
    // count as different.
    const auto difference = std::abs (a - b);

    // The first test serves values around zero, where the relative tolerance shrinks to nothing.
    // The second scales with size: near 1000 it allows about 0.00012, so neighbouring floats,
    // about 0.00006 apart, still match.
    return difference <= std::numeric_limits<float>::min()
           || difference <= std::numeric_limits<float>::epsilon() * std::max (std::abs (a), std::abs (b));
}
} // namespace

const juce::String KXPresetManager::extension { ".preset" };
const juce::String KXPresetManager::presetNameProperty { "presetName" };
const juce::String KXPresetManager::folderProblemTitle { "Unable to create preset directory" };

KXPresetManager::KXPresetManager (juce::AudioProcessorValueTreeState& tree,
                                  juce::Value& presetPath,
                                  juce::File folder,
                                  FailureReporter reporter)
    : parameterTree (tree)
    , userPresetFolder (folder.getChildFile ("Presets").getChildFile ("User"))
    , dataFolder (folder)
    , failureReporter (std::move (reporter))
{
    // Never reported from here: a host may build an instance without a display, and every
    // instance of a session would tell it again. The editor shows it when it opens.
    if (! userPresetFolder.exists() && userPresetFolder.createDirectory().failed())
    {
        folderProblem = "Unable to create preset directory in the following location: " + PresetPaths::quoted (userPresetFolder.getFullPathName())
                        + " - please make sure the specified location is valid.";

        static std::atomic<bool> toldOnStandardError { false };
        if (! toldOnStandardError.exchange (true))
            writeToStandardError (folderProblemTitle, folderProblem);
    }

    removeStaleTemporaryFiles();
    refreshPresets (userPresetFolder, presetMenu, 0);
    loadFavouritePresets();

    parameterTree.state.addListener (this);
    currentPresetName.referTo (parameterTree.state.getPropertyAsValue (presetNameProperty, nullptr));
    currentPresetPath.referTo (presetPath);
}

KXPresetManager::~KXPresetManager()
{
    // The parameter tree is only referenced here and can outlive the manager, so it must not keep
    // a pointer to it.
    parameterTree.state.removeListener (this);
}

void KXPresetManager::showNativeMessageBox (const juce::String& title, const juce::String& message)
{
    // Without a window on screen there may be no display at all, and a box would crash
    // or wait for a message loop that never runs.
    if (juce::MessageManager::existsAndIsCurrentThread() && juce::ComponentPeer::getNumPeers() > 0)
        KXPlatform::showMessageBox (title, message);
    else
        writeToStandardError (title, message);
}

void KXPresetManager::writeToStandardError (const juce::String& title, const juce::String& message)
{
    const auto line = juce::String ("KX Halcyon 480 Levelkeeper: ") + title + ": " + message + "\n";
    std::fputs (line.toRawUTF8(), stderr);
    std::fflush (stderr);
}

void KXPresetManager::removeStaleTemporaryFiles() const
{
    // Once per data folder and process: the walk costs every further instance of a session
    // time and finds nothing new.
    {
        static std::mutex cleanedLock;
        static std::set<juce::String> cleaned;
        const std::scoped_lock lock (cleanedLock);
        if (! cleaned.insert (dataFolder.getFullPathName()).second)
            return;
    }

    halcyon::AtomicFileWriter::removeStale (dataFolder);

    // The walk's own bounds hold here too: each real folder once, no deeper than the menu.
    PresetFolderWalk walk (userPresetFolder, maxFolderDepth, maxFolderEntries);
    std::function<void (const juce::File&, int)> clean = [&] (const juce::File& folder, int depth)
    {
        halcyon::AtomicFileWriter::removeStale (folder);
        for (const auto& entry : walk.list (folder))
            if (entry.isFolder && walk.enters (entry.file, depth + 1))
                clean (entry.file, depth + 1);
    };
    if (userPresetFolder.isDirectory())
        clean (userPresetFolder, 0);
}

void KXPresetManager::setFailureReporter (FailureReporter newReporter)
{
    failureReporter = std::move (newReporter);
}

// An empty reporter is allowed and makes failures silent.
void KXPresetManager::report (const juce::String& title, const juce::String& message)
{
    if (failureReporter != nullptr)
        failureReporter (title, message);
}

//==============================================================================
void KXPresetManager::loadPreset (const juce::File& file)
{
    const auto path = PresetPaths::quoted (file.getFullPathName());

    if (! file.existsAsFile() && ! file.exists())
    {
        report ("Unable to load preset",
                "Unable to load the following preset: " + path + " - please make sure the preset file exists on your disk.");
        return;
    }

    // The whole file is parsed before anything changes, so a rejected file leaves path, state and
    // name as they were.
    auto tree = KXPresetFile::read (file);

    if (! tree.isValid())
    {
        report ("Unable to load preset", "Unable to load the following preset: " + path + " - the file is not a valid preset.");
        return;
    }

    // The path first: whoever hears of the new state while it is installed
    // compares it with the preset it came from.
    currentPresetPath = file.getFullPathName();
    // The swap ties currentPresetName to the new tree before the next line runs. Set earlier, the
    // name would go into the tree being replaced.
    parameterTree.replaceState (tree);
    // The file name wins over the name stored inside, so a preset file renamed on disk shows its
    // new name.
    currentPresetName = file.getFileNameWithoutExtension();
}

void KXPresetManager::loadFactoryPreset (int index)
{
    auto tree = factoryPresets.getFactoryPreset (index);

    // An index outside the table changes nothing and reports nothing.
    if (! tree.isValid())
        return;

    const auto name = tree.getProperty (presetNameProperty).toString();
    // The path is built from the name inside the preset, the same text getFactoryIndex later
    // searches for.
    currentPresetPath = KXFactoryPresets::makeFactoryPath (name);
    parameterTree.replaceState (tree);
    currentPresetName = name;
}

void KXPresetManager::savePresetAs (const juce::File& file)
{
    // Only creates new files; overwriting an existing one is the task of replacePreset.
    if (file == juce::File() || file.exists())
        return;

    // The path first: whoever hears of the new name (the label, and through it the heart)
    // asks about the preset the path names. A failed write is reported, and the file
    // still becomes the current preset, to be saved again.
    currentPresetPath = file.getFullPathName();
    // Must come before the write, because writePreset copies the name from the tree into the file.
    currentPresetName = file.getFileNameWithoutExtension();
    writePreset (file);
    refreshPresets (userPresetFolder, presetMenu, 0);
}

void KXPresetManager::replacePreset (const juce::File& file)
{
    if (! file.existsAsFile())
        return reportSaveFailure (file);

    // The name goes into the file as well, so that it is the preset the file names.
    const auto previousName = currentPresetName.getValue();
    currentPresetName = file.getFileNameWithoutExtension();
    // Reading the file back makes it the current preset, path included. After a failed write only
    // the name needs restoring, as the path has not been touched yet.
    if (writePreset (file))
        loadPreset (file);
    else
        currentPresetName = previousName;
    refreshPresets (userPresetFolder, presetMenu, 0);
}

bool KXPresetManager::canSavePreset()
{
    const auto path = currentPresetPath.toString();

    if (path.isEmpty() || isFactory (path))
        return false;

    // A host state may name any path at all; only one of our own presets is written over.
    const auto file = PresetPaths::fileFor (path);
    return file.isAChildOf (userPresetFolder) && halcyon::isRegularFile (file) && KXPresetFile::readXml (file) != nullptr;
}

void KXPresetManager::savePreset()
{
    if (! canSavePreset())
        return;

    writePreset (getCurrentPreset());
    refreshPresets (userPresetFolder, presetMenu, 0);
}

bool KXPresetManager::writePreset (const juce::File& file)
{
    // A deep copy, taken after pending parameter values are flushed into the tree, so completing
    // it below leaves the live state alone.
    auto state = parameterTree.copyState();

    // A parameter the loaded preset lacked gets its child without a value until the parameter
    // next changes; the file records the value it has now, and never a non-finite one.
    KXPresetFile::completeValues (state, parameterTree);

    if (auto xml = state.createXml(); xml == nullptr || ! KXPresetFile::write (*xml, file))
    {
        reportSaveFailure (file);
        return false;
    }
    return true;
}

void KXPresetManager::reportSaveFailure (const juce::File& file)
{
    report ("Unable to save preset",
            "Unable to save the following preset: " + PresetPaths::quoted (file.getFullPathName()) + " - please make sure the specified location is valid.");
}

// Neither the menu nor the current preset is updated here.
bool KXPresetManager::deletePreset (const juce::File& file)
{
    return file.existsAsFile() && file.deleteFile();
}

//==============================================================================
juce::ValueTree KXPresetManager::readStoredPreset (const juce::String& path)
{
    // The factory test comes first, since a factory path names no file on disk.
    if (isFactory (path))
        return factoryPresets.getFactoryPreset (factoryPresets.getFactoryIndex (path));

    const auto file = PresetPaths::fileFor (path);
    return file.existsAsFile() ? KXPresetFile::read (file) : juce::ValueTree();
}

bool KXPresetManager::isPresetSaved()
{
    const auto stored = readStoredPreset (currentPresetPath.toString());

    if (! stored.isValid())
        return false;

    // A copy holds the parameters' latest values, which the live tree takes only on a timer.
    const auto live = parameterTree.copyState();
    auto allEqual = true;

    // Children are matched by position; only the stored preset's children count.
    for (int i = 0; i < stored.getNumChildren(); ++i)
        allEqual = valuesMatch (live.getChild (i).getProperty (valueProperty), stored.getChild (i).getProperty (valueProperty)) && allEqual;

    return allEqual;
}

//==============================================================================
void KXPresetManager::loadNextPreset()
{
    stepPreset (1);
}

void KXPresetManager::loadPreviousPreset()
{
    stepPreset (-1);
}

// The direction is 1 or -1. With 34 factory presets and 2 user files the ring has 36 places, the
// files at 34 and 35.
void KXPresetManager::stepPreset (int direction)
{
    // One ring: the factory presets in table order, then the user files in menu order.
    const auto numFactory = factoryPresets.getNumFactoryPresets();
    const auto ringSize = numFactory + userPresetFiles.size();

    // Also keeps the modulo below from dividing by zero.
    if (ringSize == 0)
        return;

    const auto path = currentPresetPath.toString();
    const auto last = ringSize - 1;
    // Used when the path gives no position: forwards begins at the first preset, backwards at the
    // last.
    auto target = direction > 0 ? 0 : last;

    if (path.isNotEmpty())
    {
        const auto userIndex = userPresetFiles.indexOf (PresetPaths::fileFor (path));
        const auto position = isFactory (path) ? factoryPresets.getFactoryIndex (path)
                              : userIndex >= 0 ? numFactory + userIndex
                                               : -1;

        // Adding the ring size keeps the sum from going negative. In a ring of 36, back from 0
        // gives 35 and on from 35 gives 0.
        if (position >= 0)
            target = (position + direction + ringSize) % ringSize;
        else if (direction > 0 && ! userPresetFiles.isEmpty()) // a file from elsewhere: on to the user files
            target = numFactory;
    }

    // A user file that fails to load leaves the path, and with it the place in the ring,
    // unchanged.
    if (target < numFactory)
        loadFactoryPreset (target);
    else
        loadPreset (userPresetFiles[target - numFactory]);
}

//==============================================================================
juce::File KXPresetManager::getCurrentPreset() const
{
    return PresetPaths::fileFor (currentPresetPath.toString()); // a factory path names no file
}

juce::String KXPresetManager::getCurrentPresetName()
{
    const auto name = currentPresetName.getValue();
    return name.isVoid() ? juce::String() : name.toString();
}

// Looks at the prefix only, while the overload below also requires the name to be a known factory
// preset.
bool KXPresetManager::isFactory()
{
    return currentPresetPath.toString().startsWith (PresetPaths::factoryStart);
}

bool KXPresetManager::isFactory (const juce::String& path)
{
    return factoryPresets.isFactoryLoaded (path) && path.startsWith (PresetPaths::factoryStart);
}

// Listeners belong to this value object, so they stay attached when it is tied to another tree,
// and they are told of that change too.
void KXPresetManager::addValueListener (juce::Value::Listener& listener)
{
    currentPresetName.addListener (&listener);
}

void KXPresetManager::removeValueListener (juce::Value::Listener& listener)
{
    currentPresetName.removeListener (&listener);
}

// Attached to the state member, so the listener keeps receiving changes after a preset load swaps
// the tree. It must be removed before it is destroyed.
void KXPresetManager::addValueTreeListener (juce::ValueTree::Listener& listener)
{
    parameterTree.state.addListener (&listener);
}

void KXPresetManager::removeValueTreeListener (juce::ValueTree::Listener& listener)
{
    parameterTree.state.removeListener (&listener);
}

void KXPresetManager::valueTreeRedirected (juce::ValueTree& tree)
{
    // Without this the name would still read from and write to the replaced tree.
    currentPresetName.referTo (tree.getPropertyAsValue (presetNameProperty, nullptr));
}
