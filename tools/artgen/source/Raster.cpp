/*
 * Holds the arithmetic behind the per-pixel painting: blending, normals, noise and box distance.
 * The noise functions build on `hash`: `value` interpolates it between grid corners, `fbm` sums
 * octaves of `value`, and the cell functions use it to place one point in each unit cell.
 */
#include "Raster.h"

namespace artgen
{
juce::Colour Rgba::colour() const
{
    return juce::Colour::fromFloatRGBA (clamp01 (r), clamp01 (g), clamp01 (b), clamp01 (a));
}

Rgba over (Rgba a, Rgba b)
{
    const auto outA = b.a + a.a * (1.0f - b.a);
    // Both inputs are fully transparent, and the division below would be by zero.
    if (outA <= 0.0f)
        return {};

    // Dividing by the result's alpha returns to straight colour: white at alpha 0.5 over opaque
    // black gives grey 0.5 at alpha 1.
    const auto blend = [&] (float x, float y)
    { return (y * b.a + x * a.a * (1.0f - b.a)) / outA; };
    return { blend (a.r, b.r), blend (a.g, b.g), blend (a.b, b.b), outA };
}

Vec3 tiltedNormal (float dx, float dy, float slope)
{
    const auto len = std::sqrt (dx * dx + dy * dy);
    // Without a direction the normal faces the viewer, whatever the slope.
    if (len <= 0.0f)
        return { 0.0f, 0.0f, 1.0f };

    return Vec3 { dx / len * slope, dy / len * slope, 1.0f }.normalised();
}

namespace noise
{
    float hash (int x, int y, int seed)
    {
        // Unsigned arithmetic lets negative coordinates and overflow wrap in a defined way.
        auto h = (std::uint32_t) x * 0x8da6b343u ^ (std::uint32_t) y * 0xd8163841u ^ (std::uint32_t) seed * 0xcb1ab31fu;
        h ^= h >> 15;
        h *= 0x2c1b3c6du;
        h ^= h >> 12;
        h *= 0x297a2d39u;
        h ^= h >> 15;
        // 24 bits fit a float exactly, so the result stays below 1.
        return (float) (h & 0xffffffu) / 16777216.0f;
    }

    float value (float x, float y, int seed)
    {
        // floor rather than a cast, so that cells continue below zero: -0.3 lies in cell -1 at
        // 0.7.
        const auto fx = std::floor (x), fy = std::floor (y);
        const auto ix = (int) fx, iy = (int) fy;
        const auto tx = x - fx, ty = y - fy;
        // This curve is flat at 0 and 1, which hides the seams between cells.
        const auto ux = tx * tx * tx * (tx * (tx * 6.0f - 15.0f) + 10.0f);
        const auto uy = ty * ty * ty * (ty * (ty * 6.0f - 15.0f) + 10.0f);
        const auto a = hash (ix, iy, seed), b = hash (ix + 1, iy, seed);
        const auto c = hash (ix, iy + 1, seed), d = hash (ix + 1, iy + 1, seed);
        return a + (b - a) * ux + (c - a) * uy + (a - b - c + d) * ux * uy;
    }

    float fbm (float x, float y, int octaves, int seed)
    {
        float sum = 0.0f, amplitude = 0.5f, total = 0.0f;
        for (int i = 0; i < octaves; ++i)
        {
            // A separate seed per octave keeps their patterns unrelated.
            sum += value (x, y, seed + i * 131) * amplitude;
            total += amplitude;
            amplitude *= 0.5f;
            x *= 2.03f;
            y *= 2.03f;
        }
        // Brings the sum back to the range of `value`; three octaves have a total of 0.875.
        // `octaves` must be at least 1.
        return sum / total;
    }

    juce::Point<float> cellOffset (float x, float y, int seed)
    {
        const auto ix = (int) std::floor (x), iy = (int) std::floor (y);
        // Larger than the squared distance to the point in the sample's own cell, which is at most
        // 2, so a point is always found.
        auto best = 8.0f;
        juce::Point<float> offset;
        for (int j = -1; j <= 1; ++j)
        {
            for (int i = -1; i <= 1; ++i)
            {
                const auto cx = (float) (ix + i) + hash (ix + i, iy + j, seed);
                const auto cy = (float) (iy + j) + hash (ix + i, iy + j, seed + 7);
                const auto dx = x - cx, dy = y - cy;
                const auto d = dx * dx + dy * dy;
                if (d < best)
                {
                    best = d;
                    offset = { dx, dy };
                }
            }
        }
        return offset;
    }

    juce::Point<float> dimpleSlope (float x, float y, float blend, int seed)
    {
        // Gradient of a smooth minimum of the squared distances to the cell points.
        const auto ix = (int) std::floor (x), iy = (int) std::floor (y);
        float total = 0.0f, gx = 0.0f, gy = 0.0f, nearest = 8.0f;
        float d2[9], ox[9], oy[9];
        int k = 0;
        for (int j = -1; j <= 1; ++j)
        {
            for (int i = -1; i <= 1; ++i, ++k)
            {
                ox[k] = x - ((float) (ix + i) + hash (ix + i, iy + j, seed));
                oy[k] = y - ((float) (iy + j) + hash (ix + i, iy + j, seed + 7));
                d2[k] = ox[k] * ox[k] + oy[k] * oy[k];
                nearest = std::min (nearest, d2[k]);
            }
        }
        for (k = 0; k < 9; ++k)
        {
            // Taking off the nearest distance gives the closest point a weight of 1, so `total`
            // cannot vanish. `blend` must be positive; a point whose squared distance is larger by
            // `blend` weighs about 0.37.
            const auto w = std::exp (-(d2[k] - nearest) / blend);
            total += w;
            gx += w * ox[k];
            gy += w * oy[k];
        }
        // A squared distance has a gradient of twice the offset, so this is twice the weighted
        // mean offset.
        return { 2.0f * gx / total, 2.0f * gy / total };
    }

    float cells (float x, float y, int seed)
    {
        const auto o = cellOffset (x, y, seed);
        return std::sqrt (o.x * o.x + o.y * o.y);
    }
} // namespace noise

juce::Image makeCanvas (int width, int height)
{
    // Cleared to transparent, and held in ordinary memory.
    return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
}
} // namespace artgen

namespace artgen
{
float roundedBoxDistance (juce::Rectangle<float> box, float cornerRadius, float x, float y)
{
    // Measured from the centre of the corner's arc. At the middle of a 20 x 10 box with radius 2,
    // qx is -8 and qy is -3, so the result is -3 - 2 = -5, the distance to the nearest side. The
    // radius should not exceed half the shorter side.
    const auto qx = std::abs (x - box.getCentreX()) - box.getWidth() * 0.5f + cornerRadius;
    const auto qy = std::abs (y - box.getCentreY()) - box.getHeight() * 0.5f + cornerRadius;
    const auto ox = std::max (qx, 0.0f), oy = std::max (qy, 0.0f);
    return std::sqrt (ox * ox + oy * oy) + std::min (std::max (qx, qy), 0.0f) - cornerRadius;
}
} // namespace artgen
