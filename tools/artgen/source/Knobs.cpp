/*
 * Draws three styles of rotary knob, their soft shadows and a disc mask, sample by sample from
 * formulas. KnobPainter::paint turns each sample position into an offset from the centre and asks
 * the style's sample method for a colour, which comes from a surface normal built from the shape
 * and usually passed to the lighting code. Shapes are worked out in a frame that turns with the
 * pointer while normals stay in screen directions, which keeps highlights still as the angle
 * changes. Shadows are not part of paint, so a caller asks for them separately.
 */
#include "Knobs.h"

namespace artgen
{
namespace
{
    constexpr float pi = juce::MathConstants<float>::pi;
    const Rgba cream { 0.93f, 0.89f, 0.78f, 1.0f };
    const Rgba coral { 1.0f, 0.525f, 0.467f, 1.0f };

    juce::Rectangle<int> boxAround (juce::Point<float> centre, float radius)
    {
        return juce::Rectangle<float> (centre.x - radius, centre.y - radius, radius * 2.0f, radius * 2.0f)
            .getSmallestIntegerContainer()
            .expanded (2);
    }

    /** A point in the knob's own turned frame: x to the right of the pointer, y along it (up is negative). */
    juce::Point<float> unturned (float dx, float dy, float angle)
    {
        // Turns the offset back by angle. With the pointer at a quarter turn, facing right, the
        // offset (10, 0) becomes (0, -10), which is ten pixels up along the pointer.
        const auto c = std::cos (angle), s = std::sin (angle);
        return { dx * c + dy * s, -dx * s + dy * c };
    }

    /** Coverage of a stroke of half width w at signed distance d, for painted lines. */
    float lineCoverage (float d, float w) { return 1.0f - smoothstep (w - 0.6f, w + 0.6f, std::abs (d)); }

    //==============================================================================
    class BakeliteKnob final : public KnobPainter
    {
    public:
        BakeliteKnob (float radiusToUse, int flutesToUse)
            : radius (radiusToUse)
            , capRadius (radiusToUse * 0.66f)
            , flutes (flutesToUse)
            , small (radiusToUse < 40.0f)
        {
        }

        float reach() const override { return radius; }

    protected:
        float castHeight() const override { return radius * 0.13f; }

    private:
        // Distance from the centre to the cap's edge at an angle measured from the pointer. flutes
        // must not be zero, since it divides the circle; being a whole number, it lets the pattern
        // close without a seam.
        float capOutline (float localAngle) const
        {
            const auto period = 2.0f * pi / (float) flutes;
            // Folds the angle into one flute, from -0.5 to just under 0.5 with the groove at 0.
            // floor copes with negative angles too: -1.25 periods gives -0.75, then 0.25, then
            // -0.25.
            auto u = localAngle / period + 0.5f;
            u -= std::floor (u);
            u -= 0.5f;
            const auto width = 0.62f;
            const auto t = std::abs (u) / (width * 0.5f);
            // The squared bump has zero slope at its peak and at its ends, so the groove runs
            // smoothly into the round part. A cap radius of 40 drops by 8.5 per cent to 36.6 at a
            // groove's middle.
            const auto notch = t < 1.0f ? (1.0f - t * t) * (1.0f - t * t) : 0.0f;
            return capRadius * (1.0f - 0.085f * notch);
        }

