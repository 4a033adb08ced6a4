/*
 * Draws the needle meter and two lamps from ready-made pictures and works out how little of them
 * to repaint. FrameMath turns the level into a needle frame or a lit state, which shownPicture()
 * packs with the skin into one number. The base class compares that number with the last one and,
 * when it differs, asks changedArea() what to repaint; the needle narrows this to the pixels that
 * differ, while the lamps keep the whole area. paint() must choose its picture from the same level
 * and skin as shownPicture(), or a change would stay undrawn.
 */
#include "editor/meters/MeterDisplay.h"

#include "artwork/EditorArtwork.h"
#include "editor/FrameMath.h"

#include <ArtworkData.h>

#include <cstring>

namespace
{
constexpr int needleColumns = 15, needleRows = 14;
constexpr int vintageLitFrame = 6; // of the twelve stacked lamp frames: the unlit one is frame 0

// Frame 100 gives 201 in the vintage skin and 200 in the modern one; halving either gives the
// frame back. No code is negative for a frame from 0 up, which leaves -1 free to mean that nothing
// has been shown yet.
int pictureCode (int index, bool vintage) { return index * 2 + (vintage ? 1 : 0); }

/** The smallest rectangle holding every pixel in which two equally sized areas of one image differ. */
juce::Rectangle<int> differingArea (const juce::Image& image, juce::Rectangle<int> a, juce::Rectangle<int> b)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    const auto rowBytes = (size_t) (a.getWidth() * pixels.pixelStride);
    // A top of -1 means that no differing row was found. Left and right start beyond the opposite
    // edges, so the first differing row sets both.
    int top = -1, bottom = -1, left = a.getWidth(), right = -1;

    for (int y = 0; y < a.getHeight(); ++y)
    {
        const auto* rowA = pixels.getPixelPointer (a.getX(), a.getY() + y);
        const auto* rowB = pixels.getPixelPointer (b.getX(), b.getY() + y);
        if (std::memcmp (rowA, rowB, rowBytes) == 0)
            continue;

        auto differs = [&] (int x)
        { return std::memcmp (rowA + x * pixels.pixelStride, rowB + x * pixels.pixelStride, (size_t) pixels.pixelStride) != 0; };
        int first = 0, last = a.getWidth() - 1;
        // The row is known to differ somewhere, so both scans stop inside it without a bounds
        // test.
        while (! differs (first))
            ++first;
        while (! differs (last))
            --last;

        top = top < 0 ? y : top;
        bottom = y;
        left = juce::jmin (left, first);
        right = juce::jmax (right, last);
    }

    // The edges are inclusive, hence the added 1: columns 3 to 7 are 5 wide. The result is
    // relative to the corner of the areas, not to the image.
    return top < 0 ? juce::Rectangle<int>() : juce::Rectangle<int> (left, top, right - left + 1, bottom - top + 1);
}
} // namespace

// A vintage needle cell is one pixel larger than what is drawn of it.
const Artwork VUMeter::vintageNeedle { HalcyonArtwork::vuGrid_png, HalcyonArtwork::vuGrid_pngSize, needleColumns, needleRows, HalcyonArtwork::VUmask_png, HalcyonArtwork::VUmask_pngSize, { 360, 154 } };
// Both needle strips have the same 15 by 14 grid, so one frame number serves either skin.
const Artwork VUMeter::modernNeedle { HalcyonArtwork::vuGridC_png, HalcyonArtwork::vuGridC_pngSize, needleColumns, needleRows };
const Artwork AttackIndicator::vintageLamp { HalcyonArtwork::threshold_png, HalcyonArtwork::threshold_pngSize, 1, 12 };
const Artwork AttackIndicator::modernLit = HALCYON_ARTWORK (Thr12_png);
const Artwork OLIndicator::vintageLit = HALCYON_ARTWORK (Overload_new2_png);
const Artwork OLIndicator::modernLit = HALCYON_ARTWORK (OverloadNew_png);

VUMeter::VUMeter()
    : MeterDisplay (-16.0f)
{
}

std::vector<PlacedArtwork> VUMeter::getArtwork (bool vintage) const
{
    return { { vintage ? vintageNeedle : modernNeedle, {}, FrameMath::needleFrame (level) } };
}

