#include "editor/controls/KXSliderWidget.h"

namespace
{
/** The event at another position, without the keys that make the slider drag finer:
    the fineness is applied to the position already. */
juce::MouseEvent forSlider (const juce::MouseEvent& e, juce::Point<float> position)
{
    const auto mods = e.mods.withoutFlags (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier);
    return { e.source, position, mods, e.pressure, e.orientation, e.rotation, e.tiltX, e.tiltY,
             e.eventComponent, e.originalComponent, e.eventTime, e.mouseDownPosition, e.mouseDownTime,
             e.getNumberOfClicks(), e.mouseWasDraggedSinceMouseDown() };
}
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
    return boundParameter->getCurrentValueAsText() + (unit.isNotEmpty() ? " " + unit : juce::String());
}

void KXSliderWidget::sendHelpAndValue()
{
    const auto value = getValueText();
    sendActionMessage (value.isEmpty() ? getHelpText() : getHelpText() + juce::String::charToString (valueSeparator) + value);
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
    if (! isMouseButtonDown())
        sendActionMessage ({});
}

void KXSliderWidget::mouseDown (const juce::MouseEvent& event)
{
    lastPointer = dragPointer = event.position;
    juce::Slider::mouseDown (forSlider (event, event.position));
}

void KXSliderWidget::mouseDrag (const juce::MouseEvent& event)
{
    // The slider follows a pointer of its own that moves a tenth as far while Shift or
    // Ctrl is held, so the value never jumps when the key goes down or up mid-drag.
    const auto fine = event.mods.isShiftDown() || event.mods.isCtrlDown();
    dragPointer += (event.position - lastPointer) * (fine ? fineDragFactor : 1.0f);
    lastPointer = event.position;
    juce::Slider::mouseDrag (forSlider (event, dragPointer));
}

void KXSliderWidget::mouseUp (const juce::MouseEvent& event)
{
    juce::Slider::mouseUp (forSlider (event, dragPointer));
    if (! pointerOver && ! isMouseOver())
        sendActionMessage ({});
}

void KXSliderWidget::valueChanged()
{
    if (pointerOver || isMouseButtonDown())
        sendHelpAndValue();
}
