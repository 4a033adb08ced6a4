#pragma once

#include <juce_graphics/juce_graphics.h>

/** The editor's embedded pictures, decoded once per process and shared.

    Every picture goes through juce::ImageCache, which keys it by its embedded
    data, so all open editors of all instances draw from one decoded copy.
    Decoding both skins takes far longer than an editor may take to open, so
    `decodeAll` decodes whatever the cache lacks on all cores at once; the
    editor calls it before it builds its children, and every later `get` is a
    cache hit.
*/
namespace EditorArtwork
{
/** The picture for an embedded resource, as a software image (cutting frames
    out of the large strips then costs no conversion). */
juce::Image get (const char* data, int size);

/** Decodes every embedded picture that is not in the cache yet, in parallel,
    and returns when all of them are in. Message thread only. */
void decodeAll();

/** How long decoded pictures stay in the cache once no editor uses them, so
    that closing and reopening an editor costs no decoding. */
inline constexpr int keepUnusedMilliseconds = 60 * 1000;
} // namespace EditorArtwork

/** The shared picture of an embedded resource, by its BinaryData name (needs BinaryData.h). */
#define HALCYON_PICTURE(id) EditorArtwork::get (BinaryData::id, BinaryData::id##Size)
