#pragma once

#include <juce_graphics/juce_graphics.h>

/** A software ARGB image whose pixels live in memory mapped for it alone, cleared.

    The prepared pictures are made on worker threads, whose allocator keeps freed
    memory in arenas of its own: a picture replaced (after a resize, or a strip's first
    row by the whole strip) would stay resident there. Mapped pixels go back to the
    system the moment the last handle to the image goes. */
juce::Image makeMappedImage (int width, int height);
