/*
 * Reads an 8-bit RGB or RGBA PNG held in memory and inflates it in segments that can be decoded
 * independently. The constructor walks the chunks, joins the image data and accepts the segment
 * list last; until then segments stays empty and decodeSegment refuses every index. A caller
 * allocates one picture and decodes each segment into it, or lets decode do both in turn. Decoding
 * changes nothing in the object, and each segment writes just its own rows.
 */
#include "artwork/EmbeddedPng.h"

#include "artwork/SegmentedPng.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <utility>

// Anonymous pages arrive zero-filled, so the buffer needs no clearing. A size of zero is left out
// because mmap rejects it.
PixelBuffer::PixelBuffer (size_t size)
{
    if (size == 0)
        return;
    auto* mapped = ::mmap (nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped != MAP_FAILED)
    {
        bytes = static_cast<std::uint8_t*> (mapped);
        length = size;
    }
}

PixelBuffer::~PixelBuffer()
{
    if (bytes != nullptr)
        ::munmap (bytes, length);
}

// Emptying the source leaves a single owner, so the pages are unmapped once.
PixelBuffer::PixelBuffer (PixelBuffer&& other) noexcept
    : bytes (other.bytes)
    , length (other.length)
{
    other.bytes = nullptr;
    other.length = 0;
}

PixelBuffer& PixelBuffer::operator= (PixelBuffer&& other) noexcept
{
    // Moving a buffer onto itself must do nothing, or it would unmap the pages it still needs.
    if (this != &other)
    {
        this->~PixelBuffer();
        bytes = std::exchange (other.bytes, nullptr);
        length = std::exchange (other.length, 0);
    }
    return *this;
}

namespace
{
std::uint32_t bigEndian32 (const std::uint8_t* p)
{
    // Widened before shifting, since a top byte of 128 or more would not fit a signed int after <<
    // 24.
    return (std::uint32_t) p[0] << 24 | (std::uint32_t) p[1] << 16 | (std::uint32_t) p[2] << 8 | p[3];
}

/** Undoes one row's filter in place; `previous` is the row above, already unfiltered
    (nullptr for a row that may not read it). */
bool unfilterRow (std::uint8_t filter, std::uint8_t* row, const std::uint8_t* previous, size_t length, int pixelBytes)
{
    // Filters work on bytes but refer to the same channel of the pixel to the left, pixelBytes
    // back. The loops run left to right because that byte must already be unfiltered.
    const auto bpp = (size_t) pixelBytes;
    switch (filter)
    {
        case SegmentedPng::none:
            return true;
        case SegmentedPng::sub:
            for (size_t i = bpp; i < length; ++i)
                row[i] = (std::uint8_t) (row[i] + row[i - bpp]);
            return true;
        case SegmentedPng::up:
            if (previous == nullptr)
                return false;
            for (size_t i = 0; i < length; ++i)
                row[i] = (std::uint8_t) (row[i] + previous[i]);
            return true;
        case SegmentedPng::average:
            if (previous == nullptr)
                return false;
            for (size_t i = 0; i < bpp; ++i)
                row[i] = (std::uint8_t) (row[i] + (previous[i] >> 1));
            // The sum is an int and keeps its ninth bit: 200 and 100 average to 150.
            for (size_t i = bpp; i < length; ++i)
                row[i] = (std::uint8_t) (row[i] + ((row[i - bpp] + previous[i]) >> 1));
            return true;
        case SegmentedPng::paeth:
            if (previous == nullptr)
                return false;
            // The first pixel has nothing to its left, and with left and upper-left taken as 0 the
            // Paeth predictor always picks the byte above.
            for (size_t i = 0; i < bpp; ++i)
                row[i] = (std::uint8_t) (row[i] + previous[i]);
            for (size_t i = bpp; i < length; ++i)
                row[i] = (std::uint8_t) (row[i] + SegmentedPng::paethPredictor (row[i - bpp], previous[i], previous[i - bpp]));
            return true;
        default:
            return false;
    }
}
} // namespace

