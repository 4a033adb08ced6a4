#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>

/** Reading and writing preset files: JUCE's default XML text format with a "Parameters" root. */
namespace KXPresetFile
{
/** The tag of a preset file's root element: the parameter tree's type. */
inline constexpr const char* rootTag = "Parameters";

/** Parses a preset file; nullptr unless it is well-formed XML with the preset root. */
std::unique_ptr<juce::XmlElement> readXml (const juce::File& file);

/** Whether the start of a preset file already names the preset `name` in its root element,
    read in one go without parsing the document. False whenever it cannot tell. */
bool namesPreset (const juce::File& file, const juce::String& name);

/** The preset file as a parameter tree; an invalid tree unless readXml succeeds. A value
    that is not a finite number ("nan", "inf") is dropped, so its parameter takes its default. */
juce::ValueTree read (const juce::File& file);

/** Drops every parameter value of the tree that is not a finite number; the parameter then
    takes its default when the tree is installed, as for a value the tree lacks. */
void dropNonFiniteValues (juce::ValueTree& state);

/** Gives every parameter child of a copy of the live state a finite value: a missing or
    non-finite one becomes the parameter's current value, or its default if that is not finite. */
void completeValues (juce::ValueTree& state, juce::AudioProcessorValueTreeState& parameters);

/** Writes the element in the preset file format. The text goes to a temporary file next to
    the target first, which then replaces the target, so a failed write leaves an existing
    file untouched. A symbolic link is followed: the file it points to is replaced.
*/
bool write (const juce::XmlElement& xml, const juce::File& file);
} // namespace KXPresetFile
