#pragma once

#include <juce_core/juce_core.h>

/** How the preset manager's files name presets and files in paths and messages. */
namespace PresetPaths
{
/** The start of every factory preset's path ("$FACTORY/" + name + ".preset"). */
inline const juce::String factoryStart { "$FACTORY" };

/** A file for a path string; no file for an empty or relative path, which names no user preset. */
inline juce::File fileFor (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

/** A path as the failure messages show it. */
inline juce::String quoted (const juce::String& path)
{
    return "\"" + path + "\"";
}
} // namespace PresetPaths
