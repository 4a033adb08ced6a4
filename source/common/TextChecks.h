#pragma once

#include <juce_core/juce_core.h>

#include <optional>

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

/** Most attributes one element of ours may have; a preset's root has five. */
inline constexpr int mostXmlAttributes = 64;

/** The largest file of ours read from outside: a preset, the favourites or the settings
    file is a few kilobytes. */
inline constexpr size_t mostFileBytes = 1 << 20;

/** True when the bytes are valid UTF-8 text: no zero byte, no broken sequence. */
bool isValidUtf8 (const void* data, size_t size);

/** True when the brackets of a JSON text nest deeper than `limit` anywhere outside strings. */
bool jsonNestsDeeperThan (const juce::String& text, int limit);

/** True when an XML text has more than `limit` tags, which also bounds how deep it nests. */
bool xmlHasMoreTagsThan (const juce::String& text, int limit);

/** True when every '&' of an XML text starts a whole entity or character reference that
    XML defines (JUCE's parser reads past the end of its buffer on an unfinished one). */
bool hasOnlyWholeReferences (const juce::String& text);

/** True when JUCE's XML parser can be given the text: few enough tags, only whole references,
    and no declaration but the leading one (the parser can loop for ever on one inside an
    element). */
bool isSafeXmlText (const juce::String& text);

/** A file's text: nothing unless it is a regular file (a link to one will do) of at most
    `mostBytes`, readable and valid UTF-8. It is opened without blocking, so a FIFO or a
    device named like one of our files never holds the caller up. */
std::optional<juce::String> readTextFile (const juce::File& file, size_t mostBytes = mostFileBytes);

/** The same, as an empty string for anything readTextFile refuses. */
juce::String readValidText (const juce::File& file);

/** Whether a path names a regular file (links followed); false for a FIFO, a device, a
    folder or nothing. Never blocks. */
bool isRegularFile (const juce::File& file);

/** Parses XML only when it is valid UTF-8, shallow enough and names no attribute twice in
    one element; nullptr otherwise. */
std::unique_ptr<juce::XmlElement> parseCheckedXml (const void* data, size_t size);

/** The same for text already known to be valid. */
std::unique_ptr<juce::XmlElement> parseCheckedXml (const juce::String& text);

/** A host state in JUCE's binary form (as AudioProcessor::copyXmlToBinary writes it),
    checked as above and of at most `mostFileBytes` of text; nullptr when it is none. */
std::unique_ptr<juce::XmlElement> xmlFromHostState (const void* data, int sizeInBytes);
} // namespace halcyon