        Rgba sample (float dx, float dy, float angle) const override
        {
            const auto r = std::sqrt (dx * dx + dy * dy);
            if (r > radius)
                return {};

            const auto view = lighting::viewFrom (dx, dy, radius * 5.0f);
            const auto radial = r > 0.0f ? juce::Point<float> (dx / r, dy / r) : juce::Point<float>();
            const auto phi = compassAngle (dx, dy);
            const auto local = phi - angle;
            const auto rc = capOutline (local);
            const auto p = unturned (dx, dy, angle);

            if (r < rc)
                return capSample (dx, dy, r, radial, local, rc, p, view);

            // Skirt: a shallow cone with a rounded outer edge.
            const auto edge = radius * 0.11f;
            const auto s = clamp01 ((r - (radius - edge)) / edge);
            const auto slope = std::max (0.14f, s * 0.97f);
            auto n = Vec3 { radial.x * slope, radial.y * slope, std::sqrt (std::max (0.02f, 1.0f - slope * slope)) }.normalised();

            // Fine knurling on the outer lip turns with the knob.
            if (! small && s > 0.0f)
            {
                // A whole number of ridges closes without a seam, and the factor s fades them in
                // across the lip. At a radius of 40 each ridge has about 2.1 pixels of rim, so
                // smaller knobs go without.
                const auto ridge = std::sin (local * 120.0f) * 0.22f * s;
                const juce::Point<float> tangent (-radial.y, radial.x);
                n = (n + Vec3 { tangent.x * ridge, tangent.y * ridge, 0.0f }).normalised();
            }

            const auto occlusion = 1.0f - 0.6f * std::exp (-(r - rc) / (radius * 0.05f));
            const auto lit = capShadow (dx, dy);
            auto colour = lighting::shade (Material::satinBakelite(), n, view, occlusion, lit);

            // Cream index line painted into a shallow groove.
            if (p.y < 0.0f && r > rc + radius * 0.05f && r < radius - edge * 0.5f)
            {
                const auto w = std::max (1.1f, radius * 0.026f);
                const auto cover = lineCoverage (p.x, w);
                const auto paint = lighting::shade (Material::paint (cream), n, view, occlusion, lit);
                colour = mix (colour, paint, cover);
            }

            return colour;
        }

        float capShadow (float dx, float dy) const
        {
            // Looks back along the shadow offset: if the shifted point falls within the cap, taken
            // here as a plain circle, this part of the skirt is shaded. The result runs from 0.25
            // in full shadow to 1 in the open; with a radius of 50 the blend spans about 28.4 to
            // 36.3 pixels.
            const auto o = lighting::shadowOffsetPerHeight() * (radius * 0.16f);
            const auto qx = dx - o.x, qy = dy - o.y;
            const auto q = std::sqrt (qx * qx + qy * qy);
            return 0.25f + 0.75f * smoothstep (capRadius * 0.92f - radius * 0.04f, capRadius * 0.98f + radius * 0.08f, q);
        }

        Rgba capSample (float dx, float dy, float r, juce::Point<float> radial, float local, float rc, juce::Point<float> p, Vec3 view) const
        {
            // Outward direction of the fluted outline.
            const auto delta = 0.002f;
            // Central difference giving how fast the edge radius changes with angle. Where it
            // grows clockwise the outward direction leans anticlockwise, hence the subtraction
            // below; without it the groove walls would be lit as if the cap were round.
            const auto slopeOfOutline = (capOutline (local + delta) - capOutline (local - delta)) / (2.0f * delta);
            const juce::Point<float> tangent (-radial.y, radial.x);
            auto outward = radial - tangent * (slopeOfOutline / std::max (r, 1.0f));
            outward /= std::max (0.001f, std::sqrt (outward.x * outward.x + outward.y * outward.y));

            const auto inside = rc - r;
            const auto bevel = capRadius * 0.2f;
            Vec3 n;
            if (inside < bevel)
            {
                // Quarter-round edge: the lean is greatest at the outline and 0 at the bevel's
                // inner end, so halfway in it is 0.5 and the upward part is 0.87. The limit of
                // 0.985 keeps the normal from lying flat.
                const auto s = 1.0f - inside / bevel;
                const auto h = std::min (0.985f, s);
                n = Vec3 { outward.x * h, outward.y * h, std::sqrt (1.0f - h * h) };
            }
            else
            {
                const auto dome = 0.3f * r / capRadius;
                n = Vec3 { radial.x * dome, radial.y * dome, 1.0f }.normalised();
            }

            auto colour = lighting::shade (Material::bakelite(), n, view);

            // A subtle polished disc in the middle of the cap.
            const auto dish = smoothstep (capRadius * 0.42f, capRadius * 0.40f, r);
            if (dish > 0.0f)
            {
                const auto dn = Vec3 { -radial.x * 0.06f, -radial.y * 0.06f, 1.0f }.normalised();
                colour = mix (colour, lighting::shade (Material::bakelite(), dn, view), dish * 0.8f);
            }

            if (small && p.y < 0.0f && r > capRadius * 0.18f && inside > bevel * 0.25f)
            {
                const auto cover = lineCoverage (p.x, std::max (1.0f, radius * 0.05f));
                colour = mix (colour, lighting::shade (Material::paint (cream), n, view), cover);
            }

            (void) dx;
            (void) dy;
            return colour;
        }

