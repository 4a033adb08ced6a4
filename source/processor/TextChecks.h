#pragma once

#include <juce_core/juce_core.h>

/** Checks made on text from outside (host states, preset, favourites and settings files, the
    update document) before JUCE's parsers see it. JUCE 7's XML parser reads past the end of
    its buffer on invalid UTF-8, and it and the JSON parser recurse once per nesting level, so
    a corrupt or hostile file could crash the host. */
namespace halcyon
{
/** Deepest nesting any of our JSON documents may have; ours have one level. */
inline constexpr int deepestNesting = 32;

/** Most tags any of our XML documents may have; a preset or a host state has about a dozen. */
inline constexpr int mostXmlTags = 256;

/** True when the bytes are valid UTF-8 text: no zero byte, no broken sequence. */
bool isValidUtf8 (const void* data, size_t size);

/** True when the brackets of a JSON text nest deeper than `limit` anywhere outside strings. */
bool jsonNestsDeeperThan (const juce::String& text, int limit);

/** True when an XML text has more than `limit` tags, which also bounds how deep it nests. */
bool xmlHasMoreTagsThan (const juce::String& text, int limit);

/** True when JUCE's XML parser can be given the text: few enough tags, and with no declaration
    but the leading one (the parser can loop for ever on one inside an element). */
bool isSafeXmlText (const juce::String& text);

/** A file's text, or an empty string when it cannot be read or is not valid UTF-8. */
juce::String readValidText (const juce::File& file);

/** Parses XML only when it is valid UTF-8, shallow enough and names no attribute twice in
    one element; nullptr otherwise. */
std::unique_ptr<juce::XmlElement> parseCheckedXml (const void* data, size_t size);

/** The same for text already known to be valid. */
std::unique_ptr<juce::XmlElement> parseCheckedXml (const juce::String& text);

/** A host state in JUCE's binary form (as AudioProcessor::copyXmlToBinary writes it),
    checked as above; nullptr when it is none. */
std::unique_ptr<juce::XmlElement> xmlFromHostState (const void* data, int sizeInBytes);
} // namespace halcyon
