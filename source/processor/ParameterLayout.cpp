/*
 * Turns the rows of ParameterTable into the JUCE parameters a host sees. Each row becomes a float,
 * int or bool parameter wrapped in ReadableParameter, which sends its value texts through
 * ParameterText in both directions. OVERSAMPLING is made apart, because it has no row in the
 * table.
 */
#include "processor/ParamIDs.h"

#include "processor/ParameterTable.h"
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
        const auto parsed = ParameterText::parse (this->getParameterID(), text);
        // Text that can't be parsed returns the present normalised value, so the parameter stays
        // put. The cast is needed because JUCE's parameter kinds declare getValue private, while
        // their base class keeps it public.
        if (! parsed)
            return static_cast<const juce::AudioProcessorParameter*> (this)->getValue();
        const auto& legal = this->getNormalisableRange();
        // The parsed value may lie outside the range or between steps. For INPUT (-50 to 0, step
        // 0.1), "-12.34" snaps to -12.3 and returns 0.754, while "5" is limited to 0 and returns
        // 1.
        return legal.convertTo0to1 (legal.snapToLegalValue (juce::jlimit (legal.start, legal.end, *parsed)));
    }
};

/** One parameter of the table, of JUCE's kind for its row. */
std::unique_ptr<juce::RangedAudioParameter> makeParameter (const ParameterTable::Row& row)
{
    using Kind = ParameterTable::Kind;
    switch (row.kind)
    {
        case Kind::decimal:
            return std::make_unique<ReadableParameter<juce::AudioParameterFloat>> (idFor (row.id),
                                                                                   row.name,
                                                                                   juce::NormalisableRange<float> (row.start, row.end, row.step),
                                                                                   row.defaultValue,
                                                                                   juce::AudioParameterFloatAttributes().withLabel (row.unit));
        case Kind::whole:
            return std::make_unique<ReadableParameter<juce::AudioParameterInt>> (idFor (row.id), row.name, (int) row.start, (int) row.end, (int) row.defaultValue);
        case Kind::toggle:
            break;
    }
    return std::make_unique<ReadableParameter<juce::AudioParameterBool>> (idFor (row.id), row.name, row.defaultValue != 0.0f);
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // The order of adding sets the host indices, so rows must keep the order of ParamIDs::all.
    for (const auto& row : ParameterTable::rows)
        layout.add (makeParameter (row));
    return layout;
}

std::unique_ptr<juce::AudioParameterChoice> createOversamplingParameter()
{
    // Stays a plain choice parameter: without a table row, ParameterText::format would write a
    // bare number and parse would refuse its texts.
    return std::make_unique<juce::AudioParameterChoice> (idFor (ParamIDs::oversampling),
                                                         "Oversampling",
                                                         juce::StringArray { "Off", "2x", "4x" },
                                                         0,
                                                         juce::AudioParameterChoiceAttributes().withAutomatable (false));
}
