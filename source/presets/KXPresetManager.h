#pragma once

#include "presets/KXFactoryPresets.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Loads, saves and steps through presets: the embedded factory presets, the user's
    preset files below the data folder and the list of favourites.

    The current preset is named by one path string, shared with the processor: empty,
    the full path of a user file, or a factory path ("$FACTORY/" + name + ".preset").
    The display name is the "presetName" property of the live parameter tree.

    Nothing it does is modal: a failure goes to the failure reporter, and a data folder that
    cannot be created is only recorded (and written once to standard error), for the editor
    to show when it opens; the factory presets work all the same.

    Message thread only. A copy shares the parameter tree and the two values as they
    are bound at the moment of copying, and does not listen to the tree.
*/
class PresetFolderWalk;

class KXPresetManager : public juce::ValueTree::Listener
{
public:
    /** Tells the user that an operation failed: a title and a message. */
    using FailureReporter = std::function<void (const juce::String& title, const juce::String& message)>;

    static const juce::String extension;
    static const juce::String presetNameProperty;

    KXPresetManager (juce::AudioProcessorValueTreeState& tree,
                     juce::Value& presetPath,
                     juce::File dataFolder,
                     FailureReporter failureReporter = showNativeMessageBox);
    KXPresetManager (const KXPresetManager&) = default;
    ~KXPresetManager() override;

    /** The default reporter: an asynchronous native message box with one "OK" button when
        called on the message thread while a window of the plug-in is on screen; otherwise
        (no display, a tool, a worker thread) one line on standard error. */
    static void showNativeMessageBox (const juce::String& title, const juce::String& message);

    /** Writes one line, "KX Halcyon 480 Levelkeeper: TITLE: MESSAGE", to standard error. */
    static void writeToStandardError (const juce::String& title, const juce::String& message);

    /** The title of the message about a user preset folder that could not be created. */
    static const juce::String folderProblemTitle;

    /** Why the user preset folder could not be created at start-up; empty when it could. */
    const juce::String& getFolderProblem() const noexcept { return folderProblem; }

    void setFailureReporter (FailureReporter newReporter);

    //==============================================================================
    /** Rebuilds the user preset list and the menu from the folder tree; a call with
        nextIndex 0 starts afresh. Returns the next free index.
    */
    int refreshPresets (const juce::File& folder, juce::PopupMenu& menu, int nextIndex);

    /** Refreshes the user presets and returns their menu (item IDs after the factory IDs). */
    juce::PopupMenu getPresetPopup();
    juce::Array<juce::File> getAvailablePresets();
    /** Every user preset file (what the menu lists), found afresh. */
    juce::Array<juce::File> getAllPresetFiles() const;

    /** How deep the user tree is listed, and how many of its entries at most. */
    static constexpr int maxFolderDepth = 16;
    static constexpr int maxFolderEntries = 20000;

    void loadPreset (const juce::File& file);
    void loadFactoryPreset (int index);

    /** The embedded presets, in the preset menu's order. */
    KXFactoryPresets& getFactoryPresets() noexcept { return factoryPresets; }

    /** Saves to a new file; does nothing at all when the file already exists. */
    void savePresetAs (const juce::File& file);

    /** Replaces an existing preset file with the current settings (the user agreed to it),
        keeping the file's permissions, and makes it the current preset. */
    void replacePreset (const juce::File& file);

    /** Whether "Save" may write over the current preset: it names a regular file inside the
        user preset tree that reads back as a preset. Anything else (a factory or empty path,
        a file elsewhere that a host state named, a device, a text file) is saved with
        "Save As" only. */
    bool canSavePreset();

    /** Saves over the current preset file; does nothing unless canSavePreset(). */
    void savePreset();

    /** Tells the user that a preset could not be saved to the file. */
    void reportSaveFailure (const juce::File& file);

    bool deletePreset (const juce::File& file);

    /** Whether the live parameter values still equal those of the stored current preset. */
    bool isPresetSaved();

    void loadNextPreset();
    void loadPreviousPreset();

    juce::File getCurrentPreset() const;
    /** The loaded preset's path: a file's full path, a factory path, or empty. */
    juce::String getCurrentPresetPath() const { return currentPresetPath.toString(); }
    juce::String getCurrentPresetName();

    bool isFactory();
    bool isFactory (const juce::String& path);

    /** Makes the file's presetName follow its file name, rewriting it when they differ. */
    void syncPresetName (juce::File file);

    void addValueListener (juce::Value::Listener& listener);
    void removeValueListener (juce::Value::Listener& listener);
    void addValueTreeListener (juce::ValueTree::Listener& listener);
    void removeValueTreeListener (juce::ValueTree::Listener& listener);

    void valueTreeRedirected (juce::ValueTree& tree) override;

    //==============================================================================
    /** Orders favourites by display name (natural order), then by full path. */
    class FavouritePresetsSorter
    {
    public:
        int compareElements (juce::String first, juce::String second);
    };

    /** Reads the favourites file afresh (every change starts from it, so that instances
        sharing the file keep each other's favourites). A missing or unreadable file is an
        empty list. */
    void loadFavouritePresets();
    /** Writes the list through the checked atomic write; on a failure the old file stays. */
    juce::Result saveFavouritePresets();
    juce::StringArray getFavouritePresets();
    void addFavourite();
    void removeFavourite();
    bool isFavouritePreset();
    void loadNextFavourite();
    void loadPrevFavourite();

private:
    int refreshFolder (const juce::File& folder, juce::PopupMenu& menu, int nextIndex, PresetFolderWalk& walk, int depth);
    /** Writes the current settings; false (and the failure reported) when it cannot. */
    bool writePreset (const juce::File& file);
    juce::ValueTree readStoredPreset (const juce::String& path);
    juce::String getCurrentFavouriteEntry();
    void stepPreset (int direction);
    void stepFavourite (int direction);
    void report (const juce::String& title, const juce::String& message);
    juce::File getFavouritesFile() const;
    /** Changes the favourites as the file has them now, and reports a failed write. */
    void changeFavourites (const std::function<void (juce::StringArray&)>& change);
    /** Removes the temporary files that writers killed mid-way left in the data folder and
        the user preset tree, the first time a process makes a manager for the folder. */
    void removeStaleTemporaryFiles() const;

    KXFactoryPresets factoryPresets;
    juce::Array<juce::File> userPresetFiles;
    juce::PopupMenu presetMenu;
    juce::AudioProcessorValueTreeState& parameterTree;
    juce::Value currentPresetPath;
    juce::Value currentPresetName;
    juce::File userPresetFolder;
    juce::File dataFolder;
    juce::StringArray favouritePresets;
    FailureReporter failureReporter;
    juce::String folderProblem;
};
