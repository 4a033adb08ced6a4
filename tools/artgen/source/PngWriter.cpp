/*
 * Encodes an image as a PNG whose pixel rows are compressed in segments, with a table saying where
 * each segment starts. Each row passes through rowSamples, bestFilteredRow and compress, and the
 * packed bytes gather in memory as one zlib stream. A full flush closes a segment, so the next one
 * refers to nothing before it, neither through the compressor's window nor through its first row's
 * filter. The chunks go out after the last row is packed, so a failed compression writes nothing
 * to the output.
 */
#include "PngWriter.h"

#include "artwork/SegmentedPng.h"

#include <zlib.h>

#include <array>
#include <cstdlib>
#include <vector>

namespace artgen
{
namespace
{
    using Bytes = std::vector<std::uint8_t>;

    void appendBigEndian (Bytes& out, std::uint32_t value)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back ((std::uint8_t) (value >> shift));
    }

    // `type` must hold at least four characters, as exactly four are copied.
    void writeChunk (juce::OutputStream& out, const char* type, const Bytes& body)
    {
        Bytes chunk;
        appendBigEndian (chunk, (std::uint32_t) body.size());
        chunk.insert (chunk.end(), type, type + 4);
        chunk.insert (chunk.end(), body.begin(), body.end());
        // The checksum covers the type and the body but not the length, hence the skip of the
        // first four bytes.
        appendBigEndian (chunk, (std::uint32_t) crc32 (0, chunk.data() + 4, (uInt) (chunk.size() - 4)));
        out.write (chunk.data(), chunk.size());
    }

    /** One row of straight 8-bit samples: RGB, or RGBA with the alpha unpremultiplied. */
    Bytes rowSamples (const juce::Image::BitmapData& pixels, int y, bool alpha)
    {
        Bytes row;
        row.reserve ((size_t) pixels.width * (alpha ? 4 : 3));
        for (int x = 0; x < pixels.width; ++x)
        {
            const auto* p = pixels.getPixelPointer (x, y);
            if (alpha)
            {
                // JUCE keeps ARGB pixels premultiplied while PNG wants straight alpha. The pixel
                // is copied first, so the image itself stays unchanged.
                auto argb = *reinterpret_cast<const juce::PixelARGB*> (p);
                argb.unpremultiply();
                row.insert (row.end(), { argb.getRed(), argb.getGreen(), argb.getBlue(), argb.getAlpha() });
            }
            else
            {
                const auto& rgb = *reinterpret_cast<const juce::PixelRGB*> (p);
                row.insert (row.end(), { rgb.getRed(), rgb.getGreen(), rgb.getBlue() });
            }
        }
        return row;
    }

    /** The row filtered with `filter`, led by the filter byte. */
    Bytes filterRow (std::uint8_t filter, const Bytes& row, const Bytes& above, size_t bpp)
    {
        Bytes out (row.size() + 1);
        out[0] = filter;
        for (size_t i = 0; i < row.size(); ++i)
        {
            // Neighbours left of the row count as 0. They lie bpp bytes back, so red is predicted
            // from red and not from the byte beside it.
            const int left = i >= bpp ? row[i - bpp] : 0, up = above[i], upLeft = i >= bpp ? above[i - bpp] : 0;
            const int predicted = filter == SegmentedPng::sub       ? left
                                  : filter == SegmentedPng::up      ? up
                                  : filter == SegmentedPng::average ? (left + up) / 2
                                  : filter == SegmentedPng::paeth   ? SegmentedPng::paethPredictor (left, up, upLeft)
                                                                    : 0;
            // The difference wraps modulo 256, and the decoder's addition wraps back: 10 predicted
            // as 250 is stored as 16, and 250 + 16 gives 10 again.
            out[i + 1] = (std::uint8_t) (row[i] - predicted);
        }
        return out;
    }

    /** The filter that leaves the smallest sum of magnitudes, the usual choice; a segment's
        first row takes one that does not read the row above. */
    Bytes bestFilteredRow (const Bytes& row, const Bytes& above, size_t bpp, bool firstOfSegment)
    {
        Bytes best;
        long bestCost = -1;
        // The loop runs up through the filter numbers, so stopping at sub leaves none and sub,
        // which read the current row alone.
        const auto last = firstOfSegment ? SegmentedPng::sub : SegmentedPng::paeth;
        for (int f = SegmentedPng::none; f <= last; ++f)
        {
            auto candidate = filterRow ((std::uint8_t) f, row, above, bpp);
            long cost = 0;
            // Starts at 1 to leave out the filter byte. Bytes count as signed, so 255 costs 1,
            // like the small step down it stands for.
            for (size_t i = 1; i < candidate.size(); ++i)
                cost += std::abs ((int) (std::int8_t) candidate[i]);
            // A tie keeps the lower filter number, which makes the choice repeatable.
            if (bestCost < 0 || cost < bestCost)
            {
                bestCost = cost;
                best = std::move (candidate);
            }
        }
        return best;
    }

