#pragma once

#include <cstdint>

/** The layout of the editor's embedded PNG files, which the artwork generator writes.

    Each is an ordinary PNG (8-bit RGB or RGBA, not interlaced) that any decoder reads.
    Its image data is also cut into segments that can be inflated and unfiltered
    independently, so that one large film strip decodes on every core at once:

    - the compressed stream is flushed fully (Z_FULL_FLUSH) at each segment's end, so
      the next segment starts byte-aligned and refers to nothing before it;
    - the first row of each segment is filtered with None or Sub only, never with a
      filter that reads the row above;
    - a private ancillary chunk, placed before the image data, lists the segments:
      a big-endian 32-bit count, then per segment its first row and the offset of its
      first byte in the zlib stream (the image data of all IDAT chunks joined). The
      first segment starts at offset 2, right after the zlib header.

    A file without the chunk is read as one segment. */
namespace SegmentedPng
{
inline constexpr char chunkType[] = "kxSg";

/** Filter types of the PNG standard. */
enum Filter : std::uint8_t
{
    none = 0,
    sub = 1,
    up = 2,
    average = 3,
    paeth = 4
};

/** The Paeth predictor of the PNG standard: left, above, above-left. */
inline int paethPredictor (int a, int b, int c)
{
    const auto p = a + b - c;
    const auto pa = p > a ? p - a : a - p, pb = p > b ? p - b : b - p, pc = p > c ? p - c : c - p;
    return pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
}

/** About this many bytes of unfiltered rows per segment: many segments per large
    picture for parallel decoding, few enough that the flushes cost little space. */
inline constexpr int bytesPerSegment = 256 * 1024;
} // namespace SegmentedPng
