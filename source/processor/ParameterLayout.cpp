#include "processor/ParamIDs.h"

#include "processor/ParameterText.h"

namespace
{
juce::ParameterID idFor (const char* id)
{
    return { id, ParamIDs::versionHint };
}

/** A parameter of JUCE's kind `Base` whose value texts are the musician's (ParameterText):
    the host, the footer and the bubble read them, and a host's text is parsed from them.
    A text that means nothing leaves the value as it is. */
template <typename Base>
class ReadableParameter final : public Base
{
public:
    using Base::Base;

private:
    juce::String getText (float normalised, int maximumLength) const override
    {
        const auto text = ParameterText::format (this->getParameterID(), this->convertFrom0to1 (normalised));
        return maximumLength > 0 ? text.substring (0, maximumLength) : text;
    }

    float getValueForText (const juce::String& text) const override
    {
        const auto value = ParameterText::parse (this->getParameterID(), text);
        if (! value)
            return static_cast<const juce::AudioProcessorParameter*> (this)->getValue();
        const auto& range = this->getNormalisableRange();
        return range.convertTo0to1 (range.snapToLegalValue (juce::jlimit (range.start, range.end, *value)));
    }
};

std::unique_ptr<juce::RangedAudioParameter> makeFloat (const char* id, const char* name, float start, float end, float step, float defaultValue, const char* label)
{
    return std::make_unique<ReadableParameter<juce::AudioParameterFloat>> (idFor (id),
                                                                           name,
                                                                           juce::NormalisableRange<float> (start, end, step),
                                                                           defaultValue,
                                                                           juce::AudioParameterFloatAttributes().withLabel (label));
}

std::unique_ptr<juce::RangedAudioParameter> makeInt (const char* id, const char* name, int minValue, int maxValue, int defaultValue)
{
    return std::make_unique<ReadableParameter<juce::AudioParameterInt>> (idFor (id), name, minValue, maxValue, defaultValue);
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (makeFloat (ParamIDs::input, "Input", -50.0f, 0.0f, 0.1f, -25.0f, "dB"),
                makeFloat (ParamIDs::slope, "Slope", 0.0f, 10.0f, 0.01f, 2.0f, ""),
                makeFloat (ParamIDs::release, "Release", 0.0f, 10.0f, 0.01f, 5.0f, ""),
                makeFloat (ParamIDs::hpf, "Mismatch", 0.0f, 100.0f, 1.0f, 0.0f, "%"),
                makeFloat (ParamIDs::output, "Output", -50.0f, 0.0f, 0.1f, -25.0f, "dB"),
                makeFloat (ParamIDs::mix, "Mix", 0.0f, 100.0f, 1.0f, 100.0f, "%"),
                makeInt (ParamIDs::meter, "Meter", 0, 2, 0),
                makeInt (ParamIDs::pad, "Pad", 0, 2, 0),
                makeFloat (ParamIDs::outtrim, "Output Trim", -12.0f, 12.0f, 0.1f, 0.0f, "dB"),
                std::make_unique<ReadableParameter<juce::AudioParameterBool>> (idFor (ParamIDs::mode), "Mode", false));

    return layout;
}

std::unique_ptr<juce::AudioParameterChoice> createOversamplingParameter()
{
    return std::make_unique<juce::AudioParameterChoice> (idFor (ParamIDs::oversampling),
                                                         "Oversampling",
                                                         juce::StringArray { "Off", "2x", "4x" },
                                                         0,
                                                         juce::AudioParameterChoiceAttributes().withAutomatable (false));
}
