#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

/** Memory for a decoded picture, mapped for it alone: freeing it hands the pages back to
    the system at once, so decoding a large strip leaves no resident memory behind. */
class PixelBuffer
{
public:
    PixelBuffer() = default;
    explicit PixelBuffer (size_t bytes);
    ~PixelBuffer();

    PixelBuffer (PixelBuffer&& other) noexcept;
    PixelBuffer& operator= (PixelBuffer&& other) noexcept;
    PixelBuffer (const PixelBuffer&) = delete;
    PixelBuffer& operator= (const PixelBuffer&) = delete;

    std::uint8_t* data() const noexcept { return bytes; }
    size_t size() const noexcept { return length; }

private:
    std::uint8_t* bytes = nullptr;
    size_t length = 0;
};

/** A decoded picture: straight (not premultiplied) 8-bit RGB or RGBA rows. */
struct DecodedPicture
{
    int width = 0, height = 0, channels = 0;
    PixelBuffer pixels;

    bool isValid() const noexcept { return pixels.data() != nullptr; }
    size_t stride() const noexcept { return (size_t) width * (size_t) channels; }
    const std::uint8_t* row (int y) const noexcept { return pixels.data() + (size_t) y * stride(); }
};

/** One embedded PNG file (8-bit RGB or RGBA, not interlaced), parsed once and then
    decoded segment by segment: distinct segments may be decoded on distinct threads at
    once (see SegmentedPng.h). The embedded data is part of the plug-in, so checksums are
    not verified; anything the decoder cannot read gives an invalid picture. */
class EmbeddedPng
{
public:
    /** Parses the file; the data must outlive this object (embedded data does). */
    EmbeddedPng (const void* data, size_t size);

    EmbeddedPng (EmbeddedPng&&) = default;
    EmbeddedPng& operator= (EmbeddedPng&&) = default;
    EmbeddedPng (const EmbeddedPng&) = delete;
    EmbeddedPng& operator= (const EmbeddedPng&) = delete;

    bool isValid() const noexcept { return ! segments.empty(); }
    int getWidth() const noexcept { return width; }
    int getHeight() const noexcept { return height; }
    int getNumSegments() const noexcept { return (int) segments.size(); }

    /** The rows segment `index` holds: [first, first + count). */
    std::pair<int, int> getSegmentRows (int index) const { return { segments[(size_t) index].firstRow, rowsOf (index) }; }

    /** An undecoded picture of the right size, for decodeSegment to fill. */
    DecodedPicture allocate() const;

    /** Decodes one segment's rows into `picture`; false when the data is corrupt. */
    bool decodeSegment (int index, DecodedPicture& picture) const;

    /** Every segment on this thread, one after the other; invalid if any fails. */
    DecodedPicture decode() const;

private:
    struct Segment
    {
        int firstRow;
        size_t offset;
    };

    int rowsOf (int index) const;
    /** Reads the chunks after the signature: the header, the segment list and the image data
        pieces; false for a file this decoder does not read. */
    bool readChunks (const std::uint8_t* bytes, size_t size, std::vector<Segment>& listed, std::vector<std::pair<const std::uint8_t*, size_t>>& imageData);
    /** The compressed stream: the one image data chunk in place, or the pieces joined. */
    void joinImageData (const std::vector<std::pair<const std::uint8_t*, size_t>>& imageData);
    /** Takes the listed segments (or one for the whole picture) when they are in order. */
    void acceptSegments (std::vector<Segment> listed);

    // The zlib stream: where the one IDAT chunk lies, or every IDAT chunk's data joined.
    const std::uint8_t* stream = nullptr;
    size_t streamSize = 0;
    std::vector<std::uint8_t> joined;
    std::vector<Segment> segments;
    int width = 0, height = 0, channels = 0;
};
