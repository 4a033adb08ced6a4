#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <array>
#include <cmath>

/** Which frame of a film strip shows a value. Frames lie in a grid read row
    by row; every rule rounds up, so anything above a strip's minimum already
    moves off frame 0. */
namespace FrameMath
{
/** A slider position made safe to index with: 0 … 1, and 0 for anything that is no number. */
inline float safePosition (float position) { return position > 0.0f ? std::min (position, 1.0f) : 0.0f; }

/** The frame of a 100-frame knob strip for a slider position of 0 … 1. */
inline int knobFrame (float position) { return (int) std::ceil (99.0f * safePosition (position)); }

/** The value 0, 1 or 2 of a three-position selector from its slider position. */
inline int selectorValue (float position) { return (int) std::ceil (2.0f * safePosition (position)); }

/** The frame of the 210-frame needle strip for a linear level. */
inline int needleFrame (float level)
{
    const auto limited = level > 0.1f ? std::min (level, 1.52f) : 0.1f; // and 0.1 for no number
    return (int) std::ceil (209.0f * juce::jmap (limited, 0.1f, 1.52f, 0.0f, 1.0f));
}

/** Lamps light strictly above one half. */
inline bool lampLit (float level) { return level > 0.5f; }

/** Frame `index` of a grid with `columns` columns of `size` cells. */
inline juce::Rectangle<int> cell (int index, int columns, juce::Point<int> size)
{
    return { size.x * (index % columns), size.y * (index / columns), size.x, size.y };
}
} // namespace FrameMath
