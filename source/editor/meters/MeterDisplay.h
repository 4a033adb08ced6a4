#pragma once

#include "artwork/Artwork.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** A read-only display fed by the editor's meter timer: a level and the skin
    to draw it in (true: vintage). Setting either does not repaint; the timer
    repaints after feeding all displays. */
class MeterDisplay : public juce::Component
{
public:
    explicit MeterDisplay (float initialLevel)
        : level (initialLevel)
    {
        setInterceptsMouseClicks (false, false);
    }

    void setLevel (float newLevel) noexcept { level = newLevel; }
    void setState (bool vintage) noexcept { state = vintage; }

    float getLevel() const noexcept { return level; }
    bool getState() const noexcept { return state; }

    /** Every picture the display draws in a skin (true: vintage), with the frame it shows now. */
    virtual std::vector<PlacedArtwork> getArtwork (bool vintage) const = 0;

    /** Repaints what the current level and skin change on screen, and nothing
        when they show the same picture as before: a steady meter costs no
        drawing. Returns the area marked for repainting. */
    juce::Rectangle<int> repaintChanges()
    {
        const auto picture = shownPicture();
        const auto area = picture != lastPicture ? changedArea (lastPicture, picture) : juce::Rectangle<int>();
        lastPicture = picture;
        if (! area.isEmpty())
            repaint (area);
        return area;
    }

protected:
    /** What the display shows for its level and skin: the skin in the lowest bit. */
    virtual int shownPicture() const = 0;
    /** The area that differs between two shown pictures; the whole display by default. */
    virtual juce::Rectangle<int> changedArea (int, int) const { return getLocalBounds(); }

    float level;
    bool state = false;

private:
    int lastPicture = -1;
};

/** The needle meter: one of 210 frames of a strip, linear in gain from 0.1 to 1.52. */
class VUMeter : public MeterDisplay
{
public:
    VUMeter();
    void paint (juce::Graphics&) override;
    std::vector<PlacedArtwork> getArtwork (bool vintage) const override;

    static const Artwork vintageNeedle, modernNeedle;

private:
    int shownPicture() const override;
    juce::Rectangle<int> changedArea (int before, int after) const override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VUMeter)
};

/** The threshold lamp, lit strictly above 0.5. In the vintage skin it always
    paints (the unlit frame too); in the modern skin only when lit, over the
    unlit lamp that the background shows. */
class AttackIndicator : public MeterDisplay
{
public:
    AttackIndicator();
    void paint (juce::Graphics&) override;
    std::vector<PlacedArtwork> getArtwork (bool vintage) const override;

    static const Artwork vintageLamp, modernLit;

private:
    int shownPicture() const override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AttackIndicator)
};

/** The overload lamp, lit strictly above 0.5; unlit it paints nothing. */
class OLIndicator : public MeterDisplay
{
public:
    OLIndicator();
    void paint (juce::Graphics&) override;
    std::vector<PlacedArtwork> getArtwork (bool vintage) const override;

    static const Artwork vintageLit, modernLit;

private:
    int shownPicture() const override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OLIndicator)
};
