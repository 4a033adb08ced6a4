#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Reading and writing preset files: JUCE's default XML text format with a "Parameters" root. */
namespace KXPresetFile
{
/** The tag of a preset file's root element: the parameter tree's type. */
inline constexpr const char* rootTag = "Parameters";

/** Parses a preset file; nullptr unless it is well-formed XML with the preset root. */
std::unique_ptr<juce::XmlElement> readXml (const juce::File& file);

/** The preset file as a parameter tree; an invalid tree unless readXml succeeds. */
juce::ValueTree read (const juce::File& file);

/** Writes the element in the preset file format. The text goes to a temporary file next to
    the target first, which then replaces the target, so a failed write leaves an existing
    file untouched. A symbolic link is followed: the file it points to is replaced.
*/
bool write (const juce::XmlElement& xml, const juce::File& file);
} // namespace KXPresetFile
