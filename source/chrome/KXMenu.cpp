#include "chrome/KXMenu.h"

#include "common/KXFonts.h"
#include "common/artwork/EditorArtwork.h"
#include "processor/HalcyonC480Processor.h"
#include "update/UpdateStatus.h"

#include <ArtworkData.h>

namespace
{
const juce::Colour panelColour (0xff222222);
const juce::Colour entryColour (0xfffaf2e3);
} // namespace

KXMenu::KXMenu (HalcyonC480Processor& p)
    : processor (&p)
{
    globalListener = std::make_unique<GlobalMouseListener<KXMenu>> (this);

    items.push_back ({ HALCYON_ARTWORK (KXIconUpdate_png), "Network failed", {}, false });
    items.push_back ({ HALCYON_ARTWORK (KXIconManual_png), "Manual", {}, true });
    items.push_back ({ HALCYON_ARTWORK (KXIconAbout_png), "About", {}, true });

    auto& updates = processor->getUpdateManager();
    items.push_back ({ HALCYON_ARTWORK (KXIconUpdate_png), "Check Now", [this, &updates]
                       {
                           updates.checkNow();
                           updateCheckRows(); },
                       false });
    items.push_back ({ {}, "Check for Updates Automatically", [this, &updates]
                       {
                           updates.setAutomatic (! updates.isAutomatic());
                           updateCheckRows(); },
                       true,
                       false });

    font = KXFonts::medium ((float) fontHeight);

    updateStatus.referTo (processor->updateNoticeValue);
    updateStatus.addListener (this);
    valueChanged (updateStatus);
}

KXMenu::~KXMenu()
{
    updateStatus.removeListener (this);
}

void KXMenu::valueChanged (juce::Value&)
{
    auto& entry = items[0];
    const auto status = updateStatusOf (updateStatus.getValue());
    const auto newer = status == UpdateStatus::newerVersion;
    entry.enabled = newer;
    entry.text = status == UpdateStatus::upToDate ? "Up to date!" : (newer ? "Update now!" : "Network failed");
    entry.image = newer ? HALCYON_ARTWORK (KXHeaderUpdateNotification_png) : HALCYON_ARTWORK (KXIconUpdate_png);
    updateCheckRows();
    repaint();
}

void KXMenu::updateCheckRows()
{
    auto& updates = processor->getUpdateManager();
    if (updateStatusOf (updateStatus.getValue()) == UpdateStatus::noAnswer && updates.isSwitchedOff())
        items[0].text = "Update Check Off";
    items[checkNowIndex].enabled = updates.canCheckNow();
    items[automaticIndex].tick = updates.isAutomatic();
    repaint();
}

double KXMenu::width() const
{
    auto widest = 0.0f;
    for (const auto& item : items)
        widest = juce::jmax (widest, font.getStringWidthFloat (item.text));
    const auto rowHeight = itemHeight - 2 * itemInsetY;
    return juce::jmax (menuWidth, 2 * insetX + 3 * itemInsetX + rowHeight + std::ceil (widest));
}

void KXMenu::setBoundsFromHeader (const juce::Rectangle<int>& headerBounds)
{
    setBounds (headerBounds.getX(), (int) (headerBounds.getBottom() - topOverlap), (int) width(), (int) (menuHeight() + topOverlap));
}

void KXMenu::show()
{
    setVisible (true);
    globalListener->activate (false);
}

void KXMenu::hide()
{
    setVisible (false);
    globalListener->deactivate();
}

void KXMenu::paint (juce::Graphics& g)
{
    g.setColour (panelColour.withAlpha (0.8f));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), (float) topOverlap);

    auto area = getLocalBounds();
    area.removeFromTop ((int) topOverlap);
    area = area.reduced ((int) insetX, (int) insetY);

    for (size_t i = 0; i < items.size(); ++i)
    {
        const auto& item = items[i];
        auto inner = area.removeFromTop ((int) itemHeight).reduced ((int) itemInsetX, (int) itemInsetY);
        const auto hovered = (int) i == hoveredIndex;
        const auto alpha = ! item.enabled ? 0.25f : (hovered ? 0.75f : 0.5f);

        g.setColour (entryColour.withAlpha (alpha));
        const auto icon = inner.withWidth (inner.getHeight()).toFloat();
        if (item.tick.has_value())
        {
            const auto box = icon.reduced (icon.getWidth() * 0.15f);
            g.drawRoundedRectangle (box, box.getWidth() * 0.15f, box.getWidth() * 0.08f);
            if (*item.tick)
            {
                juce::Path tick;
                tick.startNewSubPath (box.getRelativePoint (0.22f, 0.52f));
                tick.lineTo (box.getRelativePoint (0.43f, 0.74f));
                tick.lineTo (box.getRelativePoint (0.80f, 0.28f));
                g.strokePath (tick, juce::PathStrokeType (box.getWidth() * 0.12f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            }
        }
        else
        {
            EditorArtwork::drawWithin (g, item.image, icon, juce::RectanglePlacement::centred, alpha);
        }
        inner.removeFromLeft (inner.getHeight());
        inner.removeFromLeft ((int) itemInsetX);

        g.setFont (font);
        g.drawText (item.text, inner, juce::Justification::centredLeft, true);
    }
}

void KXMenu::setHoveredIndex (int index)
{
    if (index != hoveredIndex)
    {
        hoveredIndex = index;
        repaint();
    }
}

void KXMenu::mouseMove (const juce::MouseEvent& event)
{
    // The hover rows begin 31.2 pixels down, a little below the painted ones.
    const auto y = (int) (event.position.y - topOverlap - insetY);
    const auto rows = (int) ((double) items.size() * itemHeight);
    setHoveredIndex (y < 0 || y >= rows ? -1 : (int) (y / itemHeight));
}

void KXMenu::mouseExit (const juce::MouseEvent&)
{
    setHoveredIndex (-1);
}

void KXMenu::mouseDown (const juce::MouseEvent& event)
{
    if (! event.mods.isLeftButtonDown())
        return;

    if (hoveredIndex >= 0 && hoveredIndex < (int) items.size())
        if (auto& item = items[(size_t) hoveredIndex]; item.enabled && item.onClick)
            item.onClick();
}
