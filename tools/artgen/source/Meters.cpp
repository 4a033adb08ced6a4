/*
 * Draws a needle meter whose deflection is linear in gain, not in dB. The constructor prepares two
 * layers once: face, a copy of the panel background with the dial and scale painted in, and
 * overlay, with the shadow and glass effects that lie in front of the needle. paintCell then
 * stacks face, needle and overlay for one gain. Scale and needle both take their angles from
 * angleFor, which keeps them in step. geometryFor works in coordinates of the cell, while
 * paintHousing shifts the window to panel coordinates.
 */
#include "Meters.h"

#include "Panel.h"
#include "Typesetter.h"

namespace artgen
{
namespace
{
    // In dB the ends are -20 and about +3.6, so the +3 mark at gain 1.41 stays short of the right
    // stop.
    constexpr double minGain = 0.1, maxGain = 1.52;

    double gainOf (double dB) { return std::pow (10.0, dB / 20.0); }

    // Takes the position from the control but the size from the needle strip's frame, so
    // findResource has to know a needle strip for the skin.
    juce::Rectangle<int> cellBounds (Skin skin)
    {
        const auto* strip = findResource (Kind::needleStrip, skin, Control::vuMeter);
        return controlBounds (Control::vuMeter, skin).withSize (strip->frameWidth(), strip->frameHeight());
    }
} // namespace

NeedleMeter::Geometry NeedleMeter::geometryFor (Skin skin)
{
    // The pivot's x equals the window's centre in both skins (180 = 360 / 2, 193.5 = 9 + 369 / 2),
    // which keeps the scale symmetric. Its y lies below the window, here at 250 against a bottom
    // edge of 154, so the lower part of the needle stays hidden.
    if (skin == Skin::vintage)
        return { { 0.0f, 0.0f, 360.0f, 154.0f }, 11.0f, { 180.0f, 250.0f }, 178.0f, juce::degreesToRadians (47.0f), 196.0f, 122.0f };

    return { { 9.0f, 9.0f, 369.0f, 148.0f }, 7.0f, { 193.5f, 266.0f }, 205.0f, juce::degreesToRadians (45.0f), 223.0f, 134.0f };
}

NeedleMeter::NeedleMeter (Skin skinToUse, const juce::Image& background)
    : skin (skinToUse)
    , geometry (geometryFor (skinToUse))
{
    const auto cell = cellBounds (skin);
    // getClippedImage shares pixels with background; the copy keeps paintFace from drawing into
    // the caller's panel. What lies outside the window stays as background had it, so the
    // surroundings must be painted there beforehand.
    face = background.getClippedImage (cell).createCopy();
    face = face.convertedToFormat (juce::Image::ARGB);
    paintFace (face);
    overlay = makeCanvas (cell.getWidth(), cell.getHeight());
    paintOverlay (overlay);
}

// Spreads minGain to maxGain evenly over -sweep to +sweep and clamps gains beyond them. In
// vintage, with 47 degrees, gain 0.1 gives -47, 0.81 gives 0 (upright), 1.0 gives about 12.6 and
// 2.0 stays at 47.
float NeedleMeter::angleFor (double gain) const
{
    const auto t = (juce::jlimit (minGain, maxGain, gain) - minGain) / (maxGain - minGain);
    return (float) (-geometry.sweep + 2.0 * geometry.sweep * t);
}

juce::Point<float> NeedleMeter::along (double gain, float radius) const
{
    const auto a = angleFor (gain);
    return { geometry.pivot.x + radius * std::sin (a), geometry.pivot.y - radius * std::cos (a) };
}

void NeedleMeter::paintHousing (juce::Image& panel, Skin skin)
{
    const auto g = geometryFor (skin);
    const auto window = g.window + cellBounds (skin).getPosition().toFloat();
    const auto vintage = skin == Skin::vintage;
    const auto flange = window.expanded (vintage ? 34.0f : 12.0f);
    const auto flangeCorner = vintage ? 30.0f : 16.0f;
    const auto ring = window.expanded (vintage ? 12.0f : 3.0f);

    // Shadow of the housing on the panel.
    const auto offset = lighting::shadowOffsetPerHeight() * 7.0f;
    // The shadow goes down first so that the flange covers its inner part. It fades out 16 from
    // the shifted outline, and the shift is about 8.4 long, so the margin of 30 holds all of it.
    shadeOver (panel, flange.expanded (30.0f).getSmallestIntegerContainer(), 1, [&] (float x, float y)
               {
                   const auto d = roundedBoxDistance (flange, flangeCorner, x - offset.x, y - offset.y);
                   const auto contact = roundedBoxDistance (flange, flangeCorner, x, y);
                   const auto a = 0.5f * (1.0f - smoothstep (-6.0f, 16.0f, d)) + 0.3f * (1.0f - smoothstep (0.0f, 3.0f, contact));
                   return Rgba::grey (0.0f, std::min (0.8f, a)); });

    shadeOver (panel, flange.expanded (1.0f).getSmallestIntegerContainer(), 3, [&] (float x, float y)
               {
                   const auto d = roundedBoxDistance (flange, flangeCorner, x, y);
                   if (d > 0.0f)
                       return Rgba {};

                   const auto view = lighting::viewFrom (x - flange.getCentreX(), y - flange.getCentreY(), 900.0f);
                   const auto e = 0.02f;
                   const auto gx = roundedBoxDistance (flange, flangeCorner, x + e, y) - roundedBoxDistance (flange, flangeCorner, x - e, y);
                   const auto gy = roundedBoxDistance (flange, flangeCorner, x, y + e) - roundedBoxDistance (flange, flangeCorner, x, y - e);
                   const auto rd = roundedBoxDistance (ring, g.corner + (vintage ? 12.0f : 3.0f), x, y);

                   if (rd < 0.0f)
                   {
                       // Polished ring (vintage chrome, modern aluminium chamfer) falling into the window.
                       const auto rx = roundedBoxDistance (ring, g.corner + 12.0f, x + e, y) - roundedBoxDistance (ring, g.corner + 12.0f, x - e, y);
                       const auto ry = roundedBoxDistance (ring, g.corner + 12.0f, x, y + e) - roundedBoxDistance (ring, g.corner + 12.0f, x, y - e);
                       const auto width = vintage ? 12.0f : 3.0f;
                       const auto t = clamp01 (-rd / width);
                       // Negative in the outer 45 percent, where the ring tilts outwards, zero on
                       // the crest and positive beyond, where it tilts into the window: -1.17 at t
                       // = 0, 1.43 at t = 1.
                       const auto slope = (t - 0.45f) * 2.6f;
                       const auto n = tiltedNormal (-rx * slope, -ry * slope, std::abs (slope));
                       return lighting::shade (vintage ? Material::chrome() : Material::aluminium(), n.z > 0 ? n : Vec3 {}, view);
                   }

                   const auto bevel = vintage ? 10.0f : 4.0f;
                   // The flange is flat until bevel units from its edge, then rounds off: with a
                   // bevel of 10, d = -4 gives s = 0.6.
                   const auto s = clamp01 (1.0f + d / bevel);
                   const auto n = tiltedNormal (gx, gy, s * 1.2f);
                   auto m = vintage ? Material::bakelite() : Material::satinBakelite();
                   if (! vintage)
                       m.albedo = Rgba::grey (0.025f);
                   return lighting::shade (m, n, view); });

    if (vintage)
    {
        const auto inset = 15.0f;
        const juce::Point<float> corners[] { { flange.getX() + inset, flange.getY() + inset },
                                             { flange.getRight() - inset, flange.getY() + inset },
                                             { flange.getX() + inset, flange.getBottom() - inset },
                                             { flange.getRight() - inset, flange.getBottom() - inset } };
        float turn = 0.3f;
        for (auto c : corners)
            paintScrew (panel, c, 7.5f, turn += 1.1f, Skin::vintage);
    }
}

void NeedleMeter::paintFace (juce::Image& image) const
{
    const auto vintage = skin == Skin::vintage;
    const auto& w = geometry.window;
    const auto centre = w.getCentre();

    shadeOver (image, w.getSmallestIntegerContainer(), 2, [&] (float x, float y)
               {
                   const auto d = roundedBoxDistance (w, geometry.corner, x, y);
                   if (d > 0.5f)
                       return Rgba {};

                   const auto ux = (x - centre.x) / (w.getWidth() * 0.5f), uy = (y - w.getY()) / w.getHeight();
                   if (vintage)
                   {
                       // Aged paper: a warm cream, browned towards the edges, faint stains and grain.
                       const auto edge = std::min (1.0f, ux * ux * 0.7f + (uy - 0.45f) * (uy - 0.45f) * 0.9f);
                       const auto stain = noise::fbm (x / 60.0f, y / 60.0f, 4, 61) - 0.5f;
                       const auto grain = noise::hash ((int) (x * 2.0f), (int) (y * 2.0f), 63) - 0.5f;
                       // Scaled far more coarsely in x than in y, so the noise forms flat
                       // horizontal streaks.
                       const auto fibre = noise::value (x / 9.0f, y / 1.6f, 65) - 0.5f;
                       // A warm lamp behind the face lights its lower middle.
                       const auto lamp = std::exp (-(ux * ux * 1.6f + (uy - 0.75f) * (uy - 0.75f) * 3.0f));
                       Rgba paper { 0.955f, 0.905f, 0.745f, 1.0f };
                       paper = paper * (0.95f - 0.16f * edge + 0.08f * lamp + 0.05f * stain + 0.02f * grain + 0.015f * fibre);
                       // Blue alone is lowered once more, which turns the darkening into browning;
                       // where edge is 0.7 it loses another 0.042.
                       paper.b -= 0.06f * edge;
                       return paper;
                   }

                   // Backlit face: bright in the middle, falling off to the edges.
                   const auto glow = std::exp (-(ux * ux * 1.2f + (uy - 0.62f) * (uy - 0.62f) * 2.2f));
                   const auto grain = noise::hash ((int) (x * 2.0f), (int) (y * 2.0f), 67) - 0.5f;
                   // Reaches 1.0, apart from the grain, at the glow's centre. At the left and
                   // right edges on that height glow is exp (-1.2) = 0.30, giving about 0.89.
                   const auto v = 0.84f + 0.16f * glow + 0.008f * grain;
                   return Rgba { v, v * 0.985f, v * 0.945f, 1.0f }; });

    juce::Graphics g (image);
    g.reduceClipRegion (w.getSmallestIntegerContainer());
    paintScale (g);
}

// Places dB marks outside the arc and percent marks inside it. Because the angle follows gain, the
// dB marks crowd towards the left: in vintage -20 sits at -47 degrees, -10 at about -33 and 0 at
// about 12.6.
void NeedleMeter::paintScale (juce::Graphics& g) const
{
    const auto vintage = skin == Skin::vintage;
    const auto ink = vintage ? juce::Colour (0xff1b1712) : juce::Colour (0xff1c1d20);
    const auto red = vintage ? juce::Colour (0xffc8321f) : juce::Colour (0xffe8483a);
    const auto r = geometry.scaleRadius;
    const auto zero = gainOf (0.0);

    const auto arc = [&] (double from, double to, float radius, float thickness, juce::Colour colour)
    {
        juce::Path p;
        p.addCentredArc (geometry.pivot.x, geometry.pivot.y, radius, radius, 0.0f, angleFor (from), angleFor (to), true);
        g.setColour (colour);
        g.strokePath (p, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    };

    const auto tick = [&] (double gain, float inner, float outer, float thickness, juce::Colour colour)
    {
        juce::Path p;
        p.startNewSubPath (along (gain, inner));
        p.lineTo (along (gain, outer));
        g.setColour (colour);
        g.strokePath (p, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    };

    // Main scale in dB, on a line that turns red above 0.
    arc (minGain, zero, r, 2.0f, ink);
    arc (zero, maxGain, r, 2.0f, red);
    arc (zero, maxGain, r + 5.5f, 9.0f, red);

    const auto numbers = Typesetter::medium (vintage ? 21.0f : 20.0f);
    const double marks[] { -20, -10, -7, -5, -3, -2, -1, 0, 1, 2, 3 };
    for (auto dB : marks)
    {
        const auto gain = gainOf (dB);
        const auto colour = dB > 0.0 ? red : ink;
        tick (gain, r - 1.0f, r + 15.0f, dB == 0.0 ? 3.2f : 2.4f, colour);
        // The minus is dropped here because the signs at the two ends of the scale speak for their
        // halves.
        const auto text = juce::String (juce::roundToInt (std::abs (dB)));
        g.setColour (colour);
        g.fillPath (Typesetter::line (numbers, text, along (gain, r + 30.0f)));
    }

    for (auto dB : { -15.0, -6.0, -4.0, -2.5, -1.5, -0.5, 0.5, 1.5, 2.5 })
        tick (gainOf (dB), r - 1.0f, r + 8.0f, 1.6f, dB > 0.0 ? red : ink);

    // Minus and plus at the ends of the scale.
    const auto signs = Typesetter::medium (30.0f);
    g.setColour (ink);
    // minGain is also where the 20 stands, so the sign is moved 25 down to clear it. The plus
    // needs no shift, since maxGain lies past the 3.
    g.fillPath (Typesetter::line (signs, juce::String::charToString (0x2212), along (minGain, r + 30.0f) + juce::Point<float> (-2.0f, 25.0f)));
    g.setColour (red);
    g.fillPath (Typesetter::line (signs, "+", along (maxGain, r + 30.0f)));

    // Percent of 0 VU, linear in gain like the needle.
    const auto small = Typesetter::medium (13.0f);
    for (int percent = 20; percent <= 100; percent += 10)
    {
        const auto gain = percent / 100.0;
        // Multiples of 20 get a longer tick and a number; 30, 50, 70 and 90 get the short one.
        // Both kinds end at r - 1, where the dB line begins.
        tick (gain, r - (percent % 20 == 0 ? 11.0f : 7.0f), r - 1.0f, 1.6f, ink);
        if (percent % 20 == 0)
        {
            g.setColour (ink);
            g.fillPath (Typesetter::line (small, juce::String (percent), along (gain, r - 22.0f)));
        }
    }

    g.setColour (ink);
    const auto vu = vintage ? Typesetter::medium (30.0f, 0.08f) : Typesetter::light (32.0f, 0.12f);
    g.fillPath (Typesetter::line (vu, "VU", { geometry.pivot.x, geometry.legendY }));
}

void NeedleMeter::paintOverlay (juce::Image& image) const
{
    const auto vintage = skin == Skin::vintage;
    const auto& w = geometry.window;

    shadeOver (image, w.getSmallestIntegerContainer(), 2, [&] (float x, float y)
               {
                   const auto d = roundedBoxDistance (w, geometry.corner, x, y);
                   if (d > 0.5f)
                       return Rgba {};

                   Rgba out;
                   // The bezel's shadow on the face, strongest under the upper-left edge.
                   const auto inner = -d;
                   const auto shade = std::exp (-inner / 5.0f) * 0.45f
                                      + std::exp (-(y - w.getY()) / 12.0f) * 0.22f + std::exp (-(x - w.getX()) / 16.0f) * 0.12f;
                   // Near the top left corner the three terms can add up to about 0.45 + 0.22 +
                   // 0.12 = 0.79, hence the cap.
                   out = over (out, Rgba::grey (0.0f, std::min (0.75f, shade)));

                   if (vintage)
                   {
                       // Black pivot shroud at the bottom.
                       const juce::Point<float> hub (geometry.pivot.x, w.getBottom() + 24.0f);
                       const auto sr = hub.getDistanceFrom ({ x, y });
                       // The hub lies 24 below the window, so 16 of this radius shows: from y =
                       // 138 down to the bottom edge at 154.
                       const auto shroud = 40.0f;
                       if (sr < shroud + 0.5f)
                       {
                           const auto t = clamp01 ((sr - (shroud - 6.0f)) / 6.0f);
                           const auto n = tiltedNormal (x - hub.x, y - hub.y, t * 0.9f);
                           auto c = lighting::shade (Material::bakelite(), n, lighting::viewFrom (x - 180.0f, y - 77.0f, 500.0f));
                           // Fades the rim over one unit, from opaque at 39.5 to clear at 40.5.
                           c.a = clamp01 (shroud + 0.5f - sr);
                           out = over (out, c);
                       }
                   }

                   // A soft reflection in the glass.
                   const auto band = std::exp (-std::pow ((x * 0.55f + y - w.getY() - 20.0f) / 55.0f, 2.0f));
                   out = over (out, Rgba::grey (1.0f, band * (vintage ? 0.07f : 0.09f) * (1.0f - y / w.getBottom())));
                   return out; });
}

void NeedleMeter::paintCell (juce::Image& cell, double gain) const
{
    {
        juce::Graphics g (cell);
        g.drawImageAt (face, 0, 0);
        // Set after the face is drawn, so the surroundings are copied whole, while the needle,
        // whose base lies below the window, is cut off at its edge.
        g.reduceClipRegion (geometry.window.getSmallestIntegerContainer());

        const auto a = angleFor (gain);
        const auto base = geometry.pivot;
        const auto tip = juce::Point<float> (base.x + geometry.needleLength * std::sin (a), base.y - geometry.needleLength * std::cos (a));
        // Unit vector at right angles to the needle, used to give it width: at angle 0 it is (1,
        // 0). The needle tapers from 1.6 or 1.4 on either side of the base to 0.55 at the tip.
        const auto side = juce::Point<float> (std::cos (a), std::sin (a));

        juce::Path needle;
        const auto baseHalf = skin == Skin::vintage ? 1.6f : 1.4f;
        needle.startNewSubPath (base - side * baseHalf);
        needle.lineTo (tip - side * 0.55f);
        needle.lineTo (tip + side * 0.55f);
        needle.lineTo (base + side * baseHalf);
        needle.closeSubPath();

        juce::DropShadow (juce::Colours::black.withAlpha (0.32f), 4, { 3, 4 }).drawForPath (g, needle);
        g.setColour (skin == Skin::vintage ? juce::Colour (0xff0d0b09) : juce::Colour (0xff141518));
        g.fillPath (needle);

        if (skin == Skin::modern)
        {
            // Coral tip over the red zone.
            juce::Path tipPath;
            // At 82 percent of the length the dark needle is about 0.70 wide on each side (1.4 -
            // 0.82 * 0.85), so a half width of 0.8 covers it.
            const auto from = base + (tip - base) * 0.82f;
            tipPath.startNewSubPath (from - side * 0.8f);
            tipPath.lineTo (tip - side * 0.55f);
            tipPath.lineTo (tip + side * 0.55f);
            tipPath.lineTo (from + side * 0.8f);
            tipPath.closeSubPath();
            g.setColour (inkFor (Skin::modern).accent);
            g.fillPath (tipPath);
        }

        g.drawImageAt (overlay, 0, 0);
    }
}

// Uses the vintage window alone, in coordinates that start at the mask's own corner: opaque white
// inside the rounded outline, alpha 0 outside.
void NeedleMeter::paintMask (juce::Image& mask)
{
    const auto g = geometryFor (Skin::vintage);
    shadeOver (mask, mask.getBounds(), 3, [&] (float x, float y)
               { return Rgba { 1.0f, 1.0f, 1.0f, roundedBoxDistance (g.window, g.corner, x, y) < 0.0f ? 1.0f : 0.0f }; });
}
} // namespace artgen
