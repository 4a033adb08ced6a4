// Favourites: the list kept in the data folder, and stepping through it.

#include "presets/KXPresetManager.h"

#include "common/TextChecks.h"
#include "presets/PresetPaths.h"

int KXPresetManager::FavouritePresetsSorter::compareElements (juce::String first, juce::String second)
{
    // A factory entry such as "$FACTORY/Bass 2.preset" is relative, so it is anchored to the
    // working directory just to give File a full path; an absolute user path passes through
    // getChildFile unchanged.
    const auto folder = juce::File::getCurrentWorkingDirectory();
    const auto firstFile = folder.getChildFile (first);
    const auto secondFile = folder.getChildFile (second);

    // Ignores case and compares digit runs as numbers, so "Bass 2" comes before "Bass 10".
    if (const auto byName = firstFile.getFileNameWithoutExtension().compareNatural (secondFile.getFileNameWithoutExtension(), false); byName != 0)
        return byName;

    return firstFile.getFullPathName().compare (secondFile.getFullPathName());
}

juce::File KXPresetManager::getFavouritesFile() const
{
    return dataFolder.getChildFile ("FavouritePresets.kx");
}

// A missing file leaves the list in memory as it was; one that does not parse to an array empties
// the list but is not rewritten.
void KXPresetManager::loadFavouritePresets()
{
    const auto file = getFavouritesFile();

    if (! file.existsAsFile())
        return;

    favouritePresets.clear();
    const auto text = halcyon::readValidText (file);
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

        // A factory entry is kept on the form of its path alone, a user entry only while its file
        // exists.
        if (isFactory (entry) || userPresetFolder.getChildFile (entry).existsAsFile())
            favouritePresets.strings.addSorted (sorter, entry);
        else
            anyDropped = true;
    }

    // Skipped non-string elements do not set the flag, so they alone cause no rewrite.
    if (anyDropped)
        saveFavouritePresets();
}

void KXPresetManager::saveFavouritePresets()
{
    const auto file = getFavouritesFile();

    // create() also makes missing parent folders, which the write below needs.
    if (! file.exists())
        file.create();

    file.replaceWithText (juce::JSON::toString (juce::var (favouritePresets), false, 15), false, false, "\r\n");
}

juce::StringArray KXPresetManager::getFavouritePresets()
{
    loadFavouritePresets();
    return favouritePresets;
}

juce::String KXPresetManager::getCurrentFavouriteEntry()
{
    const auto path = currentPresetPath.toString();
    // An empty or relative path gives an empty string here, which callers take as no current
    // preset.
    return isFactory (path) ? path : PresetPaths::fileFor (path).getFullPathName();
}

void KXPresetManager::addFavourite()
{
    const auto entry = getCurrentFavouriteEntry();

    if (entry.isEmpty())
        return;

    // The entry goes to the end and takes its sorted place at the next loadFavouritePresets().
    favouritePresets.add (entry);
    saveFavouritePresets();
}

void KXPresetManager::removeFavourite()
{
    const auto index = favouritePresets.indexOf (getCurrentFavouriteEntry());

    if (index >= 0)
        favouritePresets.remove (index);

    saveFavouritePresets();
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

    // Stepping needs a current favourite to start from; an empty list also ends here, before the
    // modulo by its size.
    if (index < 0)
        return;

    const auto size = favouritePresets.size();
    // Adding size keeps the sum from going negative: with three entries, stepping back from 0
    // gives (0 - 1 + 3) % 3 = 2, the last one.
    const auto target = favouritePresets[(index + direction + size) % size];

    if (isFactory (target))
        loadFactoryPreset (factoryPresets.getFactoryIndex (target));
    else
        loadPreset (userPresetFolder.getChildFile (target));
}