EmbeddedPng::EmbeddedPng (const void* data, size_t size)
{
    static constexpr std::uint8_t signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    const auto* bytes = static_cast<const std::uint8_t*> (data);
    if (data == nullptr || size < sizeof (signature) || std::memcmp (bytes, signature, sizeof (signature)) != 0)
        return;

    std::vector<Segment> listed;
    std::vector<std::pair<const std::uint8_t*, size_t>> imageData;
    if (! readChunks (bytes, size, listed, imageData))
        return;
    joinImageData (imageData);

    // The zlib header: deflate, no preset dictionary.
    if (streamSize < 2 || (stream[0] & 0x0f) != 8 || (stream[1] & 0x20) != 0 || ((stream[0] << 8) | stream[1]) % 31 != 0)
        return;
    // Comes after joining, because the offsets are checked against streamSize.
    acceptSegments (std::move (listed));
}

bool EmbeddedPng::readChunks (const std::uint8_t* bytes, size_t size, std::vector<Segment>& listed, std::vector<std::pair<const std::uint8_t*, size_t>>& imageData)
{
    bool sawHeader = false, sawEnd = false;
    // The 12 bytes are a chunk's length, type and CRC. An IHDR at 8 with 13 bytes of data puts the
    // next chunk at 33.
    for (size_t pos = 8; pos + 12 <= size && ! sawEnd;)
    {
        const auto length = (size_t) bigEndian32 (bytes + pos);
        const auto* type = bytes + pos + 4;
        const auto* body = bytes + pos + 8;
        // The loop condition keeps this subtraction from wrapping, and comparing this way avoids
        // adding an untested length to pos.
        if (length > size - pos - 12)
            return false;

        if (std::memcmp (type, "IHDR", 4) == 0 && length == 13)
        {
            width = (int) bigEndian32 (body);
            height = (int) bigEndian32 (body + 4);
            const auto depth = body[8], colour = body[9], interlace = body[12];
            channels = colour == 2 ? 3 : (colour == 6 ? 4 : 0);
            // A dimension of 2^31 or more turns negative in the cast to int and is refused here
            // too.
            if (depth != 8 || channels == 0 || interlace != 0 || width <= 0 || height <= 0 || width > 1 << 16 || height > 1 << 16)
                return false;
            sawHeader = true;
        }
        else if (std::memcmp (type, SegmentedPng::chunkType, 4) == 0 && length >= 4)
        {
            const auto count = (size_t) bigEndian32 (body);
            // A count, then a row and an offset of 4 bytes each per segment: two segments make 20
            // bytes.
            if (count == 0 || length != 4 + 8 * count)
                return false;
            for (size_t i = 0; i < count; ++i)
                listed.push_back ({ (int) bigEndian32 (body + 4 + 8 * i), (size_t) bigEndian32 (body + 8 + 8 * i) });
        }
        else if (std::memcmp (type, "IDAT", 4) == 0)
        {
            imageData.emplace_back (body, length);
        }
        else if (std::memcmp (type, "IEND", 4) == 0)
        {
            sawEnd = true;
        }
        pos += 12 + length;
    }
    return sawHeader;
}

void EmbeddedPng::joinImageData (const std::vector<std::pair<const std::uint8_t*, size_t>>& imageData)
{
    // A single IDAT is used where it lies, so the caller's data must outlive this object. Several
    // are copied together, since the compressed stream may be split at any byte.
    if (imageData.size() == 1)
    {
        stream = imageData.front().first;
        streamSize = imageData.front().second;
        return;
    }
    for (auto [body, length] : imageData)
        joined.insert (joined.end(), body, body + length);
    stream = joined.data();
    streamSize = joined.size();
}

