/*
 * Builds and runs the drop-down menu, a list of rows drawn by hand whose texts, ticks and enabled
 * states are refreshed from the processor and its update manager. mouseMove turns the pointer's
 * height into hoveredIndex, paint highlights that row and mouseDown runs its action. While the
 * menu is shown, a global listener hides it on the next press, after the row under the pointer has
 * acted. Rows are found by position, so the order in which the constructor adds them must match
 * the indices used elsewhere.
 */
#include "chrome/KXMenu.h"

#include "common/KXFonts.h"
#include "artwork/EditorArtwork.h"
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

    // Disabled until valueChanged learns of a newer version. A row whose action is empty does
    // nothing in mouseDown.
    items.push_back ({ HALCYON_ARTWORK (KXIconUpdate_png), "Network failed", {}, false });
    items.push_back ({ HALCYON_ARTWORK (KXIconManual_png), "Manual", {}, true });
    items.push_back ({ HALCYON_ARTWORK (KXIconAbout_png), "About", {}, true });
    items.push_back ({ {}, "Oversampling", [this]
                       { showOversamplingMenu(); },
                       true });
    // Only after its row exists, since it writes into the list by index.
    updateOversamplingBadge();

    auto& updates = processor->getUpdateManager();
    items.push_back ({ HALCYON_ARTWORK (KXIconUpdate_png), "Check Now", [this, &updates]
                       {
                           updates.checkNow();
                           updateCheckRows(); },
                       false });
    // Having a tick value at all, even false, makes this a row with a box. The real setting is
    // read by updateCheckRows, which the valueChanged call below reaches.
    items.push_back ({ {}, "Check for Updates Automatically", [this, &updates]
                       {
                           updates.setAutomatic (! updates.isAutomatic());
                           updateCheckRows(); },
                       true,
                       false });

    font = KXFonts::medium ((float) fontHeight);

    updateStatus.referTo (processor->updateNoticeValue);
    updateStatus.addListener (this);
    // Adding a listener reports nothing by itself, so the first status is applied by hand, once
    // all the rows it touches are there.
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
    // After the text is set, because this may replace "Network failed" with a more exact one.
    updateCheckRows();
    repaint();
}

namespace
{
juce::String factorText (int factor)
{
    return factor > 1 ? juce::String (factor) + "x" : juce::String ("Off");
}
} // namespace

juce::PopupMenu KXMenu::makeOversamplingMenu() const
{
    juce::PopupMenu choices;
    const auto requested = processor->getRequestedOversampling();
    for (int index = 0; index < 3; ++index)
    {
        const auto factor = ParamIDs::oversamplingFactor (index);
        // Ids start at 1 because a dismissed popup answers 0; showOversamplingMenu takes the 1 off
        // again. The tick marks the requested factor, even when another is in effect.
        choices.addItem (index + 1, factorText (factor), true, factor == requested);
    }
    // A line to read only: it is disabled, and its id is below those the callback accepts.
    if (const auto inEffect = processor->getOversamplingInEffect(); inEffect != requested)
        choices.addItem (-1, factorText (inEffect) + " in effect at this sample rate", false, false);
    return choices;
}

// With 4 requested and 2 in effect this gives "4x (2x in effect)"; with 2 for both, just "2x".
juce::String KXMenu::oversamplingValueText() const
{
    const auto requested = processor->getRequestedOversampling();
    const auto inEffect = processor->getOversamplingInEffect();
    return factorText (requested) + (inEffect != requested ? " (" + factorText (inEffect) + " in effect)" : juce::String());
}

void KXMenu::updateOversamplingBadge()
{
    items[oversamplingItem].badge = factorText (processor->getOversamplingInEffect());
}

void KXMenu::showOversamplingMenu()
{
    // The answer comes after this method has returned, so the callback holds a pointer that turns
    // null if the menu is deleted meanwhile. Id 2, for instance, requests index 1.
    juce::Component::SafePointer<KXMenu> safe (this);
    makeOversamplingMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                                          [safe] (int chosen)
                                          {
                                              if (safe == nullptr || chosen < 1)
                                                  return;
                                              safe->processor->setRequestedOversampling (chosen - 1);
                                              safe->updateOversamplingBadge();
                                              safe->repaint();
                                          });
}

