/*
 * Checks settings given as text and applies them to a processor. A setting is first split, looked
 * up and range-checked against a reference processor, so a bad one is refused before any
 * rendering. Applying it looks the ID up again in the target processor and repeats the same range
 * check. Both steps share one range test and so word a misfit alike.
 */
#include "ParameterSettings.h"

#include "processor/HalcyonC480Processor.h"
#include "processor/ParameterTable.h"

namespace halcyon
{
namespace
{
    juce::String describeRange (const juce::RangedAudioParameter& parameter)
    {
        const auto& range = parameter.getNormalisableRange();
        auto text = juce::String (range.start, 0) + " to " + juce::String (range.end, 0);
        if (parameter.getLabel().isNotEmpty())
            text << " " << parameter.getLabel();
        return text;
    }
} // namespace

std::optional<double> parseDecimal (const juce::String& text)
{
    // [+-] digits [. digits], with digits on at least one side of the point.
    const auto body = text.startsWithChar ('-') || text.startsWithChar ('+') ? text.substring (1) : text;
    // Without a point, whole is the entire body and fraction is empty. So "-10" gives "10" and "",
    // ".5" gives "" and "5", and both pass. "." leaves both empty and "1.2.3" leaves a second
    // point in the fraction, so both are refused. The sign is not in body, but strtod reads it
    // from the full text.
    const auto whole = body.upToFirstOccurrenceOf (".", false, false);
    const auto fraction = body.fromFirstOccurrenceOf (".", false, false);
    if (body.isEmpty() || body.length() > 32 || ! whole.containsOnly ("0123456789") || ! fraction.containsOnly ("0123456789")
        || (whole.isEmpty() && fraction.isEmpty()) || body.indexOfChar ('.') != body.lastIndexOfChar ('.'))
        return std::nullopt;
    return std::strtod (text.toRawUTF8(), nullptr);
}

namespace
{
    /** One instance's parameters, to check settings against before any work. */
    const juce::AudioProcessorValueTreeState& referenceParameters()
    {
        // Built on the first call and kept, so the returned reference stays valid and later
        // settings reuse the same instance.
        static const auto processor = std::make_unique<HalcyonC480Processor>();
        return processor->getParameterTree();
    }

    /** A switch or a choice: it takes whole numbers only, and rounding 1.5 to either
        neighbour would be a guess. */
    bool takesWholeNumbers (const juce::RangedAudioParameter& parameter)
    {
        return dynamic_cast<const juce::AudioParameterInt*> (&parameter) != nullptr
               || dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr
               || dynamic_cast<const juce::AudioParameterChoice*> (&parameter) != nullptr;
    }

    /** Why a value does not fit the parameter; empty when it does. */
    juce::String rangeProblem (const juce::RangedAudioParameter& parameter, const juce::String& id, double value)
    {
        const auto& range = parameter.getNormalisableRange();
        // Both ends of the range are allowed.
        if (value < range.start || value > range.end)
            return "value " + juce::String (value) + " for " + id + " is out of range (" + describeRange (parameter) + ")";
        // 2.0 equals its own floor and passes; 1.5 has the floor 1 and is refused.
        if (takesWholeNumbers (parameter) && value != std::floor (value))
            return "value " + juce::String (value) + " for " + id + " is not a whole number (" + describeRange (parameter) + ")";
        return {};
    }
} // namespace

juce::String parseParameterSetting (const juce::String& text, ParameterSetting& setting)
{
    if (! text.containsChar ('='))
        return "--set needs ID=VALUE, e.g. --set INPUT=-10";

    const auto id = text.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto number = text.fromFirstOccurrenceOf ("=", false, false).trim();

    const auto* parameter = referenceParameters().getParameter (id);
    if (parameter == nullptr)
        return "unknown parameter ID '" + id + "'; valid IDs: " + juce::StringArray (ParamIDs::all, (int) std::size (ParamIDs::all)).joinIntoString (" ");

    const auto value = parseDecimal (number);
    if (! value.has_value())
        return "--set " + id + ": '" + number + "' is not a plain decimal number (" + describeRange (*parameter) + ")";
    // Checked as a double, before the value is narrowed to the float that the setting stores. The
    // setting is left untouched on every error.
    if (const auto problem = rangeProblem (*parameter, id, *value); problem.isNotEmpty())
        return problem;

    setting = { id, (float) *value };
    return {};
}

juce::Result applyParameterSetting (HalcyonC480Processor& processor, const ParameterSetting& setting)
{
    auto* parameter = processor.getParameterTree().getParameter (setting.id);
    if (parameter == nullptr)
        return juce::Result::fail ("unknown parameter ID '" + setting.id + "'");
    if (const auto problem = rangeProblem (*parameter, setting.id, setting.value); problem.isNotEmpty())
        return juce::Result::fail (problem);

    // The host-side call takes a position from 0 to 1, so the value in the parameter's own units
    // is converted first.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (setting.value));
    return juce::Result::ok();
}
} // namespace halcyon
