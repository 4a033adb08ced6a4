/*
 * Describes where the shared settings file lives and moves a file that fails the text checks out
 * of the way before it is parsed.
 */
#include "processor/SettingsStore.h"

#include "processor/TextChecks.h"

namespace halcyon
{
juce::PropertiesFile::Options makeSettingsOptions (const juce::File& dataFolder)
{
    juce::PropertiesFile::Options options;
    options.applicationName = "KX Halcyon 480 Levelkeeper";
    options.filenameSuffix = "settings";
    // An absolute path here replaces JUCE's per-user base folder, so the file lands directly in
    // dataFolder.
    options.folderName = dataFolder.getFullPathName();
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.doNotSave = false;
    return options;
}

const juce::PropertiesFile::Options& setAsideUnreadableSettings (const juce::PropertiesFile::Options& options)
{
    const auto file = options.getDefaultFile();
    if (! file.existsAsFile())
        return options;

    // An empty result is ambiguous: it means an empty file or a failed read, and the file size
    // below tells them apart.
    const auto text = readValidText (file);
    if (! isSafeXmlText (text) || (text.isEmpty() && file.getSize() > 0))
        file.moveFileTo (file.withFileExtension (file.getFileExtension() + ".unreadable"));
    return options;
}
} // namespace halcyon
