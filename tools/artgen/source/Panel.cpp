/*
 * Paints the panel by evaluating a colour function at sample points and blending the result into
 * the image through shadeOver. paintPanelSurface lays down the finish first, then the edge light,
 * the rack slots with their screws, and last the handles or the grooves, depending on the skin.
 * paintBranding adds the names and must run after it, because the finish fills the whole image and
 * would cover them. Nothing is kept between calls: the noise depends only on position and seed, so
 * the same image size and skin give the same pattern.
 */
#include "Panel.h"

#include "Typesetter.h"

namespace artgen
{
namespace
{
    constexpr float pi = juce::MathConstants<float>::pi;

    /** Hammertone: enamel sprayed so that it dries into shallow dimples with a metallic sheen. */
    Rgba hammertone (float x, float y)
    {
        // Dividing by 10 and 3.6 makes the dimple cells 10 px and 3.6 px wide. The two seeds
        // differ so that the layers do not line up.
        const auto big = noise::dimpleSlope (x / 10.0f, y / 10.0f, 0.13f, 3);
        const auto fine = noise::dimpleSlope (x / 3.6f, y / 3.6f, 0.12f, 5);
        // The scaled slopes become the tilt of the normal. Half a 10 px cell away from a lone
        // dimple point the slope is 2 * 0.5 = 1, which gives a tilt of 0.14, about 8 degrees.
        const auto dx = big.x * 0.14f + fine.x * 0.03f;
        const auto dy = big.y * 0.14f + fine.y * 0.03f;
        const auto n = Vec3 { dx, dy, 1.0f }.normalised();

        const auto mottle = noise::fbm (x / 90.0f, y / 90.0f, 3, 9) - 0.5f;
        // The hash takes whole pixel coordinates, so a pixel gets a single flake value however
        // many samples fall inside it.
        const auto flake = noise::hash ((int) x, (int) y, 21) - 0.5f;

        const auto m = Material::make ({ 0.245f + mottle * 0.03f, 0.275f + mottle * 0.03f, 0.295f + mottle * 0.025f, 1.0f },
                                       0.62f,
                                       0.62f,
                                       0.06f,
                                       0.55f,
                                       18.0f,
                                       0.10f,
                                       { 0.85f, 0.9f, 0.95f, 1.0f });
        auto c = lighting::shade (m, n, lighting::viewFrom (x - 1500.0f, y - 300.0f, 4000.0f));
        // Rgba addition keeps the left operand's alpha, so the flake changes brightness only, by
        // about 0.011 up or down.
        return c + Rgba::grey (flake * 0.022f);
    }

    /** Anodised aluminium, brushed along its length. */
    Rgba anodised (float x, float y)
    {
        // The noise is stretched about 260 px along x but only about 1.1 px along y, which turns
        // it into horizontal brush lines. The hair layer does the same at 40 px by less than half
        // a pixel.
        const auto streak = noise::value (x / 260.0f, y * 0.9f, 31) - 0.5f;
        const auto hair = noise::value (x / 40.0f, y * 2.3f, 37) - 0.5f;
        const auto grain = noise::hash ((int) x, (int) y, 41) - 0.5f;
        // A broad highlight: 1 at x = 1200, 0.5 at x = 2700 and 0 at x = 4200.
        const auto sheen = 0.5f + 0.5f * std::cos ((x - 1200.0f) / 3000.0f * pi);
        const auto fall = y / 600.0f;
        const auto v = 0.118f + 0.012f * streak + 0.008f * hair + 0.006f * grain + 0.022f * sheen - 0.02f * fall;
        return { v, v + 0.003f, v + 0.009f, 1.0f };
    }

    /** Light and shadow along the panel's outer edges. */
    Rgba edges (float x, float y, float width, float height)
    {
        // Each weight is 1 on its outer edge and reaches 0 within 3 px (top, left) or 4 px
        // (bottom, right).
        const auto top = 1.0f - smoothstep (0.0f, 3.0f, y);
        const auto left = 1.0f - smoothstep (0.0f, 3.0f, x);
        const auto bottom = smoothstep (height - 4.0f, height, y);
        const auto right = smoothstep (width - 4.0f, width, x);
        const auto light = std::max (top, left);
        const auto dark = std::max (bottom, right);
        // Only the stronger effect is painted, so corners where a lit and a shaded edge meet do
        // not get both. In the middle of the panel both are 0 and the result has zero alpha, which
        // shadeOver skips.
        if (light > dark)
            return Rgba::grey (1.0f, light * 0.18f);
        return Rgba::grey (0.0f, dark * 0.5f);
    }

