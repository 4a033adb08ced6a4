#include "common/SettingsStore.h"

#include "common/TextChecks.h"

#include <cstdio>

namespace halcyon
{
juce::PropertiesFile::Options makeSettingsOptions (const juce::File& dataFolder)
{
    juce::PropertiesFile::Options options;
    options.applicationName = "KX Halcyon 480 Levelkeeper";
    options.filenameSuffix = "settings";
    options.folderName = dataFolder.getFullPathName();
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.doNotSave = false;
    return options;
}

const juce::PropertiesFile::Options& setAsideUnreadableSettings (const juce::PropertiesFile::Options& options)
{
    // Anything under the name that is not a safe, small regular file (a link to /dev/zero,
    // a FIFO, a folder, a huge file) would hang or exhaust JUCE's own reader.
    const auto file = options.getDefaultFile();
    if (! file.exists() && ! file.isSymbolicLink())
        return options;

    const auto text = readTextFile (file);
    if (! text.has_value() || ! isSafeXmlText (*text))
        std::rename (file.getFullPathName().toRawUTF8(), file.withFileExtension (file.getFileExtension() + ".unreadable").getFullPathName().toRawUTF8());
    return options;
}
} // namespace halcyon
