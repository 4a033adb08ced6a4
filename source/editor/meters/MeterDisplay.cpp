#include "editor/meters/MeterDisplay.h"

#include "editor/EditorArtwork.h"
#include "editor/FrameMath.h"

#include <BinaryData.h>

#include <cstring>

namespace
{
constexpr int needleColumns = 15;
const juce::Point<int> vintageNeedleCell { 361, 155 };
constexpr int vintageLampHeight = 73;
constexpr int vintageLampLitY = 438;

void drawWhole (juce::Graphics& g, const juce::Image& picture, juce::Rectangle<int> area)
{
    g.drawImage (picture, area.toFloat());
}

int pictureCode (int index, bool vintage) { return index * 2 + (vintage ? 1 : 0); }

/** The smallest rectangle holding every pixel in which two equally sized areas of one image differ. */
juce::Rectangle<int> differingArea (const juce::Image& image, juce::Rectangle<int> a, juce::Rectangle<int> b)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    const auto rowBytes = (size_t) (a.getWidth() * pixels.pixelStride);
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
        while (! differs (first))
            ++first;
        while (! differs (last))
            --last;

        top = top < 0 ? y : top;
        bottom = y;
        left = juce::jmin (left, first);
        right = juce::jmax (right, last);
    }

    return top < 0 ? juce::Rectangle<int>() : juce::Rectangle<int> (left, top, right - left + 1, bottom - top + 1);
}
} // namespace

VUMeter::VUMeter()
    : MeterDisplay (-16.0f)
    , vintageStrip (HALCYON_PICTURE (vuGrid_png))
    , modernStrip (HALCYON_PICTURE (vuGridC_png))
    , mask (HALCYON_PICTURE (VUmask_png))
{
}

juce::Rectangle<int> VUMeter::sourceCell (int frame, bool vintage) const
{
    // A vintage cell is one pixel larger than what is drawn of it.
    if (vintage)
        return FrameMath::cell (frame, needleColumns, vintageNeedleCell).withTrimmedRight (1).withTrimmedBottom (1);

    return FrameMath::cell (frame, needleColumns, { getWidth(), getHeight() });
}

void VUMeter::paint (juce::Graphics& g)
{
    const auto cell = sourceCell (FrameMath::needleFrame (level), state);

    if (state)
        g.reduceClipRegion (mask, juce::AffineTransform());

    g.drawImage (state ? vintageStrip : modernStrip, 0, 0, getWidth(), getHeight(), cell.getX(), cell.getY(), cell.getWidth(), cell.getHeight());
}

int VUMeter::shownPicture() const
{
    return pictureCode (FrameMath::needleFrame (level), state);
}

juce::Rectangle<int> VUMeter::changedArea (int before, int after) const
{
    // Frames of one skin differ only where the needle moved; each frame is drawn
    // at its own size, so the differing pixels are the area to repaint.
    const auto vintage = (after & 1) != 0;
    if (before < 0 || (before & 1) != (after & 1))
        return getLocalBounds();

    const auto& strip = vintage ? vintageStrip : modernStrip;
    const auto old = sourceCell (before / 2, vintage), now = sourceCell (after / 2, vintage);
    if (! strip.getBounds().contains (old) || ! strip.getBounds().contains (now) || now.withZeroOrigin() != getLocalBounds())
        return getLocalBounds();

    return differingArea (strip, old, now);
}

AttackIndicator::AttackIndicator()
    : MeterDisplay (0.0f)
    , vintageStrip (HALCYON_PICTURE (threshold_png))
    , modernLit (HALCYON_PICTURE (Thr12_png))
{
}

void AttackIndicator::paint (juce::Graphics& g)
{
    const auto lit = FrameMath::lampLit (level);

    if (state)
        g.drawImage (vintageStrip, 0, 0, getWidth(), getHeight(), 0, lit ? vintageLampLitY : 0, vintageStrip.getWidth(), vintageLampHeight);
    else if (lit)
        drawWhole (g, modernLit, getLocalBounds());
}

OLIndicator::OLIndicator()
    : MeterDisplay (0.0f)
    , vintageLit (HALCYON_PICTURE (Overload_new2_png))
    , modernLit (HALCYON_PICTURE (OverloadNew_png))
{
}

int AttackIndicator::shownPicture() const
{
    return pictureCode (FrameMath::lampLit (level) ? 1 : 0, state);
}

void OLIndicator::paint (juce::Graphics& g)
{
    if (FrameMath::lampLit (level))
        drawWhole (g, state ? vintageLit : modernLit, getLocalBounds());
}

int OLIndicator::shownPicture() const
{
    return pictureCode (FrameMath::lampLit (level) ? 1 : 0, state);
}
