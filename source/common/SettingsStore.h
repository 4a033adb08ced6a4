#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace halcyon
{
/** Options of the settings file shared by every instance: one file,
    "KX Halcyon 480 Levelkeeper.settings", directly in the data folder. */
juce::PropertiesFile::Options makeSettingsOptions (const juce::File& dataFolder);

/** Moves a settings file that JUCE could not read safely (not a small regular file,
    invalid UTF-8, or what isSafeXmlText refuses) aside as "<name>.unreadable", so that a
    fresh one starts; returns the options unchanged. */
const juce::PropertiesFile::Options& setAsideUnreadableSettings (const juce::PropertiesFile::Options& options);
} // namespace halcyon