    /** Feeds `input` to the compressor with `flush`, appending what it gives to `out`. */
    bool compress (z_stream& z, const Bytes& input, int flush, Bytes& out)
    {
        z.next_in = const_cast<Bytef*> (input.data());
        z.avail_in = (uInt) input.size();
        std::array<std::uint8_t, 65536> buffer;
        for (;;)
        {
            z.next_out = buffer.data();
            z.avail_out = (uInt) buffer.size();
            const auto result = deflate (&z, flush);
            if (result == Z_STREAM_ERROR)
                return false;
            out.insert (out.end(), buffer.data(), buffer.data() + (buffer.size() - z.avail_out));
            // A full buffer may mean that more output is waiting, so the loop ends only when the
            // input is used up and room is left over. When finishing, only Z_STREAM_END counts as
            // success.
            if (z.avail_in == 0 && z.avail_out != 0)
                return flush != Z_FINISH || result == Z_STREAM_END;
        }
    }
} // namespace

bool writeSegmentedPng (const juce::Image& image, juce::OutputStream& out)
{
    const auto alpha = image.hasAlphaChannel();
    const auto width = image.getWidth(), height = image.getHeight();
    const auto bpp = (size_t) (alpha ? 4 : 3);
    const auto stride = (size_t) width * bpp;
    // Also keeps stride above zero for the division below.
    if (width <= 0 || height <= 0)
        return false;

    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    // Segments hold whole rows. A row longer than bytesPerSegment divides to 0, which is raised to
    // one row per segment.
    const auto rowsPerSegment = juce::jmax (1, SegmentedPng::bytesPerSegment / (int) stride);

    z_stream z {};
    if (deflateInit2 (&z, 9, Z_DEFLATED, 15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;

    Bytes compressed, segmentTable;
    // The row above the first counts as zeros, and it must be as long as a row because filterRow
    // reads it at every index.
    Bytes above (stride, 0);
    std::uint32_t segments = 0;
    auto ok = true;
    for (int y = 0; y < height && ok; ++y)
    {
        const auto firstOfSegment = y % rowsPerSegment == 0;
        if (firstOfSegment)
        {
            appendBigEndian (segmentTable, (std::uint32_t) y);
            // The first segment starts at 2, behind the two-byte zlib header. Later ones start at
            // the current size, which is exact because the full flush before them has pushed out
            // all pending bytes.
            appendBigEndian (segmentTable, y == 0 ? 2u : (std::uint32_t) compressed.size());
            ++segments;
        }

        const auto row = rowSamples (pixels, y, alpha);
        const auto lastRow = y == height - 1;
        const auto endsSegment = (y + 1) % rowsPerSegment == 0;
        // With 4 rows per segment and 10 rows, segments start at rows 0, 4 and 8, rows 3 and 7 end
        // in a full flush and row 9 finishes the stream. Finishing wins where the last row also
        // ends a segment.
        ok = compress (z, bestFilteredRow (row, above, bpp, firstOfSegment), lastRow ? Z_FINISH : (endsSegment ? Z_FULL_FLUSH : Z_NO_FLUSH), compressed);
        // Filters predict from the unfiltered samples, so the raw row is kept and not its filtered
        // form.
        above = row;
    }
    deflateEnd (&z);
    if (! ok)
        return false;

    static constexpr std::uint8_t signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    out.write (signature, sizeof (signature));

    Bytes header;
    appendBigEndian (header, (std::uint32_t) width);
    appendBigEndian (header, (std::uint32_t) height);
    // Eight bits per sample, colour type 6 (RGBA) or 2 (RGB), then the standard compression and
    // filter methods and no interlacing.
    header.insert (header.end(), { 8, (std::uint8_t) (alpha ? 6 : 2), 0, 0, 0 });
    writeChunk (out, "IHDR", header);

    Bytes table;
    appendBigEndian (table, segments);
    table.insert (table.end(), segmentTable.begin(), segmentTable.end());
    writeChunk (out, SegmentedPng::chunkType, table);

    // One chunk holds all image data, so the decoder reads it where it lies.
    writeChunk (out, "IDAT", compressed);
    writeChunk (out, "IEND", {});
    return true;
}
} // namespace artgen