    void paintRackSlot (juce::Image& image, juce::Point<float> centre, Skin skin)
    {
        // Half the slot's size; the painted area is 1.3 times larger to leave room for the 1.5 px
        // lip outside it.
        const auto half = juce::Point<float> (22.0f, 11.0f);
        shadeOver (image, juce::Rectangle<float> (centre - half * 1.3f, centre + half * 1.3f).getSmallestIntegerContainer(), 3, [&] (float x, float y)
                   {
                       // Rounded slot; its upper wall shades the inside.
                       const auto dx = std::max (0.0f, std::abs (x - centre.x) - (half.x - half.y));
                       const auto dy = y - centre.y;
                       // Signed distance to the slot's outline, negative inside. 22 px to the side
                       // of the centre dx is 22 - 11 = 11, so d is 0: exactly on the rounded end.
                       const auto d = std::sqrt (dx * dx + dy * dy) - half.y;
                       if (d > 0.0f)
                           return Rgba::grey (1.0f, skin == Skin::vintage ? 0.12f * (1.0f - smoothstep (0.0f, 1.5f, d)) * (dy > 0 ? 1.0f : 0.0f) : 0.0f);
                       // Runs from 0 at the upper wall to 1 at the lower one, so the inside
                       // brightens from 0.02 to 0.07.
                       const auto depth = smoothstep (-half.y, half.y, dy);
                       return Rgba::grey (0.02f + 0.05f * depth, 1.0f); });
    }