void VUMeter::paint (juce::Graphics& g)
{
    EditorArtwork::drawFrame (g, *this, state ? vintageNeedle : modernNeedle, FrameMath::needleFrame (level));
}

int VUMeter::shownPicture() const
{
    return pictureCode (FrameMath::needleFrame (level), state);
}

juce::Rectangle<int> VUMeter::changedArea (int before, int after) const
{
    // Frames of one skin differ only where the needle moved: the differing device pixels of
    // the two prepared frames, as local coordinates, are the area to repaint.
    const auto vintage = (after & 1) != 0;
    // At the first drawing, or after a change of skin, there is no earlier frame of the same strip
    // to compare with. Here and below, the whole display is the fallback: it costs more drawing
    // but leaves no old needle behind.
    if (before < 0 || (before & 1) != (after & 1))
        return getLocalBounds();

    const auto* frames = EditorArtwork::findFrames (*this, vintage ? vintageNeedle : modernNeedle, (double) juce::Component::getApproximateScaleFactorForComponent (this));
    if (frames == nullptr || ! frames->frames.isValid())
        return getLocalBounds();

    const auto old = frames->frameArea (before / 2), now = frames->frameArea (after / 2);
    // differingArea() reads pixels without checking bounds, so both frames must lie inside the
    // image.
    if (! frames->frames.getBounds().contains (old) || ! frames->frames.getBounds().contains (now))
        return getLocalBounds();

    const auto changed = differingArea (frames->frames, old, now);
    if (changed.isEmpty())
        return {};

    const auto s = frames->scale;
    const auto toLocal = [&] (int device, int deviceOrigin, int designOrigin)
    { return (double) (deviceOrigin + device) / s - designOrigin; };
    // The near edges round down and the far edges up, so that partly covered pixels are included.
    // At scale 2, with device origin 10 and design origin 3, a change from 5 to 12 gives 4.5 to 8
    // and so 4 to 8, before one more pixel is added on each side.
    const auto left = (int) std::floor (toLocal (changed.getX(), frames->deviceOrigin.x, frames->designOrigin.x));
    const auto top = (int) std::floor (toLocal (changed.getY(), frames->deviceOrigin.y, frames->designOrigin.y));
    const auto right = (int) std::ceil (toLocal (changed.getRight(), frames->deviceOrigin.x, frames->designOrigin.x));
    const auto bottom = (int) std::ceil (toLocal (changed.getBottom(), frames->deviceOrigin.y, frames->designOrigin.y));
    return juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom).expanded (1).getIntersection (getLocalBounds());
}

AttackIndicator::AttackIndicator()
    : MeterDisplay (0.0f)
{
}

std::vector<PlacedArtwork> AttackIndicator::getArtwork (bool vintage) const
{
    return { { vintage ? vintageLamp : modernLit, {}, -1 } };
}

void AttackIndicator::paint (juce::Graphics& g)
{
    const auto lit = FrameMath::lampLit (level);

    if (state)
        EditorArtwork::drawFrame (g, *this, vintageLamp, lit ? vintageLitFrame : 0);
    else if (lit)
        EditorArtwork::drawFrame (g, *this, modernLit, 0);
}

OLIndicator::OLIndicator()
    : MeterDisplay (0.0f)
{
}

std::vector<PlacedArtwork> OLIndicator::getArtwork (bool vintage) const
{
    return { { vintage ? vintageLit : modernLit, {}, -1 } };
}

int AttackIndicator::shownPicture() const
{
    // There are four codes: 0 and 1 unlit, 2 and 3 lit, the odd ones vintage. A level that moves
    // without crossing the threshold keeps its code and causes no repaint.
    return pictureCode (FrameMath::lampLit (level) ? 1 : 0, state);
}

void OLIndicator::paint (juce::Graphics& g)
{
    if (FrameMath::lampLit (level))
        EditorArtwork::drawFrame (g, *this, state ? vintageLit : modernLit, 0);
}

int OLIndicator::shownPicture() const
{
    // A lamp that goes out changes the code too, from 3 to 1 in the vintage skin. Its area is then
    // repainted, and since paint() draws nothing, what lies behind it shows again.
    return pictureCode (FrameMath::lampLit (level) ? 1 : 0, state);
}
