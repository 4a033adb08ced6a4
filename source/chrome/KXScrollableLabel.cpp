#include "chrome/KXScrollableLabel.h"

KXScrollableLabel::KXScrollableLabel()
    : juce::Label ({}, {})
{
}

KXScrollableLabel::~KXScrollableLabel()
{
    stopTimer();
}

void KXScrollableLabel::paint (juce::Graphics& g)
{
    const auto area = getBorderSize().subtractedFrom (getLocalBounds());
    const auto labelFont = getFont();
    const auto textWidth = labelFont.getStringWidthFloat (getText());
    needsScrolling = textWidth > (float) area.getWidth();

    // At rest an overlong text ends in an ellipsis; while it scrolls it is laid
    // out whole, in a box one pixel wider than the text, since a box exactly as
    // wide makes the fitted drawing swap the last glyph for an ellipsis.
    auto textArea = area;
    if (needsScrolling && scrollProgress > 0.0f)
    {
        const auto overflow = textWidth - (float) area.getWidth();
        textArea = { area.getX() - (int) (overflow * scrollProgress), area.getY(), (int) std::ceil (textWidth) + 1, area.getHeight() };
    }

    g.setColour (findColour (juce::Label::backgroundColourId));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);

    g.setColour (findColour (juce::Label::textColourId));
    g.setFont (labelFont);
    if (slanted)
    {
        constexpr float slant = 0.18f; // about 10 degrees
        g.addTransform (juce::AffineTransform::shear (-slant, 0.0f).translated (slant * (float) textArea.getCentreY(), 0.0f));
    }
    g.drawFittedText (getText(), textArea, getJustificationType(), 1, 1.0f);
}

void KXScrollableLabel::setSlant (bool shouldSlant)
{
    if (slanted != shouldSlant)
    {
        slanted = shouldSlant;
        repaint();
    }
}

void KXScrollableLabel::mouseEnter (const juce::MouseEvent&)
{
    if (! needsScrolling)
        return;

    // The label may be gone before the delay ends.
    juce::Component::SafePointer<KXScrollableLabel> label (this);
    juce::Timer::callAfterDelay (hoverDelayMs, [label]
                                 {
                                     if (label != nullptr)
                                         label->startTimerHz (ticksPerSecond); });
}

void KXScrollableLabel::mouseExit (const juce::MouseEvent&)
{
    if (needsScrolling)
        resetScroll();
}

void KXScrollableLabel::resetScroll()
{
    stopTimer();
    if (scrollProgress != 0.0f)
    {
        scrollProgress = 0.0f;
        repaint();
    }
}

void KXScrollableLabel::timerCallback()
{
    if (isPointerOver() && scrollProgress < 1.0f)
    {
        scrollProgress += stepPerTick;
        repaint();
    }
    else
    {
        stopTimer();
    }
}
