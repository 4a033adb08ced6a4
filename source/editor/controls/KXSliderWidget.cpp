#include "editor/controls/KXSliderWidget.h"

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

    setMouseDragSensitivity (625);
    setSliderSnapsToMousePosition (false);
}

KXSliderWidget::~KXSliderWidget()
{
    removeActionListener (actionListener);
}

void KXSliderWidget::mouseEnter (const juce::MouseEvent&)
{
    sendActionMessage (getHelpText());
}

void KXSliderWidget::mouseExit (const juce::MouseEvent&)
{
    sendActionMessage ({});
}
