/*
 * Draws the pictures that belong to neither skin, such as logos, icons, the skin switch and the
 * preset bar, as vector shapes on a blank canvas. renderChrome() creates the canvas at the
 * catalogue's size and picks a painter by file name; the painters add to that image. Most
 * coordinates are fixed pixels chosen for those sizes, so a change of size in the catalogue needs
 * a matching change here. Steps that erase pixels must come before anything else is drawn on the
 * same image, an order the logo painters and renderAppIcon() rely on.
 */
#include "Chrome.h"

#include "Raster.h"
#include "Typesetter.h"

#include <functional>
#include <map>

namespace artgen
{
namespace
{
    const juce::Colour bar (0xff222222), grey (0xffbcbcbc), cream (0xfffaf3e3), coral (0xffff8677);
    constexpr float pi = juce::MathConstants<float>::pi;

    juce::PathStrokeType roundStroke (float width)
    {
        return { width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
    }

    /** The maker's mark: a hexagon of six prism facets, as in a kaleidoscope. */
    void paintMonogram (juce::Graphics& g, juce::Point<float> centre, float radius)
    {
        // Opacity falls to 0.34 at the facet opposite the first and rises again, so the mark fades
        // evenly on both sides.
        const float alphas[] { 1.0f, 0.78f, 0.56f, 0.34f, 0.56f, 0.78f };
        for (int i = 0; i < 6; ++i)
        {
            // Facets span 60 degrees each. Subtracting a quarter turn puts the first corner
            // straight up, as y grows downwards, and the coral facet lies to the right of it.
            const auto a0 = pi / 3.0f * (float) i - pi / 2.0f, a1 = a0 + pi / 3.0f;
            juce::Path facet;
            facet.addTriangle (centre, centre + juce::Point<float> (std::cos (a0), std::sin (a0)) * radius, centre + juce::Point<float> (std::cos (a1), std::sin (a1)) * radius);
            g.setColour (i == 0 ? coral : cream.withAlpha (alphas[i]));
            g.fillPath (facet);
        }
    }

    // Draws the path in white on a canvas of the same size, then uses the mask's alpha as the
    // share to remove from each pixel. The image must be in ARGB format, because its pixels are
    // accessed as PixelARGB below.
    void clearPath (juce::Image& image, const juce::Path& path)
    {
        // Punches a path out of an image (sets its pixels transparent, anti-aliased).
        auto mask = makeCanvas (image.getWidth(), image.getHeight());
        {
            // This Graphics has to end before the mask's pixels are read, hence the scope.
            juce::Graphics m (mask);
            m.setColour (juce::Colours::white);
            m.fillPath (path);
        }
        juce::Image::BitmapData src (mask, juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData dst (image, juce::Image::BitmapData::readWrite);
        for (int y = 0; y < image.getHeight(); ++y)
        {
            for (int x = 0; x < image.getWidth(); ++x)
            {
                // Full coverage (255) keeps 0 and erases the pixel, no coverage keeps 255 and
                // leaves it unchanged, and an edge pixel of alpha 128 keeps about half. PixelARGB
                // is premultiplied, so the colour channels are scaled along with the alpha.
                const auto keep = 255 - src.getPixelColour (x, y).getAlpha();
                auto* p = reinterpret_cast<juce::PixelARGB*> (dst.getPixelPointer (x, y));
                p->multiplyAlpha (keep);
            }
        }
    }

    // Paints the mark and then clears three lines through its centre, which separate the six
    // facets. The lines erase whatever lies beneath them, so call this on an empty image and add
    // other content afterwards.
    void monogramWithCuts (juce::Image& image, juce::Point<float> centre, float radius)
    {
        {
            juce::Graphics g (image);
            paintMonogram (g, centre, radius);
        }
        juce::Path cuts;
        // Three full diameters cover all six shared edges. They run 2 pixels past the corners so
        // that the cut is open at the rim.
        for (int i = 0; i < 3; ++i)
        {
            const auto a = pi / 3.0f * (float) i - pi / 2.0f;
            const auto d = juce::Point<float> (std::cos (a), std::sin (a)) * (radius + 2.0f);
            cuts.startNewSubPath (centre - d);
            cuts.lineTo (centre + d);
        }
        juce::Path outline;
        // The cut is 7.5 % of the radius, 2.25 pixels for the header's radius of 30, but at least
        // 1.5, so it stays visible below a radius of 20. The stroke is turned into an outline
        // because clearPath() fills its path.
        juce::PathStrokeType (std::max (1.5f, radius * 0.075f)).createStrokedPath (outline, cuts);
        clearPath (image, outline);
    }

    void headerLogo (juce::Image& image)
    {
        // The monogram goes first, since its cuts would also erase lettering already in their way.
        monogramWithCuts (image, { 37.5f, 37.5f }, 30.0f);
        juce::Graphics g (image);
        g.setColour (cream);
        g.fillPath (Typesetter::line (Typesetter::medium (39.0f, 0.03f), "Kaleidobox", { 84.0f, 37.5f }, juce::Justification::left));
    }

    void footerLogo (juce::Image& image)
    {
        monogramWithCuts (image, { 42.0f, 37.5f }, 33.0f);
    }

    void productLogo (juce::Image& image)
    {
        const auto h = (float) image.getHeight();
        const juce::Point<float> sun (356.0f, h * 0.5f);
        const auto radius = 300.0f;

        // Emblem: a sun over calm water, halcyon days.
        {
            juce::Graphics g (image);
            juce::Path disc;
            disc.addEllipse (sun.x - radius, sun.y - radius, radius * 2.0f, radius * 2.0f);
            g.saveState();
            // Clipping to the disc lets the sky and the water bars be plain full-width shapes that
            // end on the circle. The saved state is restored afterwards to drop the clip.
            g.reduceClipRegion (disc);
            g.setColour (coral);
            g.fillRect (juce::Rectangle<float> (sun.x - radius, sun.y - radius, radius * 2.0f, radius * 1.02f));
            g.setColour (cream);
            for (int i = 0; i < 6; ++i)
            {
                // Six bars, 46 pixels apart, thin out from 26 to 11 pixels towards the bottom. The
                // coral ends 6 pixels below the centre, so the gaps between the bars stay
                // transparent.
                const auto y = sun.y + 40.0f + (float) i * 46.0f;
                const auto thickness = 26.0f - (float) i * 3.0f;
                g.fillRoundedRectangle (sun.x - radius, y, radius * 2.0f, thickness, thickness * 0.5f);
            }
            g.restoreState();
        }

        juce::Graphics g (image);
        const auto left = 760.0f;
        const auto available = (float) image.getWidth() - left - 20.0f;
        auto title = Typesetter::light (400.0f, 0.0f);
        const auto titleWidth = Typesetter::width (title, "Halcyon 480");
        // The title is measured at height 400 and shrunk in proportion if it is too wide, never
        // enlarged. At the catalogue's width of 3249, 2469 pixels are available; a title 3000 wide
        // would drop to a height of about 329.
        title = title.withHeight (400.0f * std::min (1.0f, available / titleWidth));
        g.setColour (cream);
        g.fillPath (Typesetter::line (title, "Halcyon 480", { left, h * 0.40f }, juce::Justification::left));

        const auto capTitle = Typesetter::capHeight (title);
        // Placed from the title's final cap height, so the second line moves up with a title that
        // had to shrink.
        const auto lineY = h * 0.40f + capTitle * 0.5f + 120.0f;
        g.setColour (coral);
        g.fillPath (Typesetter::line (Typesetter::medium (112.0f, 0.3f), "KX", { left + 8.0f, lineY }, juce::Justification::left));
        g.setColour (grey);
        g.fillPath (Typesetter::line (Typesetter::medium (112.0f, 0.42f), "LEVELKEEPER", { left + 260.0f, lineY }, juce::Justification::left));
    }

    void strokeIcon (juce::Image& image, const juce::Path& path, float width, juce::Colour colour)
    {
        juce::Graphics g (image);
        g.setColour (colour);
        g.strokePath (path, roundStroke (width));
    }

    void updateIcon (juce::Image& image)
    {
        // Circular arrows.
        const juce::Point<float> c (45.0f, 37.5f);
        const auto r = 24.0f;
        juce::Path p;
        for (int half = 0; half < 2; ++half)
        {
            // Each half turn is shortened by 0.35 radians at both ends, which leaves a gap of 0.7
            // between one arrow's tip and the other's tail.
            const auto start = pi * (float) half + 0.35f;
            const auto end = start + pi - 0.7f;
            juce::Path arc;
            arc.addCentredArc (c.x, c.y, r, r, 0.0f, start, end, true);
            p.addPath (arc);
            // JUCE measures arc angles clockwise from the top, so x uses the sine and y the
            // negated cosine. The tangent is the direction of travel at the tip and the normal
            // points outwards; the two barbs start 11 pixels back and 9 to either side.
            const auto tip = juce::Point<float> (c.x + r * std::sin (end), c.y - r * std::cos (end));
            const auto tangent = juce::Point<float> (std::cos (end), std::sin (end));
            const auto normal = juce::Point<float> (std::sin (end), -std::cos (end));
            p.startNewSubPath (tip - tangent * 11.0f + normal * 9.0f);
            p.lineTo (tip);
            p.lineTo (tip - tangent * 11.0f - normal * 9.0f);
        }
        strokeIcon (image, p, 7.0f, cream);
    }

    void manualIcon (juce::Image& image)
    {
        juce::Path page;
        page.addRoundedRectangle (11.0f, 8.0f, 44.0f, 59.0f, 6.0f);
        for (int i = 0; i < 3; ++i)
        {
            page.startNewSubPath (22.0f, 26.0f + (float) i * 12.0f);
            // The last line of text is shorter, 14 pixels instead of 22, like the end of a
            // paragraph.
            page.lineTo (i == 2 ? 36.0f : 44.0f, 26.0f + (float) i * 12.0f);
        }
        strokeIcon (image, page, 6.0f, cream);
    }

    void aboutIcon (juce::Image& image)
    {
        juce::Path ring;
        ring.addEllipse (8.0f, 8.0f, 59.0f, 59.0f);
        ring.startNewSubPath (37.5f, 34.0f);
        ring.lineTo (37.5f, 52.0f);
        strokeIcon (image, ring, 6.0f, cream);
        // The dot is a filled shape, so it can't go through strokeIcon() with the ring and the
        // stem.
        juce::Graphics g (image);
        g.setColour (cream);
        g.fillEllipse (33.5f, 18.5f, 8.0f, 8.0f);
    }

    void closeIcon (juce::Image& image)
    {
        juce::Path x;
        x.startNewSubPath (9.0f, 9.0f);
        x.lineTo (29.0f, 29.0f);
        x.startNewSubPath (29.0f, 9.0f);
        x.lineTo (9.0f, 29.0f);
        strokeIcon (image, x, 4.5f, cream);
    }

    void arrowIcon (juce::Image& image, bool up)
    {
        const auto cx = 59.0f, cy = 45.0f, half = 27.0f, rise = 14.0f;
        juce::Path p;
        // The sign flips the chevron about cy. With up, s is -1 and the tip lies at 45 - 14 = 31,
        // above the ends at 59.
        const auto s = up ? -1.0f : 1.0f;
        p.startNewSubPath (cx - half, cy - s * rise);
        p.lineTo (cx, cy + s * rise);
        p.lineTo (cx + half, cy - s * rise);
        strokeIcon (image, p, 11.0f, cream);
    }

    juce::Path heartPath()
    {
        juce::Path p;
        // Starts at the bottom point and goes round clockwise. The right half mirrors the left
        // about x = 30 (12 pairs with 48, 6 with 54), so a point moved on one side must be moved
        // on the other.
        p.startNewSubPath (30.0f, 50.0f);
        p.cubicTo (12.0f, 38.0f, 4.0f, 28.0f, 6.0f, 18.0f);
        p.cubicTo (8.0f, 8.0f, 22.0f, 3.0f, 30.0f, 14.0f);
        p.cubicTo (38.0f, 3.0f, 52.0f, 8.0f, 54.0f, 18.0f);
        p.cubicTo (56.0f, 28.0f, 48.0f, 38.0f, 30.0f, 50.0f);
        p.closeSubPath();
        return p;
    }

    void heartIcon (juce::Image& image, bool solid)
    {
        juce::Graphics g (image);
        if (solid)
        {
            g.setColour (coral);
            // Both states use the same path, so the heart keeps its place when one picture
            // replaces the other.
            g.fillPath (heartPath());
            return;
        }
        g.setColour (grey);
        g.strokePath (heartPath(), roundStroke (4.5f));
    }

    void updateNotice (juce::Image& image)
    {
        juce::Graphics g (image);
        g.setColour (coral);
        g.fillEllipse (17.0f, 6.5f, 62.0f, 62.0f);
        juce::Path arrow;
        arrow.startNewSubPath (48.0f, 19.0f);
        arrow.lineTo (48.0f, 47.0f);
        arrow.startNewSubPath (36.0f, 36.0f);
        arrow.lineTo (48.0f, 48.0f);
        arrow.lineTo (60.0f, 36.0f);
        arrow.startNewSubPath (34.0f, 56.0f);
        arrow.lineTo (62.0f, 56.0f);
        g.setColour (bar);
        g.strokePath (arrow, roundStroke (6.0f));
    }

    /** The skin switch as the header shows it: labels either side of a small toggle. */
    void skinSwitch (juce::Image& image, bool vintageOn)
    {
        juce::Graphics g (image);
        const auto font = Typesetter::medium (26.0f, 0.15f);
        const auto w = (float) image.getWidth(), h = (float) image.getHeight();
        const auto body = juce::Rectangle<float> (55.0f, 33.0f).withCentre ({ w * 0.5f, h * 0.5f });
        g.setColour (grey);
        g.drawRoundedRectangle (body, 2.0f, 2.0f);
        const auto inner = body.reduced (2.0f);
        // The knob fills the left or the right half of the inner box: 55 less 2 on either side
        // leaves 51, so 25.5 pixels. The label on the active side is drawn at full strength and
        // the other at half.
        g.fillRoundedRectangle (vintageOn ? inner.withWidth (inner.getWidth() * 0.5f) : inner.withTrimmedLeft (inner.getWidth() * 0.5f), 2.0f);
        g.setColour (grey.withAlpha (vintageOn ? 1.0f : 0.5f));
        g.fillPath (Typesetter::line (font, "VINTAGE", { body.getX() - 12.0f, h * 0.5f }, juce::Justification::right));
        g.setColour (grey.withAlpha (vintageOn ? 0.5f : 1.0f));
        g.fillPath (Typesetter::line (font, "MODERN", { body.getRight() + 12.0f, h * 0.5f }, juce::Justification::left));
    }

    void presetBackground (juce::Image& image)
    {
        juce::Graphics g (image);
        // The inset of 1.5 pixels leaves room for the 2-pixel outline, which reaches 1 pixel
        // beyond the box.
        const auto box = image.getBounds().toFloat().reduced (1.5f);
        g.setColour (juce::Colours::black.withAlpha (0.32f));
        g.fillRoundedRectangle (box, 14.0f);
        g.setColour (grey.withAlpha (0.28f));
        g.drawRoundedRectangle (box, 14.0f, 2.0f);
        // Dividers at the heart and arrow cells of the preset bar.
        const auto side = std::floor (1.09375f * box.getHeight() * 1.2f);
        g.setColour (grey.withAlpha (0.18f));
        for (auto x : { side, (float) image.getWidth() - side })
            g.fillRect (juce::Rectangle<float> (x - 1.0f, 14.0f, 2.0f, (float) image.getHeight() - 28.0f));
    }
} // namespace

juce::Image renderAppIcon (int size)
{
    const auto s = (float) size;
    auto monogram = makeCanvas (size, size); // its cuts are cleared, so it is drawn apart from the tile
    monogramWithCuts (monogram, { s * 0.5f, s * 0.5f }, s * 0.33f);

    auto image = makeCanvas (size, size);
    juce::Graphics g (image);
    g.setColour (juce::Colour (0xff1e2024));
    g.fillRoundedRectangle (s * 0.04f, s * 0.04f, s * 0.92f, s * 0.92f, s * 0.18f);
    g.drawImageAt (monogram, 0, 0);
    return image;
}

juce::Image renderChrome (const Resource& resource)
{
    static const std::map<juce::String, std::function<void (juce::Image&)>> painters {
        { "KXHeaderLogo.png", headerLogo },
        { "KXFooterLogo.png", footerLogo },
        { "halcyon_logo.png", productLogo },
        { "KXIconUpdate.png", updateIcon },
        { "KXIconManual.png", manualIcon },
        { "KXIconAbout.png", aboutIcon },
        { "KXIconX.png", closeIcon },
        { "KXIconArrowUp.png", [] (juce::Image& i)
          { arrowIcon (i, true); } },
        { "KXIconArrowDown.png", [] (juce::Image& i)
          { arrowIcon (i, false); } },
        { "KXHeaderIconHeartOutline.png", [] (juce::Image& i)
          { heartIcon (i, false); } },
        { "KXHeaderIconHeartSolid.png", [] (juce::Image& i)
          { heartIcon (i, true); } },
        { "KXHeaderUpdateNotification.png", updateNotice },
        { "KXHeaderAdvancedOn.png", [] (juce::Image& i)
          { skinSwitch (i, true); } },
        { "KXHeaderAdvancedOff.png", [] (juce::Image& i)
          { skinSwitch (i, false); } },
        { "KXHeaderPresetBG.png", presetBackground },
    };

    auto image = makeCanvas (resource.width, resource.height);
    if (auto it = painters.find (resource.fileName); it != painters.end())
        it->second (image);
    return image;
}
} // namespace artgen
