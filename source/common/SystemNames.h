#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace halcyon
{
/** File names as the file system holds them: any bytes but "/" and NUL. JUCE keeps names as
    UTF-8 text, so a byte that is not part of valid UTF-8 is carried in a juce::String as the
    code point U+DC00 + byte, which no valid UTF-8 text holds. Such a name can then be listed,
    joined, cut at its extension and written back byte for byte. */
juce::String nameFromBytes (const std::string& bytes);

/** The bytes a name stands for: each carried byte as itself, the rest as UTF-8. */
std::string bytesOf (const juce::String& name);

/** The full path of a file as the system calls take it. */
std::string systemPath (const juce::File& file);

/** A name for messages and reports: each carried byte as "\xNN". */
juce::String shownName (const juce::String& name);
} // namespace halcyon
