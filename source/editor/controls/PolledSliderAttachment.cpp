/*
 * Keeps a slider and a parameter at the same value in both directions. Changes of the parameter
 * arrive through the poller at show(), which moves the slider; moves of the slider arrive at
 * sliderValueChanged(), which writes the parameter. The flag they share, showing, keeps a value
 * that came from the parameter from being written back to it.
 */
#include "editor/controls/PolledSliderAttachment.h"

namespace
{
/** The parameter's range in the slider's terms, snapping and skew included. */
juce::NormalisableRange<double> sliderRange (const juce::RangedAudioParameter& parameter)
{
    const auto& range = parameter.getNormalisableRange();
    // The slider works in doubles and passes its own ends to each conversion, so a float copy of
    // the parameter's range takes those ends and converts. The copy is captured by value and so
    // outlives this function.
    const auto withEnds = [range] (double start, double end)
    {
        auto r = range;
        r.start = (float) start;
        r.end = (float) end;
        return r;
    };

    juce::NormalisableRange<double> result {
        (double) range.start,
        (double) range.end,
        [withEnds] (double start, double end, double normalised)
        { return (double) withEnds (start, end).convertFrom0to1 ((float) normalised); },
        [withEnds] (double start, double end, double value)
        { return (double) withEnds (start, end).convertTo0to1 ((float) value); },
        [withEnds] (double start, double end, double value)
        { return (double) withEnds (start, end).snapToLegalValue ((float) value); }
    };
    result.interval = range.interval;
    result.skew = range.skew;
    result.symmetricSkew = range.symmetricSkew;
    return result;
}
} // namespace

PolledSliderAttachment::PolledSliderAttachment (juce::RangedAudioParameter& p, juce::Slider& s)
    : parameter (p)
    , slider (s)
    , poller (p, [this] (float normalised)
              { show (normalised); })
{
    slider.valueFromTextFunction = [&p] (const juce::String& text)
    { return (double) p.convertFrom0to1 (p.getValueForText (text)); };
    slider.textFromValueFunction = [&p] (double value)
    { return p.getText (p.convertTo0to1 ((float) value), 0); };
    slider.setDoubleClickReturnValue (true, p.convertFrom0to1 (p.getDefaultValue()));
    slider.setNormalisableRange (sliderRange (p));

    show (parameter.getValue());
    // setValue() notifies nobody when the slider already stands at that value, so this call is
    // made in any case. The listener joins last and hears none of the set-up.
    slider.valueChanged();
    slider.addListener (this);
}

PolledSliderAttachment::~PolledSliderAttachment()
{
    slider.removeListener (this);
}

void PolledSliderAttachment::show (float normalised)
{
    const juce::ScopedValueSetter<bool> guard (showing, true);
    slider.setValue (parameter.convertFrom0to1 (normalised), juce::sendNotificationSync);
}

void PolledSliderAttachment::sliderValueChanged (juce::Slider*)
{
    if (showing)
        return;
    if (const auto normalised = parameter.convertTo0to1 ((float) slider.getValue()); parameter.getValue() != normalised)
        parameter.setValueNotifyingHost (normalised);
}