    // The order matters: the shadow lies under everything, and the bar comes last so that it
    // covers the middle of both mounts.
    void paintHandle (juce::Image& image, float x, float top, float bottom)
    {
        const auto radius = 15.0f;
        const auto mountRadius = 22.0f;

        // Shadow on the panel: the bar stands 40 px off it.
        const auto offset = lighting::shadowOffsetPerHeight() * 40.0f;
        // The shadow reaches 37 px from its axis, and this area clips it. It fits while the offset
        // stays between -23 and 43 px in x and between -3 and 43 px in y; a taller handle may need
        // a larger area.
        shadeOver (image, juce::Rectangle<float> (x - 60.0f, top - 40.0f, 140.0f, bottom - top + 120.0f).getSmallestIntegerContainer(), 1, [&] (float px, float py)
                   {
                       // The sample is moved back by the offset instead of moving the bar.
                       // Clamping y to the bar's span measures the distance to a line segment,
                       // which rounds the shadow's ends.
                       const auto sx = px - offset.x, sy = juce::jlimit (top, bottom, py - offset.y);
                       const auto d = std::sqrt ((sx - x) * (sx - x) + (py - offset.y - sy) * (py - offset.y - sy));
                       const auto a = (1.0f - smoothstep (radius - 10.0f, radius + 22.0f, d)) * 0.5f;
                       return Rgba { 0.0f, 0.0f, 0.0f, a }; });

        for (auto my : { top, bottom })
        {
            paintDiscShadow (image, { x, my }, mountRadius, 8.0f, 0.9f);
            shadeOver (image, juce::Rectangle<float> (x - mountRadius - 2, my - mountRadius - 2, mountRadius * 2 + 4, mountRadius * 2 + 4).getSmallestIntegerContainer(), 3, [&] (float px, float py)
                       {
                           const auto dx = px - x, dy = py - my;
                           const auto r = std::sqrt (dx * dx + dy * dy);
                           if (r > mountRadius)
                               return Rgba {};
                           // The mount is flat up to 55 % of its radius (12.1 px), then curves
                           // down to a slope of 1.6 at the rim, about 58 degrees.
                           const auto t = clamp01 ((r - mountRadius * 0.55f) / (mountRadius * 0.45f));
                           const auto n = tiltedNormal (dx, dy, t * 1.6f);
                           return lighting::shade (Material::chrome(), n, lighting::viewFrom (dx, dy, 300.0f)); });
        }

        // The bar: a chrome cylinder along the panel's height, rounded into the mounts.
        shadeOver (image, juce::Rectangle<float> (x - radius - 2, top, radius * 2 + 4, bottom - top).getSmallestIntegerContainer(), 3, [&] (float px, float py)
                   {
                       // Position across the bar, -1 to 1. The normal below completes it to a unit
                       // vector, so the bar's middle faces the viewer and its sides face outwards.
                       const auto u = (px - x) / radius;
                       if (std::abs (u) > 1.0f)
                           return Rgba {};
                       const auto n = Vec3 { u, 0.0f, std::sqrt (std::max (0.0f, 1.0f - u * u)) };
                       // 300 is the middle of the 140 to 460 span the handles are painted with, so
                       // it has to follow if they move.
                       const auto v = lighting::viewFrom (px - x, (py - 300.0f) * 0.3f, 600.0f);
                       return lighting::shade (Material::chrome(), n, v); });
    }
} // namespace

void paintScrew (juce::Image& image, juce::Point<float> centre, float radius, float turn, Skin skin)
{
    // Comes before the head, whose samples beyond the radius are transparent and leave this shadow
    // visible.
    paintDiscShadow (image, centre, radius, radius * 0.25f, 0.8f);
    const auto c = std::cos (turn), s = std::sin (turn);
    shadeOver (image, juce::Rectangle<float> (centre.x - radius - 2, centre.y - radius - 2, radius * 2 + 4, radius * 2 + 4).getSmallestIntegerContainer(), 3, [&] (float x, float y)
               {
                   const auto dx = x - centre.x, dy = y - centre.y;
                   const auto r = std::sqrt (dx * dx + dy * dy);
                   if (r > radius)
                       return Rgba {};

                   // Turns the sample into the screw's own frame. With a turn of 0 the slot lies
                   // horizontally; y points down, so a positive turn in radians rotates it
                   // clockwise.
                   const auto along = dx * c + dy * s, across = -dx * s + dy * c;
                   const auto view = lighting::viewFrom (dx, dy, radius * 8.0f);
                   if (skin == Skin::vintage)
                   {
                       // Chrome dome with a slot.
                       const auto n = tiltedNormal (dx, dy, 0.9f * r / radius + 0.05f);
                       auto colour = lighting::shade (Material::chrome(), n, view);
                       // Product of a mask across the slot and one along it. For a 15 px head it
                       // is fully dark within 1.5 px of the centre line, gone at 2.4 px, and fades
                       // out lengthwise between 11.7 and 12.9 px.
                       const auto slot = (1.0f - smoothstep (radius * 0.10f, radius * 0.16f, std::abs (across))) * (1.0f - smoothstep (radius * 0.78f, radius * 0.86f, std::abs (along)));
                       return mix (colour, Rgba::grey (0.05f), slot);
                   }

                   // Black button head with a hex socket.
                   const auto n = tiltedNormal (dx, dy, r > radius * 0.8f ? 0.9f : 0.12f);
                   auto m = Material::satinBakelite();
                   m.albedo = Rgba::grey (0.06f);
                   auto colour = lighting::shade (m, n, view);
                   const auto a = std::atan2 (across, along);
                   const auto sector = pi / 3.0f;
                   // Distance from the centre to the hexagon's outline at this angle. The cosine
                   // is 1 in the middle of a side and smallest at a corner: for a 15 px head the
                   // outline lies 5.4 px out at 30 degrees and about 6.2 px at 0. Folding with abs
                   // is allowed because the hexagon is symmetric.
                   const auto hexRadius = radius * 0.36f / std::cos (std::fmod (std::abs (a), sector) - sector * 0.5f);
                   const auto hole = 1.0f - smoothstep (hexRadius - 0.7f, hexRadius + 0.7f, r);
                   return mix (colour, Rgba::grey (0.015f), hole); });
}

void paintPanelSurface (juce::Image& image, Skin skin)
{
    const auto w = (float) image.getWidth(), h = (float) image.getHeight();
    shadeOver (image, image.getBounds(), 1, [&] (float x, float y)
               { return skin == Skin::vintage ? hammertone (x, y) : anodised (x, y); });
    // A second pass, blended over the finish, so both skins share the same edge treatment.
    shadeOver (image, image.getBounds(), 1, [&] (float x, float y)
               { return edges (x, y, w, h); });

    const float slotX[] { 52.0f, w - 52.0f };
    const float slotY[] { 62.0f, h - 62.0f };
    // Gives every screw its own angle: 0.35, 1.25, 2.15 and 3.05 radians, going down the left side
    // and then the right.
    int index = 0;
    for (auto x : slotX)
    {
        for (auto y : slotY)
        {
            paintRackSlot (image, { x, y }, skin);
            paintScrew (image, { x - 6.0f, y }, 15.0f, 0.35f + 0.9f * (float) index++, skin);
        }
    }

    // The vintage panel gets handles and returns here; the grooves below belong to the other
    // finish.
    if (skin == Skin::vintage)
    {
        paintHandle (image, 112.0f, 140.0f, 460.0f);
        paintHandle (image, w - 100.0f, 140.0f, 460.0f);
        return;
    }

    // Machined grooves between the groups of controls, symmetric about the meter.
    const auto axis = controlBounds (Control::vuMeter, skin).toFloat().getCentreX();
    // Distances from the meter's centre line, giving four grooves that follow the meter if it
    // moves sideways.
    for (auto offset : { 567.0f, 874.0f })
    {
        for (auto x : { axis - offset, axis + offset })
        {
            shadeOver (image, juce::Rectangle<float> (x - 3.0f, 40.0f, 6.0f, h - 80.0f).getSmallestIntegerContainer(), 3, [&] (float px, float py)
                       {
                           // Fades the groove in and out over 30 px at both ends.
                           const auto fade = smoothstep (40.0f, 70.0f, py) * (1.0f - smoothstep (h - 70.0f, h - 40.0f, py));
                           if (px < x - 1.0f || px > x + 1.5f)
                               return Rgba {};
                           return px < x + 0.8f ? Rgba::grey (0.0f, 0.55f * fade) : Rgba::grey (1.0f, 0.07f * fade); });
        }
    }
}

void paintBranding (juce::Image& image, Skin skin)
{
    // Only the horizontal centre follows the meter; the heights of the plate and the names are
    // fixed pixel values.
    const auto meter = controlBounds (Control::vuMeter, skin).toFloat();
    const auto cx = meter.getCentreX();
    juce::Graphics g (image);

    if (skin == Skin::vintage)
    {
        // Engraved brass plate over the meter.
        const auto plate = juce::Rectangle<float> (cx - 250.0f, 112.0f, 500.0f, 50.0f);
        const auto body = plate.reduced (0.5f);
        shadeOver (image, plate.expanded (8.0f).getSmallestIntegerContainer(), 1, [&] (float x, float y)
                   {
                       const auto inside = body.contains (x, y);
                       // Distance to the nearest edge of the plate, meaningful only inside it,
                       // where it drives the bevel.
                       const auto d = std::min ({ x - body.getX(), body.getRight() - x, y - body.getY(), body.getBottom() - y });
                       if (! inside)
                       {
                           // Outside the plate only its shadow is painted: the sample is moved
                           // back by (3, 4), and its distance to the plate sets the alpha, from
                           // 0.45 down to 0 at 6 px.
                           const auto sx = x - 3.0f, sy = y - 4.0f;
                           const auto dx = std::max ({ body.getX() - sx, sx - body.getRight(), 0.0f });
                           const auto dy = std::max ({ body.getY() - sy, sy - body.getBottom(), 0.0f });
                           return Rgba::grey (0.0f, 0.45f * (1.0f - smoothstep (0.0f, 6.0f, std::sqrt (dx * dx + dy * dy))));
                       }
                       const auto brush = noise::value (x / 70.0f, y * 1.7f, 51) - 0.5f;
                       auto m = Material::brass();
                       m.albedo = m.albedo * (1.0f + brush * 0.25f);
                       // The slope falls from 0.8 at the edge to 0 at 4 px inside; 2 px in it is
                       // 0.4.
                       const auto bevel = d < 4.0f ? 0.8f * (1.0f - d / 4.0f) : 0.0f;
                       // The side whose bevel the sample lies on. In a corner both nx and ny are
                       // set, giving a diagonal tilt that tiltedNormal keeps at the same slope.
                       const auto nx = x - body.getX() < 4.0f ? -1.0f : (body.getRight() - x < 4.0f ? 1.0f : 0.0f);
                       const auto ny = y - body.getY() < 4.0f ? -1.0f : (body.getBottom() - y < 4.0f ? 1.0f : 0.0f);
                       const auto n = bevel > 0.0f ? tiltedNormal (nx, ny, bevel) : Vec3 { 0.0f, 0.0f, 1.0f };
                       // 137 is the plate's vertical centre, 112 + 25, and must change with it.
                       return lighting::shade (m, n, lighting::viewFrom (x - cx, (y - 137.0f) * 4.0f, 700.0f)); });
        for (auto sx : { plate.getX() + 16.0f, plate.getRight() - 16.0f })
            paintScrew (image, { sx, plate.getCentreY() }, 7.0f, 0.8f, Skin::vintage);

        const auto title = Typesetter::line (Typesetter::medium (25.0f, 0.12f), "KX Halcyon 480 Levelkeeper", plate.getCentre());
        // The pale copy goes first, 1 px lower, so that only a thin light rim shows under the dark
        // letters and they look cut into the brass.
        g.setColour (juce::Colour (0x66fff2c8));
        g.fillPath (title, juce::AffineTransform::translation (0.0f, 1.0f));
        g.setColour (juce::Colour (0xff20160a));
        g.fillPath (title);

        inkFor (skin).print (g, Typesetter::line (Typesetter::medium (30.0f, 0.34f), "Kaleidobox", { cx, 432.0f }));
        return;
    }

    const auto ink = inkFor (skin);
    ink.print (g, Typesetter::line (Typesetter::light (34.0f, 0.10f), "KX Halcyon 480 Levelkeeper", { cx, 110.0f }));
    ink.print (g, Typesetter::line (Typesetter::medium (24.0f, 0.42f), "Kaleidobox", { cx, 420.0f }));
}
} // namespace artgen