void KXMenu::updateCheckRows()
{
    auto& updates = processor->getUpdateManager();
    // With the check switched off, a missing answer is no network failure, so the row says so.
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
    // Three item insets: before the icon, between icon and text, and after the text. The icon is a
    // square as high as the row's inner part, hence rowHeight as a width.
    return juce::jmax (menuWidth, 2 * insetX + 3 * itemInsetX + rowHeight + std::ceil (widest));
}

void KXMenu::setBoundsFromHeader (const juce::Rectangle<int>& headerBounds)
{
    // The menu starts topOverlap above the header's lower edge and is taller by as much, so its
    // visible rows still begin below the header. The bounds must be in the coordinates of the
    // menu's parent.
    setBounds (headerBounds.getX(), (int) (headerBounds.getBottom() - topOverlap), (int) width(), (int) (menuHeight() + topOverlap));
}

void KXMenu::show()
{
    updateOversamplingBadge();
    setVisible (true);
    // False means that no press is ignored: the very next one closes the menu.
    globalListener->activate (false);
}

void KXMenu::hide()
{
    setVisible (false);
    // The listener calls hide on a press and then deactivates itself as well; removing it twice
    // does no harm.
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
        // Disabled wins over hovered, so a row that cannot be used does not light up.
        const auto alpha = ! item.enabled ? 0.25f : (hovered ? 0.75f : 0.5f);

        g.setColour (entryColour.withAlpha (alpha));
        const auto icon = inner.withWidth (inner.getHeight()).toFloat();
        g.setFont (font);
        // A tick value takes precedence over an image, and the badge is drawn only for a row with
        // neither.
        if (item.tick.has_value())
        {
            const auto box = icon.reduced (icon.getWidth() * 0.15f);
            g.drawRoundedRectangle (box, box.getWidth() * 0.15f, box.getWidth() * 0.08f);
            if (*item.tick)
            {
                juce::Path tick;
                // The points are fractions of the box, so the mark scales with it: in a box 20
                // wide it runs from (4.4, 10.4) down to (8.6, 14.8) and up to (16, 5.6).
                tick.startNewSubPath (box.getRelativePoint (0.22f, 0.52f));
                tick.lineTo (box.getRelativePoint (0.43f, 0.74f));
                tick.lineTo (box.getRelativePoint (0.80f, 0.28f));
                g.strokePath (tick, juce::PathStrokeType (box.getWidth() * 0.12f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            }
        }
        else if (item.image.isValid())
        {
            EditorArtwork::drawWithin (g, item.image, icon, juce::RectanglePlacement::centred, alpha);
        }
        else
        {
            // The badge may reach half an inset past the icon's square on each side, and be
            // squeezed to 0.6 of its width, before it is shortened.
            g.drawFittedText (item.badge, icon.toNearestInt().expanded ((int) itemInsetX / 2, 0), juce::Justification::centred, 1, 0.6f);
        }
        inner.removeFromLeft (inner.getHeight());
        inner.removeFromLeft ((int) itemInsetX);

        g.drawText (item.text, inner, juce::Justification::centredLeft, true);
    }
}

void KXMenu::setHoveredIndex (int index)
{
    if (index != hoveredIndex)
    {
        // Read before hoveredIndex is overwritten. Only leaving the oversampling row clears the
        // help line; moves between other rows leave it alone.
        const auto left = hoveredIndex == (int) oversamplingItem;
        hoveredIndex = index;
        repaint();
        if (onHelp && index == (int) oversamplingItem)
            onHelp ("Oversampling: the compressor at 2 or 4 times the rate, without aliasing (adds latency)", oversamplingValueText());
        else if (onHelp && left)
            onHelp ({}, {});
    }
}

void KXMenu::mouseMove (const juce::MouseEvent& event)
{
    // The hover rows begin 31.2 pixels down, a little below the painted ones.
    const auto y = (int) (event.position.y - topOverlap - insetY);
    const auto rows = (int) ((double) items.size() * itemHeight);
    // Above the first row or below the last gives -1, no row. The cast cuts towards zero, so a
    // pointer less than a pixel above the first row still counts as on it.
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

    // Acts on the row last hovered and not on the press's own position, so it relies on mouseMove
    // having run before.
    if (hoveredIndex >= 0 && hoveredIndex < (int) items.size())
        if (auto& item = items[(size_t) hoveredIndex]; item.enabled && item.onClick)
            item.onClick();
}
