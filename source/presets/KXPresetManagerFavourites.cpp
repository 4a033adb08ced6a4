// Favourites: the list kept in the data folder, and stepping through it.

#include "presets/KXPresetManager.h"

#include "common/AtomicFile.h"
#include "common/TextChecks.h"
#include "presets/PresetPaths.h"

// Keeps the favourites in memory as a sorted string list, mirrored by a JSON array on disk. An
// added entry is either a factory path or the full path of a user preset. Adding and removing go
// through changeFavourites, which reloads the file, edits the list and writes it back. The
// favourite check and stepping use the list in memory without reading the file, so they see it as
// the last load or change left it.
int KXPresetManager::FavouritePresetsSorter::compareElements (juce::String first, juce::String second)
{
    const auto folder = juce::File::getCurrentWorkingDirectory();
    const auto firstFile = folder.getChildFile (first);
    const auto secondFile = folder.getChildFile (second);

    if (const auto byName = firstFile.getFileNameWithoutExtension().compareNatural (secondFile.getFileNameWithoutExtension(), false); byName != 0)
        return byName;

    return firstFile.getFullPathName().compare (secondFile.getFullPathName());
}

juce::File KXPresetManager::getFavouritesFile() const
{
    return dataFolder.getChildFile ("FavouritePresets.kx");
}

void KXPresetManager::loadFavouritePresets()
{
    // Cleared before the early returns, so a missing file or one that holds no JSON array gives an
    // empty list.
    favouritePresets.clear();

    const auto file = getFavouritesFile();

    if (! file.existsAsFile())
        return;

    const auto text = halcyon::readValidText (file);
    // The nesting is checked before parsing because the JSON parser recurses. Text that is too
    // deep becomes a void var, which the array check below turns away.
    const auto parsed = halcyon::jsonNestsDeeperThan (text, halcyon::deepestNesting) ? juce::var() : juce::JSON::parse (text);

    if (! parsed.isArray())
        return;

    FavouritePresetsSorter sorter;
    auto anyDropped = false;

    for (const auto& element : *parsed.getArray())
    {
        if (! element.isString())
            continue;

        const auto entry = element.toString();

        // A factory entry is kept by its path alone. Others must exist on disk: getChildFile takes
        // an absolute path as it is and resolves a relative one against the user preset folder.
        if (isFactory (entry) || userPresetFolder.getChildFile (entry).existsAsFile())
            favouritePresets.strings.addSorted (sorter, entry);
        else
            anyDropped = true;
    }

    // Tidying only: a file that cannot be written keeps its stale entries until the next change.
    if (anyDropped)
        saveFavouritePresets();
}

juce::Result KXPresetManager::saveFavouritePresets()
{
    return halcyon::AtomicFileWriter::write (getFavouritesFile(), juce::JSON::toString (juce::var (favouritePresets), false, 15));
}

void KXPresetManager::changeFavourites (const std::function<void (juce::StringArray&)>& change)
{
    // Another instance may have changed the file since this one last read it.
    loadFavouritePresets();
    // Copied after the reload, so a failed save falls back to the file's entries, not to an older
    // list.
    const auto before = favouritePresets;
    change (favouritePresets);

    if (favouritePresets == before)
        return;

    // The list stays as the file has it, so the heart shows what was kept.
    if (const auto written = saveFavouritePresets(); written.failed())
    {
        favouritePresets = before;
        report ("Unable to save favourites", "Unable to save the favourite presets: " + written.getErrorMessage() + " - please make sure the specified location is valid.");
    }
}

juce::StringArray KXPresetManager::getFavouritePresets()
{
    loadFavouritePresets();
    return favouritePresets;
}

juce::String KXPresetManager::getCurrentFavouriteEntry()
{
    const auto path = currentPresetPath.toString();
    // An empty or relative path gives an empty entry, which callers take as no preset to look up.
    return isFactory (path) ? path : PresetPaths::fileFor (path).getFullPathName();
}

void KXPresetManager::addFavourite()
{
    const auto entry = getCurrentFavouriteEntry();

    if (entry.isEmpty())
        return;

    changeFavourites ([&entry] (juce::StringArray& favourites)
                      { favourites.addIfNotAlreadyThere (entry); });
}

void KXPresetManager::removeFavourite()
{
    const auto entry = getCurrentFavouriteEntry();
    changeFavourites ([&entry] (juce::StringArray& favourites)
                      { favourites.removeString (entry); });
}

bool KXPresetManager::isFavouritePreset()
{
    const auto entry = getCurrentFavouriteEntry();
    return entry.isNotEmpty() && favouritePresets.contains (entry);
}

void KXPresetManager::loadNextFavourite()
{
    stepFavourite (1);
}

void KXPresetManager::loadPrevFavourite()
{
    stepFavourite (-1);
}

void KXPresetManager::stepFavourite (int direction)
{
    const auto entry = getCurrentFavouriteEntry();
    const auto index = entry.isEmpty() ? -1 : favouritePresets.indexOf (entry);

    if (index < 0)
        return;

    const auto size = favouritePresets.size();
    // Adding size keeps the sum from going negative: with 3 entries, stepping back from index 0
    // gives (0 - 1 + 3) % 3 = 2, the last one. An index was found, so size is at least 1.
    const auto target = favouritePresets[(index + direction + size) % size];

    if (isFactory (target))
        loadFactoryPreset (factoryPresets.getFactoryIndex (target));
    else
        loadPreset (userPresetFolder.getChildFile (target));
}