void EmbeddedPng::acceptSegments (std::vector<Segment> listed)
{
    // Without a list the whole picture is one segment, starting just after the two-byte zlib
    // header.
    if (listed.empty())
        listed.push_back ({ 0, 2 });

    // Segments must start at row 0 and offset 2 and move strictly forward.
    if (listed.front().firstRow != 0 || listed.front().offset != 2)
        return;
    // Strictly rising rows give every segment at least one row and keep segments from sharing any.
    // One bad entry rejects the whole picture.
    for (size_t i = 1; i < listed.size(); ++i)
        if (listed[i].firstRow <= listed[i - 1].firstRow || listed[i].firstRow >= height || listed[i].offset <= listed[i - 1].offset || listed[i].offset >= streamSize)
            return;
    segments = std::move (listed);
}

int EmbeddedPng::rowsOf (int index) const
{
    // The last segment runs to the bottom: with height 100 and segments starting at rows 0 and 40,
    // they have 40 and 60 rows.
    const auto end = index + 1 < (int) segments.size() ? segments[(size_t) index + 1].firstRow : height;
    return end - segments[(size_t) index].firstRow;
}

DecodedPicture EmbeddedPng::allocate() const
{
    DecodedPicture picture;
    if (! isValid())
        return picture;
    picture.width = width;
    picture.height = height;
    picture.channels = channels;
    // Multiplied as size_t because the largest accepted RGBA picture, 65536 by 65536, needs 2^34
    // bytes.
    picture.pixels = PixelBuffer ((size_t) width * (size_t) height * (size_t) channels);
    return picture;
}

bool EmbeddedPng::decodeSegment (int index, DecodedPicture& picture) const
{
    if (index < 0 || index >= (int) segments.size() || ! picture.isValid() || picture.width != width || picture.height != height)
        return false;

    const auto& segment = segments[(size_t) index];
    const auto rows = rowsOf (index);
    const auto stride = picture.stride();

    // Raw inflate from the segment's first byte: a full flush left nothing to refer back to.
    // Each row's filter byte and samples are inflated straight into place.
    z_stream z {};
    // Negative window bits tell zlib to expect neither header nor checksum; 15 allows the largest
    // window, 32 KB.
    if (inflateInit2 (&z, -15) != Z_OK)
        return false;
    z.next_in = const_cast<Bytef*> (stream + segment.offset);
    // Input reaches to the end of the stream, not of the segment; the row count is what stops
    // decoding.
    z.avail_in = (uInt) (streamSize - segment.offset);
    const auto inflateInto = [&z] (std::uint8_t* destination, size_t length)
    {
        z.next_out = destination;
        z.avail_out = (uInt) length;
        auto result = Z_OK;
        while (z.avail_out > 0 && result == Z_OK)
            result = inflate (&z, Z_SYNC_FLUSH);
        // Judged by the bytes delivered, not by the result code, so a last row that ends in
        // Z_STREAM_END still counts as complete.
        return z.avail_out == 0;
    };

    // The picture's first row reads a row of zeros above it; any other segment's first row
    // may not read the segment before it, which another thread may be decoding.
    const std::vector<std::uint8_t> zeros (segment.firstRow == 0 ? stride : 0);
    auto ok = true;
    for (int r = 0; r < rows && ok; ++r)
    {
        const auto y = segment.firstRow + r;
        auto* row = picture.pixels.data() + (size_t) y * stride;
        std::uint8_t filter = 0;
        // The filter byte goes to its own variable, so rows lie in the picture without gaps. Each
        // must be unfiltered before the next, which may read it as previous.
        ok = inflateInto (&filter, 1) && inflateInto (row, stride);
        const auto* previous = r > 0 ? row - stride : (y == 0 ? zeros.data() : nullptr);
        ok = ok && unfilterRow (filter, row, previous, stride, channels);
    }
    // A failed row ends the loop instead of returning, so zlib's state is freed on that path too.
    inflateEnd (&z);
    return ok;
}

// One failed segment discards the whole picture, so a partly decoded one is never returned.
DecodedPicture EmbeddedPng::decode() const
{
    auto picture = allocate();
    for (int i = 0; i < getNumSegments(); ++i)
        if (! decodeSegment (i, picture))
            return {};
    return picture;
}