        float radius, capRadius;
        int flutes;
        bool small;
    };

    //==============================================================================
    float unevenCapsule (float x, float y, float r1, float r2, float h)
    {
        x = std::abs (x);
        // Signed distance to two circles joined by straight tangents, r1 at the origin and r2 at
        // height h. h must exceed the difference of the radii, or there is no such tangent and the
        // root below can fail.
        const auto b = (r1 - r2) / h;
        const auto a = std::sqrt (1.0f - b * b);
        const auto k = -b * x + a * y;
        if (k < 0.0f)
            return std::sqrt (x * x + y * y) - r1;
        if (k > a * h)
            return std::sqrt (x * x + (y - h) * (y - h)) - r2;
        return a * x + b * y - r1;
    }

    float smoothUnion (float a, float b, float k)
    {
        // Blends the joint where the two distances differ by less than k, which must be above
        // zero. The result drops by at most k / 4: with k = 10 and both distances at 3 it is 0.5,
        // which swells the joint outwards.
        const auto h = std::max (k - std::abs (a - b), 0.0f) / k;
        return std::min (a, b) - h * h * k * 0.25f;
    }

    class PointerKnob final : public KnobPainter
    {
    public:
        explicit PointerKnob (float lengthToUse)
            : length (lengthToUse)
        {
        }

        float reach() const override { return length; }

        // The base version would use reach, here the distance to the tip, and cast a disc far
        // wider than the body.
        void paintShadow (juce::Image& image, juce::Point<float> centre) const override
        {
            // The pointer turns, its shadow is mostly the round body's.
            paintDiscShadow (image, centre, length * 0.56f, length * 0.25f, 0.75f);
        }

    private:
        float distance (juce::Point<float> p) const
        {
            const auto body = std::sqrt (p.x * p.x + p.y * p.y) - length * 0.5f;
            // p.y is negated because the pointer side has negative y; the tail keeps the sign and
            // so grows the other way.
            const auto bar = unevenCapsule (p.x, -p.y, length * 0.36f, length * 0.12f, length * 0.86f);
            const auto tail = unevenCapsule (p.x, p.y, length * 0.36f, length * 0.26f, length * 0.3f);
            return smoothUnion (smoothUnion (body, bar, length * 0.14f), tail, length * 0.1f);
        }

