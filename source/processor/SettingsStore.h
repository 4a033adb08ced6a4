#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace halcyon
{
/** Options of the settings file shared by every instance: one file,
    "KX Halcyon 480 Levelkeeper.settings", directly in the data folder. */
juce::PropertiesFile::Options makeSettingsOptions (const juce::File& dataFolder);
} // namespace halcyon
