#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

/** Small per-pixel toolkit: colours with straight alpha, 3-D vectors for
    lighting, deterministic noise and a supersampling shader runner. */
namespace artgen
{
struct Rgba
{
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;

    static Rgba grey (float v, float alpha = 1.0f) { return { v, v, v, alpha }; }
    static Rgba of (juce::Colour c)
    {
        return { c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), c.getFloatAlpha() };
    }

    Rgba operator* (float k) const { return { r * k, g * k, b * k, a }; }
    Rgba operator+ (Rgba o) const { return { r + o.r, g + o.g, b + o.b, a }; }
    Rgba tinted (Rgba t) const { return { r * t.r, g * t.g, b * t.b, a }; }
    Rgba withAlpha (float alpha) const { return { r, g, b, alpha }; }
    juce::Colour colour() const;
};

inline float clamp01 (float v) { return std::min (1.0f, std::max (0.0f, v)); }

inline float smoothstep (float edge0, float edge1, float x)
{
    const auto t = clamp01 ((x - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

inline Rgba mix (Rgba a, Rgba b, float t)
{
    return { a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t };
}

/** Paints b over a (both straight alpha). */
Rgba over (Rgba a, Rgba b);

struct Vec3
{
    float x = 0.0f, y = 0.0f, z = 0.0f;

    Vec3 operator+ (Vec3 o) const { return { x + o.x, y + o.y, z + o.z }; }
    Vec3 operator- (Vec3 o) const { return { x - o.x, y - o.y, z - o.z }; }
    Vec3 operator* (float k) const { return { x * k, y * k, z * k }; }
    float dot (Vec3 o) const { return x * o.x + y * o.y + z * o.z; }
    Vec3 normalised() const
    {
        const auto len = std::sqrt (dot (*this));
        return len > 0.0f ? *this * (1.0f / len) : Vec3 { 0.0f, 0.0f, 1.0f };
    }
};

/** A surface normal tilted away from the viewer by `slope` (tan of the tilt) towards (dx, dy). */
Vec3 tiltedNormal (float dx, float dy, float slope);

/** Deterministic noise, a pure function of its arguments. */
namespace noise
{
    float hash (int x, int y, int seed);
    float value (float x, float y, int seed);
    float fbm (float x, float y, int octaves, int seed);
    /** Distance to the nearest of a jittered grid of points (one per unit cell). */
    float cells (float x, float y, int seed);
    /** Slope of a field of smooth round dimples, one per unit cell, at (x, y).
        `blend` softens the ridges where dimples meet. */
    juce::Point<float> dimpleSlope (float x, float y, float blend, int seed);
    /** Offset from the nearest jittered grid point to (x, y). */
    juce::Point<float> cellOffset (float x, float y, int seed);
} // namespace noise

/** Angle of (x, y) measured clockwise from straight up, in radians. */
inline float compassAngle (float x, float y) { return std::atan2 (x, -y); }

/** Runs fn (x, y) -> Rgba at n x n sample points inside each pixel of area and
    paints the averaged result over the image's pixels (ARGB images only). */
template <typename Fn>
void shadeOver (juce::Image& image, juce::Rectangle<int> area, int n, Fn&& fn)
{
    area = area.getIntersection (image.getBounds());
    if (area.isEmpty())
        return;

    juce::Image::BitmapData data (image, area.getX(), area.getY(), area.getWidth(), area.getHeight(), juce::Image::BitmapData::readWrite);
    const auto weight = 1.0f / (float) (n * n);

    for (int py = 0; py < area.getHeight(); ++py)
    {
        for (int px = 0; px < area.getWidth(); ++px)
        {
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < n; ++sy)
            {
                for (int sx = 0; sx < n; ++sx)
                {
                    const auto s = fn ((float) (area.getX() + px) + ((float) sx + 0.5f) / (float) n,
                                       (float) (area.getY() + py) + ((float) sy + 0.5f) / (float) n);
                    const auto sa = clamp01 (s.a);
                    r += clamp01 (s.r) * sa;
                    g += clamp01 (s.g) * sa;
                    b += clamp01 (s.b) * sa;
                    a += sa;
                }
            }

            if (a <= 0.0f)
                continue;

            auto* pixel = reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (px, py));
            const auto keep = 1.0f - a * weight;
            const auto put = [keep, weight] (float src, juce::uint8 dst)
            { return (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (src * weight * 255.0f + (float) dst * keep)); };
            pixel->setARGB (put (a, pixel->getAlpha()), put (r, pixel->getRed()), put (g, pixel->getGreen()), put (b, pixel->getBlue()));
        }
    }
}

/** An empty ARGB software image. */
juce::Image makeCanvas (int width, int height);
} // namespace artgen

namespace artgen
{
/** Signed distance from (x, y) to a rounded rectangle (negative inside). */
float roundedBoxDistance (juce::Rectangle<float> box, float cornerRadius, float x, float y);
} // namespace artgen
