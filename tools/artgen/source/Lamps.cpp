/*
 * Draws round indicator lamps for both skins: a housing painted into the panel with its lens dark,
 * and a lens that can also be painted lit on its own. geometryOf supplies sizes and colours to
 * both paths, so a lit lens fits the housing beneath it. For each sample, bezelSample and
 * lensSample build a normal, light it and set alpha for a soft edge.
 */
#include "Lamps.h"

namespace artgen
{
namespace
{
    constexpr float pi = juce::MathConstants<float>::pi;

    struct LampGeometry
    {
        // Radii in pixels. bezel has to be larger than lens, because bezelSample divides by their
        // difference.
        float lens, bezel;
        Rgba hot, warm, dark;
    };

    const Rgba amberHot { 1.0f, 0.93f, 0.66f, 1.0f }, amberWarm { 1.0f, 0.56f, 0.10f, 1.0f }, amberDark { 0.26f, 0.11f, 0.02f, 1.0f };
    const Rgba coralHot { 1.0f, 0.86f, 0.80f, 1.0f }, coralWarm { 1.0f, 0.33f, 0.27f, 1.0f }, coralDark { 0.20f, 0.05f, 0.04f, 1.0f };

    LampGeometry geometryOf (Skin skin, Control lamp)
    {
        if (skin == Skin::vintage)
            return lamp == Control::threshold ? LampGeometry { 17.5f, 27.0f, amberHot, amberWarm, amberDark }
                                              : LampGeometry { 11.0f, 17.0f, amberHot, amberWarm, amberDark };

        return lamp == Control::threshold ? LampGeometry { 9.5f, 15.5f, amberHot, amberWarm, amberDark }
                                          : LampGeometry { 9.5f, 15.5f, coralHot, coralWarm, coralDark };
    }

    /** Faceted jewel: a flat centre and two rings of eight tilted facets. */
    Vec3 jewelNormal (float dx, float dy, float lens, int& facet)
    {
        const auto r = std::sqrt (dx * dx + dy * dy) / lens;
        const auto ring = r < 0.38f ? 0 : (r < 0.72f ? 1 : 2);
        const auto a = std::atan2 (dy, dx) + (ring == 1 ? pi / 8.0f : 0.0f);
        // Rounds the angle to the nearest of eight 45-degree sectors; the inner ring is shifted by
        // half a sector to stagger its facets. There, 20 degrees becomes 42.5, which is sector 1,
        // whose middle is 45 - 22.5 = 22.5 degrees. The facet shares that one direction across its
        // area, which makes it look flat.
        const auto sector = std::floor (a / (pi / 4.0f) + 0.5f);
        facet = ring * 8 + (int) sector + 8;
        if (ring == 0)
            return { 0.0f, 0.0f, 1.0f };

        const auto mid = sector * pi / 4.0f - (ring == 1 ? pi / 8.0f : 0.0f);
        return tiltedNormal (std::cos (mid), std::sin (mid), ring == 1 ? 0.32f : 0.7f);
    }

    Rgba lensSample (Skin skin, const LampGeometry& lamp, float dx, float dy, bool lit)
    {
        const auto r = std::sqrt (dx * dx + dy * dy);
        const auto u = r / lamp.lens;
        const auto view = lighting::viewFrom (dx, dy, lamp.lens * 6.0f);

        Vec3 n;
        auto facet = 0;
        if (skin == Skin::vintage)
            n = jewelNormal (dx, dy, lamp.lens, facet);
        else
            n = tiltedNormal (dx, dy, 0.9f * u); // domed LED lens

        const auto glass = Material::make (lamp.dark, 0.7f, 0.5f, 0.07f, 1.2f, 120.0f, 0.9f);

        auto c = lighting::shade (glass, n, view);
        if (lit)
        {
            const auto sparkle = skin == Skin::vintage ? 0.82f + 0.18f * noise::hash (facet, 3, 71) : 1.0f;
            const auto core = std::exp (-u * u * 2.2f);
            auto emit = mix (lamp.warm, lamp.hot, core) * sparkle;
            emit = emit * (0.85f + 0.15f * n.z);
            c = Rgba { std::max (emit.r, c.r), std::max (emit.g, c.g), std::max (emit.b, c.b), 1.0f } + Rgba::grey (std::max (0.0f, c.r - lamp.dark.r) * 0.3f);
        }
        // Set last because it replaces whatever alpha the lighting left. It fades over one pixel,
        // with 0.5 at the lens radius.
        c.a = clamp01 (lamp.lens - r + 0.5f);
        return c;
    }

