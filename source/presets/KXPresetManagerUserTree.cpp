// The user preset tree: listing the folder below the data folder, the menu of its presets,
// and the preset names that follow their file names.

#include "presets/KXPresetManager.h"

#include "presets/KXPresetFile.h"
#include "presets/PresetFolderWalk.h"

int KXPresetManager::refreshPresets (const juce::File& folder, juce::PopupMenu& menu, int nextIndex)
{
    PresetFolderWalk walk (folder, maxFolderDepth, maxFolderEntries);
    return refreshFolder (folder, menu, nextIndex, walk, 0);
}

int KXPresetManager::refreshFolder (const juce::File& folder, juce::PopupMenu& menu, int nextIndex, PresetFolderWalk& walk, int depth)
{
    auto counter = nextIndex;

    if (nextIndex == 0)
    {
        presetMenu.clear();
        userPresetFiles.clear();
        menu.clear();
        counter = 1;
    }

    for (const auto& entry : walk.list (folder))
    {
        const auto& child = entry.file;
        if (entry.isFolder)
        {
            if (! walk.enters (child, depth + 1))
                continue;

            juce::PopupMenu subMenu;
            counter = refreshFolder (child, subMenu, counter, walk, depth + 1);
            menu.addSubMenu (child.getFileName(), subMenu, true);
        }
        else if (entry.isRegularFile && child.getFileExtension() == extension)
        {
            syncPresetName (child);
            userPresetFiles.add (child);
            menu.addItem (counter + factoryPresets.getNumFactoryPresets(), child.getFileNameWithoutExtension(), true, false);
            ++counter;
        }
    }

    return counter;
}

juce::PopupMenu KXPresetManager::getPresetPopup()
{
    refreshPresets (userPresetFolder, presetMenu, 0);
    return presetMenu;
}

juce::Array<juce::File> KXPresetManager::getAvailablePresets()
{
    return userPresetFiles;
}

juce::Array<juce::File> KXPresetManager::getAllPresetFiles() const
{
    // Listed as the menu lists them, so that links and odd entries are treated alike.
    KXPresetManager lister (*this);
    juce::PopupMenu menu;
    lister.refreshPresets (userPresetFolder, menu, 0);
    return lister.userPresetFiles;
}

void KXPresetManager::syncPresetName (juce::File file)
{
    // The usual case, a file that already carries its name, costs one short read.
    if (KXPresetFile::namesPreset (file, file.getFileNameWithoutExtension()))
        return;

    auto xml = KXPresetFile::readXml (file);

    if (xml == nullptr)
        return;

    const auto name = file.getFileNameWithoutExtension();

    if (xml->getStringAttribute (presetNameProperty) == name)
        return;

    xml->setAttribute (presetNameProperty, name);
    KXPresetFile::write (*xml, file);
}
