/*
 * Computes how much each source pixel overlaps each destination pixel, separately for columns and
 * rows, and uses those overlaps as averaging weights. A call to resample clips both areas, builds
 * the two weight tables, filters source rows across through AcrossFilter and sums them down into
 * one float row, which storeRow rounds to pixels. Values stay premultiplied floats until that one
 * rounding. All working state is local to the call, so calls writing separate destination areas
 * share nothing they change.
 */
#include "artwork/AreaResampler.h"

#include <cmath>

namespace AreaResampler
{
namespace
{
    /** For each destination pixel along one axis: the first source pixel it takes and the
        weights of the consecutive source pixels it takes. */
    struct AxisWeights
    {
        std::vector<int> first, count;
        std::vector<float> weights; // `count[d]` of them per destination pixel, in order
        std::vector<int> start; // where destination pixel d's weights begin
    };

    // Source pixel i covers [offset + i * scale, offset + (i + 1) * scale) in destination pixels,
    // so scale must be above zero. With 4 source pixels, 2 destination pixels, scale 0.5 and
    // offset 0, destination 0 takes sources 0 and 1 at 0.5 each, and destination 1 takes sources 2
    // and 3.
    AxisWeights axisWeights (int sourceLength, int destinationLength, double scale, double offset)
    {
        AxisWeights axis;
        axis.first.resize ((size_t) destinationLength);
        axis.count.resize ((size_t) destinationLength);
        axis.start.resize ((size_t) destinationLength);

        for (int d = 0; d < destinationLength; ++d)
        {
            // Source pixels overlapping [d, d + 1): i from floor((d - offset) / scale).
            const auto lo = (double) d, hi = (double) d + 1.0;
            auto i = juce::jmax (0, (int) std::floor ((lo - offset) / scale));
            // Stays as it is only when nothing overlaps; count is then 0 and no source pixel is
            // read.
            axis.first[(size_t) d] = i;
            axis.start[(size_t) d] = (int) axis.weights.size();
            int n = 0;
            for (; i < sourceLength; ++i)
            {
                const auto a = offset + i * scale, b = a + scale;
                if (a >= hi)
                    break;
                // The weights are not normalised: they sum to about 1 under full cover and to less
                // at an edge, which becomes transparency. At scale 1 and offset 0.25, destination
                // 0 gets just 0.75 of source 0, while destination 1 gets 0.25 of source 0 and 0.75
                // of source 1.
                const auto overlap = juce::jmin (b, hi) - juce::jmax (a, lo);
                if (overlap > 0.0)
                {
                    // Rounding in the floor above can start on a pixel that merely touches this
                    // one, so first moves to the pixel that owns the first stored weight.
                    if (n == 0)
                        axis.first[(size_t) d] = i;
                    axis.weights.push_back ((float) overlap);
                    ++n;
                }
            }
            axis.count[(size_t) d] = n;
        }
        return axis;
    }

    /** One source row filtered across into `width` premultiplied pixels. Premultiplied as
        JUCE premultiplies a decoded pixel, so that a picture drawn at its own size comes out
        exactly as JUCE's own decoding would draw it. */
    struct AcrossFilter
    {
        const DecodedPicture& source;
        juce::Rectangle<int> area;
        const DecodedPicture* mask; // nullptr: no mask
        juce::Point<int> maskOffset;
        const AxisWeights& columns;
        int width;
        bool opaque;

        // Row j counts from the top of area, and the column indices from its left edge. Writes
        // width * 4 floats in the order r, g, b, a.
        void operator() (int j, float* out) const
        {
            const auto* row = source.row (area.getY() + j) + (size_t) area.getX() * (size_t) source.channels;
            const auto* maskRow = mask != nullptr ? mask->row (maskOffset.y + j) + (size_t) maskOffset.x * 4 : nullptr;
            for (size_t d = 0; d < (size_t) width; ++d)
            {
                float r = 0, g = 0, b = 0, a = 0;
                const auto* w = columns.weights.data() + columns.start[d];
                const auto count = columns.count[d];
                const auto* p = row + (size_t) columns.first[d] * (size_t) source.channels;
                if (opaque)
                {
                    for (int k = 0; k < count; ++k, p += 3)
                    {
                        r += w[k] * p[0];
                        g += w[k] * p[1];
                        b += w[k] * p[2];
                        a += w[k] * 255.0f;
                    }
                }
                else
                {
                    for (int k = 0, i = columns.first[d]; k < count; ++k, ++i, p += source.channels)
                    {
                        auto alpha = source.channels == 4 ? (int) p[3] : 255;
                        // Adding 1 makes the shift exact at both ends: a mask of 255 keeps alpha
                        // 200 (200 * 256 >> 8), and a mask of 0 gives 0 (200 >> 8).
                        if (maskRow != nullptr)
                            alpha = (alpha * ((int) maskRow[(size_t) i * 4 + 3] + 1)) >> 8;
                        // Full alpha needs its own case, as the formula would darken it: (255 *
                        // 255 + 127) >> 8 is 254.
                        const auto premultiplied = [alpha] (int c)
                        { return (float) (alpha == 255 ? c : (c * alpha + 0x7f) >> 8); };
                        r += w[k] * premultiplied (p[0]);
                        g += w[k] * premultiplied (p[1]);
                        b += w[k] * premultiplied (p[2]);
                        a += w[k] * (float) alpha;
                    }
                }
                out[4 * d] = r;
                out[4 * d + 1] = g;
                out[4 * d + 2] = b;
                out[4 * d + 3] = a;
            }
        }
    };

