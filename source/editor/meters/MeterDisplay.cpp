#include "editor/meters/MeterDisplay.h"

#include "editor/EditorArtwork.h"
#include "editor/FrameMath.h"

#include <BinaryData.h>

#define PICTURE(id) EditorArtwork::get (BinaryData::id, BinaryData::id##Size)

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
} // namespace

VUMeter::VUMeter()
    : MeterDisplay (-16.0f)
    , vintageStrip (PICTURE (vuGrid_png))
    , modernStrip (PICTURE (vuGridC_png))
    , mask (PICTURE (VUmask_png))
{
}

void VUMeter::paint (juce::Graphics& g)
{
    const auto frame = FrameMath::needleFrame (level);

    if (state)
    {
        // A vintage cell is one pixel larger than what is drawn of it.
        const auto cell = FrameMath::cell (frame, needleColumns, vintageNeedleCell);
        g.reduceClipRegion (mask, juce::AffineTransform());
        g.drawImage (vintageStrip, 0, 0, getWidth(), getHeight(), cell.getX(), cell.getY(), cell.getWidth() - 1, cell.getHeight() - 1);
    }
    else
    {
        const auto cell = FrameMath::cell (frame, needleColumns, { getWidth(), getHeight() });
        g.drawImage (modernStrip, 0, 0, getWidth(), getHeight(), cell.getX(), cell.getY(), cell.getWidth(), cell.getHeight());
    }
}

AttackIndicator::AttackIndicator()
    : MeterDisplay (0.0f)
    , vintageStrip (PICTURE (threshold_png))
    , modernLit (PICTURE (Thr12_png))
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
    , vintageLit (PICTURE (Overload_new2_png))
    , modernLit (PICTURE (OverloadNew_png))
{
}

void OLIndicator::paint (juce::Graphics& g)
{
    if (FrameMath::lampLit (level))
        drawWhole (g, state ? vintageLit : modernLit, getLocalBounds());
}
