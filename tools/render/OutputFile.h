#pragma once

#include <juce_core/juce_core.h>

namespace halcyon
{
/** The extension of the tools' temporary files: never taken for a result, nor rendered by a
    later batch of the same folder. */
inline constexpr const char* partialExtension = ".partial";

/** True when a path names something that exists and is not a regular file (links followed):
    a device, a FIFO, a socket or a pipe such as /dev/stdout. Such an output is written in
    place, never replaced. */
bool isSpecialFile (const juce::File& file);

/** Writes a tool's output whole. A regular file (or a name not taken yet) gets the bytes
    through a hidden temporary file that is checked and renamed into place, so a failure
    leaves the old file as it was; a device, FIFO or pipe gets them in place, in one stream,
    with no temporary file and no rename. Fails with a one-line message. */
juce::Result writeOutputFile (const juce::File& file, const void* data, size_t size);

/** The message of a write that failed: "cannot write 'NAME': WHY". */
juce::Result cannotWriteFile (const juce::File& file, const juce::String& why);
} // namespace halcyon