    Rgba bezelSample (Skin skin, const LampGeometry& lamp, float dx, float dy)
    {
        const auto r = std::sqrt (dx * dx + dy * dy);
        if (r > lamp.bezel + 0.5f || r < lamp.lens - 0.5f)
            return {};

        const auto t = (r - lamp.lens) / (lamp.bezel - lamp.lens);
        const auto view = lighting::viewFrom (dx, dy, lamp.bezel * 8.0f);
        // The ring's crest is at t = 0.42. Nearer the lens the slope is negative, about -1.0 at t
        // = 0, and turns the normal inwards; beyond the crest it leans outwards.
        auto slope = (t - 0.42f) * 2.4f;
        auto n = tiltedNormal (dx * slope, dy * slope, std::abs (slope));

        Material m = Material::chrome();
        if (skin == Skin::vintage)
        {
            // Knurled outer half.
            if (t > 0.55f)
            {
                const auto a = std::atan2 (dy, dx);
                // Three ridges per pixel of radius keep their spacing near 2.1 pixels at the outer
                // edge: 81 for a bezel of 27, 51 for one of 17. Another size needs a whole product
                // too, or a seam shows where atan2 wraps.
                const auto k = std::sin (a * 3.0f * lamp.bezel) * 0.5f;
                n = (n + Vec3 { -std::sin (a) * k, std::cos (a) * k, 0.0f }).normalised();
            }
        }
        else
        {
            m = Material::satinBakelite();
            m.albedo = Rgba::grey (0.05f);
            m.reflectance = 0.2f;
        }

        auto c = lighting::shade (m, n, view);
        c.a = clamp01 (lamp.bezel + 0.5f - r) * clamp01 (r - lamp.lens + 0.5f);
        return c;
    }
} // namespace

juce::Point<float> lampCentre (Skin skin, Control lamp) { return controlBounds (lamp, skin).toFloat().getCentre(); }

void paintLampHousing (juce::Image& panel, Skin skin, Control lamp)
{
    const auto g = geometryOf (skin, lamp);
    const auto c = lampCentre (skin, lamp);
    paintDiscShadow (panel, c, g.bezel, g.bezel * 0.25f, 0.9f);
    const auto box = juce::Rectangle<float> (c.x - g.bezel - 2, c.y - g.bezel - 2, g.bezel * 2 + 4, g.bezel * 2 + 4).getSmallestIntegerContainer();
    shadeOver (panel, box, 3, [&] (float x, float y)
               { return bezelSample (skin, g, x - c.x, y - c.y); });
    // Comes after the bezel, so the two soft edges overlap at the lens radius.
    paintLampLens (panel, skin, lamp, c, false);
}

void paintLampLens (juce::Image& image, Skin skin, Control lamp, juce::Point<float> centre, bool lit)
{
    const auto g = geometryOf (skin, lamp);
    const auto reach = lit ? g.bezel + 6.0f : g.lens + 1.0f;
    const auto box = juce::Rectangle<float> (centre.x - reach, centre.y - reach, reach * 2, reach * 2).getSmallestIntegerContainer();

    if (lit)
    {
        // Glow spilling over the bezel.
        shadeOver (image, box, 1, [&] (float x, float y)
                   {
                       const auto r = centre.getDistanceFrom ({ x, y });
                       // Strongest over the lens, then an exponential fall; the last four pixels
                       // fade to zero so that the glow does not end in a visible edge. The image
                       // needs bezel + 6 pixels around centre to hold it whole.
                       const auto a = std::exp (-std::max (0.0f, r - g.lens) / (g.bezel * 0.28f)) * 0.55f * (1.0f - smoothstep (reach - 4.0f, reach, r));
                       return g.warm.withAlpha (a); });
    }

    shadeOver (image, box, 3, [&] (float x, float y)
               {
                   const auto dx = x - centre.x, dy = y - centre.y;
                   // The lens alpha has reached zero by this distance, so the lighting work is
                   // skipped.
                   if (dx * dx + dy * dy > (g.lens + 0.5f) * (g.lens + 0.5f))
                       return Rgba {};
                   return lensSample (skin, g, dx, dy, lit); });
}
} // namespace artgen
