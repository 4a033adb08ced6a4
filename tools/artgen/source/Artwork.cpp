/*
 * Turns catalogue entries into finished images for one skin. The constructor paints the bare panel
 * with its legends, knob shadows and housings, and later steps only copy from it. Strip painters
 * hand frames() a callback that draws one state of a control over a fresh cut-out of that panel,
 * while masks and lit lamps start from an empty canvas. renderResource() is the entry point that
 * picks the skin, and pictures of kind chrome bypass the panel altogether.
 */
#include "Artwork.h"

#include "Chrome.h"
#include "Lamps.h"
#include "Legends.h"
#include "Panel.h"

namespace artgen
{
namespace
{
    juce::Image paintBackground (Skin skin)
    {
        auto image = makeCanvas (editorWidth, editorHeight);
        paintPanelSurface (image, skin);
        {
            // The inner scope ends this Graphics before paintBranding() works on the image
            // directly.
            juce::Graphics g (image);
            paintLegends (g, skin);
        }
        paintBranding (image, skin);

        // Shadows belong to the panel and not to the knobs, so each strip frame cut from it
        // already carries the shadow. Controls for which makeKnob() yields nothing are skipped.
        for (auto control : editorControls())
            if (auto knob = makeKnob (control, skin))
                knob->paintShadow (image, controlCentre (control, skin));

        NeedleMeter::paintHousing (image, skin);
        paintLampHousing (image, skin, Control::threshold);
        paintLampHousing (image, skin, Control::overload);
        return image;
    }
} // namespace

SkinArtwork::SkinArtwork (Skin skinToUse)
    : skin (skinToUse)
    , panel (paintBackground (skinToUse))
{
}

// Builds a strip by cutting `origin` out of the panel once per frame, letting `paint` draw on the
// cut-out and placing it in its grid cell. `origin` must have the resource's frame size, or frames
// would overlap or leave gaps. `paint` runs before this returns, so callers may capture locals by
// reference.
juce::Image SkinArtwork::frames (const Resource& resource, juce::Rectangle<int> origin, const FramePainter& paint) const
{
    auto strip = makeCanvas (resource.width, resource.height);
    juce::Graphics g (strip);
    for (int i = 0; i < resource.frameCount(); ++i)
    {
        // getClippedImage() still refers to the panel's own pixels; without createCopy() each
        // frame would be painted into the panel and show up in the next one.
        auto frame = panel.getClippedImage (origin).createCopy();
        paint (frame, i);
        g.drawImageAt (frame, resource.frameArea (i).getX(), resource.frameArea (i).getY());
    }
    return strip;
}

juce::Image SkinArtwork::withControlsAtRest() const
{
    auto image = panel.createCopy();
    for (auto control : editorControls())
    {
        if (auto knob = makeKnob (control, skin))
        {
            const auto selector = control == Control::meter || control == Control::pad;
            // Selectors rest at value 0, and knobs at the fraction knobStrip() uses for the same
            // frame: slope has frame 20, so 20 / 99, about 0.202. Using the frame instead of the
            // exact default keeps the background equal to the strip.
            const auto angle = selector ? selectorAngle (0) : knobAngle ((float) defaultKnobFrame (control) / (float) (knobFrames - 1));
            knob->paint (image, controlCentre (control, skin), angle);
        }
    }

    const auto* needle = findResource (Kind::needleStrip, skin, Control::vuMeter);
    // The cell takes its size from the strip, because the vintage frame is 361 x 155 while the
    // control's bounds are 360 x 154. The lookup above finds an entry for both skins; removing
    // either from the table would leave `needle` null here.
    const auto cell = controlBounds (Control::vuMeter, skin).withSize (needle->frameWidth(), needle->frameHeight());
    auto rest = panel.getClippedImage (cell).createCopy();
    NeedleMeter (skin, panel).paintCell (rest, gainForNeedleFrame (0));
    juce::Graphics (image).drawImageAt (rest, cell.getX(), cell.getY());
    return image;
}

juce::Point<float> SkinArtwork::centreInFrame (Control control) const
{
    // Moves the centre from editor coordinates to those of a cut-out frame, whose origin is the
    // top left corner of the control's bounds.
    return controlCentre (control, skin) - controlBounds (control, skin).getPosition().toFloat();
}

juce::Image SkinArtwork::knobStrip (const Resource& resource) const
{
    const auto knob = makeKnob (resource.control, skin);
    const auto centre = centreInFrame (resource.control);
    return frames (resource, controlBounds (resource.control, skin), [&] (juce::Image& frame, int i)
                   { knob->paint (frame, centre, knobAngle ((float) i / (float) (knobFrames - 1))); });
}

juce::Image SkinArtwork::selectorStrip (const Resource& resource) const
{
    const auto knob = makeKnob (resource.control, skin);
    const auto centre = centreInFrame (resource.control);
    return frames (resource, controlBounds (resource.control, skin), [&] (juce::Image& frame, int row)
                   {
                       // Searches for the value stored in this row, the inverse of
                       // selectorRowForValue(). In the modern meter strip, row 1 shows value 2 and
                       // row 2 shows value 1. Each table is a permutation of 0 to 2, so exactly
                       // one knob is painted per frame.
                       for (int value = 0; value < 3; ++value)
                           if (selectorRowForValue (skin, resource.control, value) == row)
                               knob->paint (frame, centre, selectorAngle (value)); });
}

juce::Image SkinArtwork::knobMask (const Resource& resource) const
{
    auto mask = makeCanvas (resource.width, resource.height);
    // Shares its centre with the strip frames and takes its radius from the knob itself, so the
    // mask follows a change to either.
    paintDiscMask (mask, centreInFrame (resource.control), makeKnob (resource.control, skin)->reach());
    return mask;
}

juce::Image SkinArtwork::needleStrip (const Resource& resource) const
{
    const NeedleMeter meter (skin, panel);
    const auto cell = controlBounds (Control::vuMeter, skin).withSize (resource.frameWidth(), resource.frameHeight());
    return frames (resource, cell, [&] (juce::Image& frame, int i)
                   { meter.paintCell (frame, gainForNeedleFrame (i)); });
}

juce::Image SkinArtwork::lampStrip (const Resource& resource) const
{
    const auto centre = centreInFrame (resource.control);
    // Only frame 6 passes true, the same flag lampLit() uses for its single picture.
    return frames (resource, controlBounds (resource.control, skin), [&] (juce::Image& frame, int i)
                   { paintLampLens (frame, skin, resource.control, centre, i == 6); });
}

juce::Image SkinArtwork::lampLit (const Resource& resource) const
{
    auto image = makeCanvas (resource.width, resource.height);
    paintLampLens (image, skin, resource.control, image.getBounds().toFloat().getCentre(), true);
    return image;
}

juce::Image SkinArtwork::render (const Resource& resource) const
{
    switch (resource.kind)
    {
        case Kind::background:
            return withControlsAtRest();
        case Kind::knobStrip:
            return knobStrip (resource);
        case Kind::knobMask:
            return knobMask (resource);
        case Kind::selectorStrip:
            return selectorStrip (resource);
        case Kind::needleStrip:
            return needleStrip (resource);
        case Kind::needleMask:
        {
            auto mask = makeCanvas (resource.width, resource.height);
            NeedleMeter::paintMask (mask);
            return mask;
        }
        case Kind::lampStrip:
            return lampStrip (resource);
        case Kind::lampLit:
            return lampLit (resource);
        case Kind::chrome:
            break;
    }
    // Reached by the chrome case alone. The switch has no default, so a compiler can warn when a
    // new kind is not handled.
    return renderChrome (resource);
}

juce::Image renderResource (const Resource& resource, const SkinArtwork& vintage, const SkinArtwork& modern)
{
    // Tested before the skin, because chrome entries leave that field at its default, vintage,
    // without belonging to that skin.
    if (resource.kind == Kind::chrome)
        return renderChrome (resource);

    return (resource.skin == Skin::vintage ? vintage : modern).render (resource);
}

bool isOpaque (const Resource& resource)
{
    // The opaque kinds are those built from the panel; the others need their alpha channel for
    // their shape.
    switch (resource.kind)
    {
        case Kind::background:
        case Kind::knobStrip:
        case Kind::selectorStrip:
        case Kind::needleStrip:
        case Kind::lampStrip:
            return true;
        case Kind::knobMask:
        case Kind::needleMask:
        case Kind::lampLit:
        case Kind::chrome:
            break;
    }
    return false;
}
} // namespace artgen