    /** A row of summed premultiplied values as pixels, each channel at most its alpha. */
    void storeRow (const float* sum, int width, juce::PixelARGB* line)
    {
        for (size_t d = 0; d < (size_t) width; ++d)
        {
            const auto* v = sum + 4 * d;
            const auto alpha = (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (v[3]));
            // Colours are rounded separately from alpha and could end one above it, which a
            // premultiplied pixel must not have.
            const auto channel = [alpha] (float value)
            { return (juce::uint8) juce::jlimit (0, (int) alpha, juce::roundToInt (value)); };
            line[d].setARGB (alpha, channel (v[0]), channel (v[1]), channel (v[2]));
        }
    }
} // namespace

Pixels::Pixels (juce::Image& image)
{
    // Leaves data null for an image that can't be written as ARGB; resample then does nothing.
    if (! image.isValid() || image.getFormat() != juce::Image::ARGB)
        return;
    const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::readWrite);
    // Only the address is kept, so the image must outlive this object.
    data = bitmap.data;
    lineStride = bitmap.lineStride;
    width = bitmap.width;
    height = bitmap.height;
}

void resample (const DecodedPicture& source,
               juce::Rectangle<int> area,
               const DecodedPicture* mask,
               juce::Point<int> maskOffset,
               const Mapping& mapping,
               const Pixels& destination,
               juce::Rectangle<int> destinationArea)
{
    // Clipping comes before the weights are built, so that their indices stay inside both
    // pictures.
    area = area.getIntersection ({ source.width, source.height });
    destinationArea = destinationArea.getIntersection ({ destination.width, destination.height });
    if (! source.isValid() || destination.data == nullptr || area.isEmpty() || destinationArea.isEmpty())
        return;

    const auto width = destinationArea.getWidth(), height = destinationArea.getHeight();
    const auto columns = axisWeights (area.getWidth(), width, mapping.scaleX, mapping.offsetX);
    const auto rows = axisWeights (area.getHeight(), height, mapping.scaleY, mapping.offsetY);
    // A mask that does not cover the whole clipped area is ignored, and the picture is drawn
    // unmasked.
    const auto useMask = mask != nullptr && mask->isValid() && mask->channels == 4 && maskOffset.x >= 0 && maskOffset.y >= 0
                         && mask->width >= maskOffset.x + area.getWidth() && mask->height >= maskOffset.y + area.getHeight();
    const auto opaque = source.channels == 3 && ! useMask;
    const auto rowFloats = (size_t) width * 4;

    const AcrossFilter across { source, area, useMask ? mask : nullptr, maskOffset, columns, width, opaque };

    // Then down, keeping the two most recent rows filtered across: neighbouring device rows
    // share a source row at most, so every source row is filtered once.
    std::vector<float> slots[2] = { std::vector<float> (rowFloats), std::vector<float> (rowFloats) };
    // -1 matches no row, so both slots start out empty.
    int slotRow[2] = { -1, -1 };
    const auto fetch = [&] (int j) -> const float*
    {
        for (int k = 0; k < 2; ++k)
            if (slotRow[k] == j)
                return slots[k].data();
        // Rows are asked for in rising order, so the lower-numbered slot is the one to give up.
        // Row 0 goes to slot 1, row 1 to slot 0, and row 2 replaces row 0.
        const auto k = slotRow[0] < slotRow[1] ? 0 : 1;
        across (j, slots[k].data());
        slotRow[k] = j;
        return slots[k].data();
    };

    std::vector<float> sum (rowFloats);
    for (int e = 0; e < height; ++e)
    {
        std::fill (sum.begin(), sum.end(), 0.0f);
        const auto* w = rows.weights.data() + rows.start[(size_t) e];
        for (int k = 0, j = rows.first[(size_t) e]; k < rows.count[(size_t) e]; ++k, ++j)
        {
            const auto* in = fetch (j);
            for (size_t c = 0; c < rowFloats; ++c)
                sum[c] += w[k] * in[c];
        }

        // Overwrites the destination instead of blending; a pixel the picture does not cover
        // becomes fully transparent.
        storeRow (sum.data(), width, reinterpret_cast<juce::PixelARGB*> (destination.data + (size_t) (destinationArea.getY() + e) * (size_t) destination.lineStride) + destinationArea.getX());
    }
}
} // namespace AreaResampler
