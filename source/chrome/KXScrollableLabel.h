#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A one-line label on a rounded background that, while the pointer rests on
    it, scrolls text too long for its box sideways until the end shows.

    Scrolling starts 500 ms after the pointer enters, then moves 2 % of the
    overflow per tick at 24 Hz; leaving the label puts the text back. */
class KXScrollableLabel : public juce::Label
    , private juce::Timer
{
public:
    KXScrollableLabel();
    ~KXScrollableLabel() override;

    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    /** Slants the text like an italic. JUCE cannot make an italic from a typeface
        loaded from memory, so the label shears the upright one instead. */
    void setSlant (bool shouldSlant);
    bool isSlanted() const noexcept { return slanted; }

    float getScrollProgress() const noexcept { return scrollProgress; }

    /** Puts the text back to its start and stops scrolling (the label also does so itself
        whenever its text changes). */
    void resetScroll();
    bool isScrolling() const { return isTimerRunning(); }

    static constexpr int hoverDelayMs = 500;
    static constexpr int ticksPerSecond = 24;
    static constexpr float stepPerTick = 0.02f;

    /** One scrolling tick; the timer calls it. */
    void timerCallback() override;

protected:
    /** Whether the pointer rests on the label itself (not on a child). */
    virtual bool isPointerOver() { return isMouseOver (false); }

    void textWasChanged() override { resetScroll(); }

private:
    float scrollProgress = 0.0f;
    bool needsScrolling = false;
    bool slanted = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KXScrollableLabel)
};
