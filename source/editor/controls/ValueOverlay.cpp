/*
 * Shows a control's value in a bubble and takes a typed one in a text field, both children of one
 * panel. showValue() fills and places the bubble, and releaseValue() starts the countdown after
 * which the timer hides it. editValue() puts the field in the bubble's place until closeField()
 * applies or drops the text and hands the control to releaseValue(). The pointers shown and edited
 * turn null when their control is deleted, so they are tested before use.
 */
#include "editor/controls/ValueOverlay.h"

#include "common/KXFonts.h"

namespace
{
const juce::Colour bubbleFill (0xe61b1b1d);
const juce::Colour bubbleEdge (0xff5a5a5e);
const juce::Colour bubbleText (0xffeeeeee);
constexpr int padding = 8; // desktop pixels around the text
constexpr int fieldWidth = 110;

juce::Font valueFont()
{
    return KXFonts::medium (ValueOverlay::textHeight);
}
} // namespace

void ValueOverlay::Bubble::setText (const juce::String& newText)
{
    if (newText == text)
        return;
    text = newText;
    repaint();
}

void ValueOverlay::Bubble::paint (juce::Graphics& g)
{
    // The half-pixel inset puts the one-pixel outline on whole pixels, inside the component's
    // bounds.
    const auto area = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (bubbleFill);
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (bubbleEdge);
    g.drawRoundedRectangle (area, 4.0f, 1.0f);
    g.setColour (bubbleText);
    g.setFont (valueFont());
    g.drawText (text, getLocalBounds(), juce::Justification::centred, false);
}

//==============================================================================
ValueOverlay::ValueOverlay (juce::Component& p)
    : panel (p)
{
    bubble.setInterceptsMouseClicks (false, false);
    panel.addChildComponent (bubble);

    field.setFont (valueFont());
    field.setJustification (juce::Justification::centred);
    field.setSelectAllWhenFocused (true);
    field.setColour (juce::TextEditor::backgroundColourId, bubbleFill.withAlpha (1.0f));
    field.setColour (juce::TextEditor::textColourId, bubbleText);
    field.setColour (juce::TextEditor::outlineColourId, bubbleEdge);
    field.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xffffb347));
    field.setColour (juce::CaretComponent::caretColourId, bubbleText);
    field.onReturnKey = [this]
    { closeField (true); };
    field.onEscapeKey = [this]
    { closeField (false); };
    field.onFocusLost = [this]
    { closeField (false); };
    panel.addChildComponent (field);
}

ValueOverlay::~ValueOverlay()
{
    // Removing the field can take the keyboard focus from it, which would call closeField() in the
    // middle of destruction.
    field.onFocusLost = nullptr;
    panel.removeChildComponent (&field);
    panel.removeChildComponent (&bubble);
}

void ValueOverlay::place (juce::Component& child, KXSliderWidget& control, juce::Point<int> size, bool centred)
{
    // The panel is drawn at `scale` desktop pixels per design pixel; the child, scaled by
    // its inverse, lays out in desktop pixels.
    const auto scale = juce::jmax (0.01f, std::sqrt (std::abs (panel.getTransform().getDeterminant())));
    // A panel scaled by 0.5 has the determinant 0.25, whose root gives 0.5 again, so the child is
    // scaled by 2. The lower limit of 0.01 keeps this division defined when the determinant is 0.
    child.setTransform (juce::AffineTransform::scale (1.0f / scale));

    const auto target = panel.getLocalArea (&control, control.getLocalBounds()).toFloat() * scale;
    const auto limits = panel.getLocalBounds().toFloat() * scale;
    auto y = centred ? target.getCentreY() - (float) size.y * 0.5f : target.getBottom() + (float) gap;
    // With a control from 260 to 300 in a panel 320 high, a bubble 23 high would run from 304 to
    // 327, so it moves above, to 260 - 27 = 233.
    if (! centred && y + (float) size.y > limits.getBottom())
        y = target.getY() - (float) (gap + size.y);
    // The inner maximum keeps the upper limit from falling below 0: a child wider than the panel
    // starts at its left edge.
    const auto x = juce::jlimit (0.0f, juce::jmax (0.0f, limits.getRight() - (float) size.x), target.getCentreX() - (float) size.x * 0.5f);
    child.setBounds (juce::roundToInt (x), juce::roundToInt (y), size.x, size.y);
}

void ValueOverlay::showValue (KXSliderWidget& control)
{
    stopTimer();
    shown = &control;
    bubble.setText (control.getValueText());
    const auto width = (int) std::ceil (valueFont().getStringWidthFloat (bubble.getText())) + 2 * padding;
    place (bubble, control, { width, (int) textHeight + padding }, false);
    // While the field is open the bubble stays hidden, though its text and place are kept up to
    // date.
    bubble.setVisible (edited == nullptr);
    bubble.toFront (false);
}

void ValueOverlay::releaseValue (KXSliderWidget& control)
{
    // A late release from a control left earlier must not hide the bubble that now belongs to
    // another.
    if (shown == &control)
        startTimer (hideDelayMs);
}

void ValueOverlay::timerCallback()
{
    stopTimer();
    // A drag that left the control keeps its value on show until the button is let go.
    if (shown != nullptr && shown->isMouseButtonDown())
        return startTimer (hideDelayMs);
    bubble.setVisible (false);
    shown = nullptr;
}

void ValueOverlay::editValue (KXSliderWidget& control)
{
    stopTimer();
    bubble.setVisible (false);
    edited = &control;
    field.setText (control.getValueText(), juce::dontSendNotification);
    place (field, control, { fieldWidth, (int) textHeight + padding + 4 }, true);
    field.setVisible (true);
    field.toFront (false);
    field.grabKeyboardFocus();
    field.selectAll();
}

void ValueOverlay::closeField (bool apply)
{
    if (! field.isVisible())
        return;
    // Junk, or a value out of range, leaves the control as it was or at its nearest end.
    const auto control = edited;
    // Cleared before the value is set, because showValue() keeps the bubble hidden while this is
    // set. Hiding the field can also call closeField() again through the lost focus; that call
    // finds the field invisible and returns.
    edited = nullptr;
    field.setVisible (false);
    if (control != nullptr)
    {
        if (apply)
            control->setValueFromText (field.getText());
        if (control->isShowing())
            control->grabKeyboardFocus();
        releaseValue (*control);
    }
}

void ValueOverlay::hideAll()
{
    stopTimer();
    // This may start the countdown again through releaseValue(); the timer then fires once, finds
    // nothing shown and stops.
    closeField (false);
    bubble.setVisible (false);
    shown = nullptr;
}
