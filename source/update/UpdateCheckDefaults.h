#pragma once

#include <juce_core/juce_core.h>

/** The system-wide default of the automatic update check, for the user who never chose.

    A package whose updates come from the system's package manager turns the check off for
    everyone by installing "kx-halcyon-480-levelkeeper/update-check.conf" (the package's name: a
    configuration file's path has no spaces) in one of
    the XDG configuration folders ($XDG_CONFIG_DIRS, else /etc/xdg) with the line
    "automatic=false". The first such file found counts; no file, or a file without that
    line, leaves the check on. Only a small regular file is read. */
namespace UpdateCheckDefaults
{
inline constexpr const char* folderName = "kx-halcyon-480-levelkeeper";
inline constexpr const char* fileName = "update-check.conf";

/** Whether the automatic check is on when the user's settings do not say. */
bool automaticByDefault();

/** The file that decides, or a nonexistent file when none does. */
juce::File systemFile();

/** What a file's text says: "automatic=false" (or "off", "no", "0") turns it off. */
bool automaticIn (const juce::String& text);
} // namespace UpdateCheckDefaults