        Rgba sample (float dx, float dy, float angle) const override
        {
            const auto p = unturned (dx, dy, angle);
            const auto d = distance (p);
            if (d > 0.0f)
                return {};

            // Slope of the distance field, which points away from the nearest edge towards the
            // outside. It is brought to unit length below, so the usual division by the step is
            // left out.
            const auto e = 0.01f;
            const auto gx = distance ({ p.x + e, p.y }) - distance ({ p.x - e, p.y });
            const auto gy = distance ({ p.x, p.y + e }) - distance ({ p.x, p.y - e });
            // Back to screen orientation.
            const auto c = std::cos (angle), s = std::sin (angle);
            auto ox = gx * c - gy * s, oy = gx * s + gy * c;
            const auto len = std::max (1.0e-6f, std::sqrt (ox * ox + oy * oy));
            ox /= len;
            oy /= len;

            const auto bevel = length * 0.3f;
            // t is 1 at the edge and 0 from 0.3 of the length inwards. Squaring keeps the top flat
            // for longer: halfway down the bevel the lean is 0.25 instead of 0.5.
            const auto t = clamp01 (1.0f + d / bevel);
            const auto h = std::min (0.97f, t * t);
            const auto n = Vec3 { ox * h, oy * h, std::sqrt (1.0f - h * h) };
            const auto view = lighting::viewFrom (dx, dy, length * 6.0f);
            auto colour = lighting::shade (Material::bakelite(), n, view);

            if (p.y < -length * 0.22f && p.y > -length * 0.9f && d < -length * 0.06f)
            {
                const auto cover = lineCoverage (p.x, std::max (1.2f, length * 0.035f));
                colour = mix (colour, lighting::shade (Material::paint (cream), n, view), cover);
            }

            return colour;
        }

        float length;
    };

    //==============================================================================
    class MachinedKnob final : public KnobPainter
    {
    public:
        MachinedKnob (float radiusToUse, int knurlsToUse)
            : radius (radiusToUse)
            , knurls (knurlsToUse)
        {
        }

        float reach() const override { return radius; }

    protected:
        float castHeight() const override { return radius * 0.15f; }
        Rgba sample (float dx, float dy, float angle) const override
        {
            const auto r = std::sqrt (dx * dx + dy * dy);
            if (r > radius)
                return {};

            const auto radial = r > 0.0f ? juce::Point<float> (dx / r, dy / r) : juce::Point<float>();
            const juce::Point<float> tangent (-radial.y, radial.x);
            const auto view = lighting::viewFrom (dx, dy, radius * 5.0f);
            const auto phi = compassAngle (dx, dy);
            const auto local = phi - angle;
            const auto p = unturned (dx, dy, angle);

            // Zone limits from the middle out: the spun top, the polished chamfer, and the point
            // where the knurled rim starts to round over. With a radius of 50 they fall at 38, 42
            // and 47.5.
            const auto top = radius * 0.76f, chamfer = radius * 0.84f, lip = radius * 0.95f;

            if (r < top)
                return topSample (r, phi, p, view);

            if (r < chamfer)
            {
                const auto n = tiltedNormal (radial.x, radial.y, 0.9f);
                return lighting::shade (Material::chrome(), n, view);
            }

            // Knurled rim; grooves turn with the knob.
            const auto groove = std::sin (local * (float) knurls);
            auto slope = 0.12f;
            if (r > lip)
                slope += (r - lip) / (radius - lip) * 0.85f;
            auto n = Vec3 { radial.x * slope, radial.y * slope, 1.0f };
            n = (n + Vec3 { tangent.x * groove * 0.55f, tangent.y * groove * 0.55f, 0.0f }).normalised();
            auto m = Material::aluminium();
            m.albedo = Rgba::grey (0.34f);
            const auto occlusion = 0.75f + 0.25f * std::abs (groove);
            return lighting::shade (m, n, view, occlusion);
        }

