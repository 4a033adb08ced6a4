#include "processor/SettingsStore.h"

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
} // namespace halcyon
