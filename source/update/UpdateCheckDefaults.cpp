/*
 * Finds the system-wide default for the automatic check: `systemFile` picks the first existing
 * file along the configuration folders and `automaticIn` reads its text. Whatever is missing or
 * unsuitable leaves the check on.
 */
#include "update/UpdateCheckDefaults.h"

#include "common/TextChecks.h"

#include <cstdlib>

namespace UpdateCheckDefaults
{
juce::File systemFile()
{
    // A variable set to nothing counts as unset.
    const auto* variable = std::getenv ("XDG_CONFIG_DIRS");
    const auto folders = juce::StringArray::fromTokens (variable != nullptr && *variable != 0 ? variable : "/etc/xdg", ":", "");
    for (const auto& folder : folders)
    {
        if (! juce::File::isAbsolutePath (folder))
            continue;
        const auto file = juce::File (folder).getChildFile (folderName).getChildFile (fileName);
        if (file.existsAsFile())
            return file;
    }
    return {};
}

bool automaticIn (const juce::String& text)
{
    for (const auto& line : juce::StringArray::fromLines (text))
    {
        const auto key = line.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto value = line.fromFirstOccurrenceOf ("=", false, false).trim().toLowerCase();
        // The first matching line decides. "automatic = OFF" gives "off" and so false; the key
        // itself is case-sensitive.
        if (key == "automatic" && line.contains ("="))
            return ! juce::StringArray { "false", "off", "no", "0" }.contains (value);
    }
    return true;
}

bool automaticByDefault()
{
    const auto file = systemFile();
    // Type and size are tested before anything is loaded.
    if (file == juce::File() || ! halcyon::isRegularFile (file) || file.getSize() > 4096)
        return true;
    return automaticIn (file.loadFileAsString());
}
} // namespace UpdateCheckDefaults