    private:
        // Computes brightness directly instead of through lighting::shade. The finish depends on
        // the screen angle phi and the radius, so it stays still while the knob turns; the pointer
        // is drawn from p and moves.
        Rgba topSample (float r, float phi, juce::Point<float> p, Vec3 view) const
        {
            // Spun finish: concentric tool marks and the bow-tie highlight they make.
            const auto keyAzimuth = compassAngle (lighting::key().x, lighting::key().y);
            const auto c = std::cos (phi - keyAzimuth);
            // Squaring the cosine gives two opposite lobes, towards the key light and away from
            // it. The sixth power narrows them: 45 degrees off the axis, 0.5 becomes about 0.016.
            const auto bow = std::pow (c * c, 6.0f);
            const auto rings = noise::value (r * 0.9f, 3.0f, 11) - 0.5f + (noise::hash ((int) (r * 3.0f), 5, 17) - 0.5f) * 0.6f;
            const auto level = 0.60f + 0.30f * bow + 0.05f * rings - 0.05f * (r / radius);
            auto colour = Rgba::grey (level);
            colour.b += 0.015f;

            // Coral pointer, engraved and filled.
            if (p.y < -radius * 0.2f && p.y > -radius * 0.71f)
            {
                const auto w = std::max (1.2f, radius * 0.045f);
                const auto cover = lineCoverage (p.x, w);
                // The wider band minus the line leaves a thin border on each side. It is darkened
                // before the coral goes on, so the line looks sunk into the metal.
                const auto groove = lineCoverage (p.x, w + 1.0f) - cover;
                colour = mix (colour, colour * 0.55f, groove * 0.6f);
                colour = mix (colour, coral, cover);
            }

            (void) view;
            // The scaling and mixing above may have changed alpha, and the top has to be opaque.
            colour.a = 1.0f;
            return colour;
        }

        float radius;
        int knurls;
    };
} // namespace

void KnobPainter::paint (juce::Image& image, juce::Point<float> centre, float angle) const
{
    // Large knobs have enough pixels per feature for four samples a pixel.
    const auto samples = reach() > 80.0f ? 2 : 3;
    shadeOver (image, boxAround (centre, reach() + 1.0f), samples, [&] (float x, float y)
               { return sample (x - centre.x, y - centre.y, angle); });
}

void KnobPainter::paintShadow (juce::Image& image, juce::Point<float> centre) const
{
    paintDiscShadow (image, centre, reach(), castHeight(), 0.8f);
}

void paintDiscShadow (juce::Image& image, juce::Point<float> centre, float radius, float height, float strength)
{
    const auto offset = lighting::shadowOffsetPerHeight() * height;
    const auto soft = height * 0.6f + 2.0f;
    // The cast shadow is shifted and may not cover the whole contact shadow, so the area takes in
    // both.
    const auto box = boxAround (centre + offset, radius + soft * 2.0f).getUnion (boxAround (centre, radius + 6.0f));
    shadeOver (image, box, 1, [&] (float x, float y)
               {
                   const auto cast = centre.getDistanceFrom ({ x - offset.x, y - offset.y });
                   const auto contact = centre.getDistanceFrom ({ x, y });
                   const auto a1 = 1.0f - smoothstep (radius - soft, radius + soft * 1.3f, cast);
                   const auto a2 = 1.0f - smoothstep (radius - 0.5f, radius + 3.5f, contact);
                   // Stacks the two shadows as separate layers, so together they cannot pass full
                   // black. At strength 0.8, with both at their darkest, layers of 0.44 and 0.48
                   // give about 0.71.
                   const auto a = 1.0f - (1.0f - a1 * 0.55f * strength) * (1.0f - a2 * 0.6f * strength);
                   return Rgba { 0.0f, 0.0f, 0.0f, a }; });
}

void paintDiscMask (juce::Image& image, juce::Point<float> centre, float radius)
{
    shadeOver (image, boxAround (centre, radius + 2.0f), 3, [&] (float x, float y)
               {
                   const auto d = centre.getDistanceFrom ({ x, y });
                   return Rgba { 1.0f, 1.0f, 1.0f, d < radius + 1.0f ? 1.0f : 0.0f }; });
}

// A radius below 40 selects the small form, with a line across the cap and no knurling on the lip.
std::unique_ptr<KnobPainter> makeBakeliteKnob (float radius, int flutes)
{
    return std::make_unique<BakeliteKnob> (radius, flutes);
}

std::unique_ptr<KnobPainter> makePointerKnob (float length) { return std::make_unique<PointerKnob> (length); }

std::unique_ptr<KnobPainter> makeMachinedKnob (float radius, int knurls)
{
    return std::make_unique<MachinedKnob> (radius, knurls);
}
} // namespace artgen
