#include "editor/controls/KXSliderWidget.h"

#include "processor/ParameterText.h"

namespace
{
/** The event at another position, without the keys that make the slider drag finer:
    the fineness is applied to the position already. */
juce::MouseEvent forSlider (const juce::MouseEvent& e, juce::Point<float> position)
{
    const auto mods = e.mods.withoutFlags (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier);
    return { e.source, position, mods, e.pressure, e.orientation, e.rotation, e.tiltX, e.tiltY, e.eventComponent, e.originalComponent, e.eventTime, e.mouseDownPosition, e.mouseDownTime, e.getNumberOfClicks(), e.mouseWasDraggedSinceMouseDown() };
}

constexpr int coarseIntervals = 10; // an arrow key moves a knob ten of its parameter's intervals
constexpr double pageFraction = 0.1; // Page Up / Down moves a knob a tenth of its range
} // namespace

KXSliderWidget::KXSliderWidget (juce::AudioProcessorValueTreeState&,
                                juce::ActionListener& listener,
                                juce::Slider::SliderStyle style,
                                juce::Slider::TextEntryBoxPosition textBoxPosition)
    : juce::Slider (style, textBoxPosition)
    , actionListener (&listener)
{
    addActionListener (actionListener);

    onDragStart = [this]
    { setMouseCursor (juce::MouseCursor::NoCursor); };
    onDragEnd = [this]
    { setMouseCursor (juce::MouseCursor::NormalCursor); };

    setMouseDragSensitivity (dragSensitivity);
    setSliderSnapsToMousePosition (false);
    // The fine drag is this widget's own; JUCE's swap to a velocity drag stays off.
    setVelocityModeParameters (1.0, 1, 0.0, false);
    setWantsKeyboardFocus (true);
}

KXSliderWidget::~KXSliderWidget()
{
    removeActionListener (actionListener);
}

juce::String KXSliderWidget::getValueText() const
{
    if (boundParameter == nullptr)
        return {};
    const auto unit = boundParameter->getLabel();
    const auto text = boundParameter->getText (boundParameter->convertTo0to1 ((float) getValue()), 0);
    return text + (unit.isNotEmpty() ? " " + unit : juce::String());
}

void KXSliderWidget::sendHelpAndValue()
{
    const auto value = getValueText();
    sendActionMessage (value.isEmpty() ? getHelpText() : getHelpText() + juce::String::charToString (valueSeparator) + value);
    if (valueDisplay != nullptr)
        valueDisplay->showValue (*this);
}

void KXSliderWidget::setValueAsGesture (double value)
{
    if (boundParameter != nullptr)
        boundParameter->beginChangeGesture();
    setValue (value, juce::sendNotificationSync);
    if (boundParameter != nullptr)
        boundParameter->endChangeGesture();
}

bool KXSliderWidget::setValueFromText (const juce::String& text)
{
    if (boundParameter == nullptr)
        return false;
    const auto value = ParameterText::parse (boundParameter->getParameterID(), text);
    if (! value)
        return false;
    setValueAsGesture (juce::jlimit (getMinimum(), getMaximum(), (double) *value));
    sendHelpAndValue();
    return true;
}

bool KXSliderWidget::nudge (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    const auto up = code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey;
    const auto down = code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey;
    const auto page = code == juce::KeyPress::pageUpKey || code == juce::KeyPress::pageDownKey;
    if (! (up || down || page) || key.getModifiers().isCommandDown() || key.getModifiers().isAltDown() || ! isEnabled())
        return false;

    const auto interval = getInterval() > 0.0 ? getInterval() : (getMaximum() - getMinimum()) / 100.0;
    auto step = isSelector() ? 1.0 : (key.getModifiers().isShiftDown() ? interval : coarseIntervals * interval);
    if (page)
        step = isSelector() ? 1.0 : pageFraction * (getMaximum() - getMinimum());
    const auto sign = (up || code == juce::KeyPress::pageUpKey) ? 1.0 : -1.0;

    setValueAsGesture (juce::jlimit (getMinimum(), getMaximum(), getValue() + sign * step));
    sendHelpAndValue();
    if (valueDisplay != nullptr && ! pointerOver)
        valueDisplay->releaseValue (*this);
    return true;
}

void KXSliderWidget::mouseEnter (const juce::MouseEvent&)
{
    pointerOver = true;
    sendHelpAndValue();
}

void KXSliderWidget::mouseExit (const juce::MouseEvent&)
{
    pointerOver = false;
    // A drag keeps its value on show until it ends, wherever the pointer goes.
    if (isMouseButtonDown())
        return;
    sendActionMessage ({});
    if (valueDisplay != nullptr)
        valueDisplay->releaseValue (*this);
}

void KXSliderWidget::mouseDown (const juce::MouseEvent& event)
{
    focusRingShown = false;
    valueAtMouseDown = getValue();
    // A right-click asks for a typed value when it is let go; it never drags.
    typingPress = event.mods.isPopupMenu();
    if (typingPress)
        return;

    lastPointer = dragPointer = event.position;
    juce::Slider::mouseDown (forSlider (event, event.position));
    // Hidden, the pointer may travel on past the screen's edge: the drag goes on.
    if (event.source.canDoUnboundedMovement())
        event.source.enableUnboundedMouseMovement (true, false);
}

void KXSliderWidget::mouseDrag (const juce::MouseEvent& event)
{
    if (typingPress)
        return;
    // The slider follows a pointer of its own that moves a tenth as far while Shift or
    // Ctrl is held, so the value never jumps when the key goes down or up mid-drag.
    const auto fine = event.mods.isShiftDown() || event.mods.isCtrlDown();
    dragPointer += (event.position - lastPointer) * (fine ? fineDragFactor : 1.0f);
    lastPointer = event.position;
    juce::Slider::mouseDrag (forSlider (event, dragPointer));
}

void KXSliderWidget::mouseUp (const juce::MouseEvent& event)
{
    if (typingPress)
    {
        typingPress = false;
        if (valueDisplay != nullptr)
            valueDisplay->editValue (*this);
        return;
    }

    juce::Slider::mouseUp (forSlider (event, dragPointer));
    if (asksForTypedValue (event) && valueDisplay != nullptr)
        valueDisplay->editValue (*this);
    else if (! pointerOver && ! isMouseOver())
    {
        sendActionMessage ({});
        if (valueDisplay != nullptr)
            valueDisplay->releaseValue (*this);
    }
}

bool KXSliderWidget::wasDragged (const juce::MouseEvent& event) const
{
    return getValue() != valueAtMouseDown || event.getScreenPosition().getDistanceFrom (event.getMouseDownScreenPosition()) >= clickTolerance;
}

bool KXSliderWidget::asksForTypedValue (const juce::MouseEvent& event) const
{
    return event.mods.isCtrlDown() && ! wasDragged (event);
}

void KXSliderWidget::valueChanged()
{
    if (pointerOver || isMouseButtonDown())
        sendHelpAndValue();
}

void KXSliderWidget::focusGained (FocusChangeType cause)
{
    focusRingShown = cause == focusChangedByTabKey;
    if (focusRingShown)
    {
        sendHelpAndValue();
        if (valueDisplay != nullptr && ! pointerOver)
            valueDisplay->releaseValue (*this);
    }
    repaint();
}

void KXSliderWidget::focusLost (FocusChangeType)
{
    focusRingShown = false;
    repaint();
}
