#include "ParameterSettings.h"

#include "processor/HalcyonC480Processor.h"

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

bool isNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return false;

    const auto* start = trimmed.toRawUTF8();
    char* end = nullptr;
    std::strtod (start, &end);
    return end != nullptr && *end == '\0';
}

juce::String parseParameterSetting (const juce::String& text, ParameterSetting& setting)
{
    if (! text.containsChar ('='))
        return "--set needs ID=VALUE, e.g. --set INPUT=-10";

    const auto id = text.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto number = text.fromFirstOccurrenceOf ("=", false, false).trim();
    if (! isNumber (number))
        return "--set " + id + ": '" + number + "' is not a number";

    setting = { id, number.getFloatValue() };
    return {};
}

juce::Result applyParameterSetting (HalcyonC480Processor& processor, const ParameterSetting& setting)
{
    auto* parameter = processor.getParameterTree().getParameter (setting.id);
    if (parameter == nullptr)
        return juce::Result::fail ("unknown parameter ID '" + setting.id + "'; valid IDs: "
                                   + juce::StringArray (ParamIDs::all, (int) std::size (ParamIDs::all)).joinIntoString (" "));

    const auto& range = parameter->getNormalisableRange();
    if (setting.value < range.start || setting.value > range.end)
        return juce::Result::fail ("value " + juce::String (setting.value) + " for " + setting.id
                                   + " is out of range (" + describeRange (*parameter) + ")");

    parameter->setValueNotifyingHost (parameter->convertTo0to1 (setting.value));
    return juce::Result::ok();
}
} // namespace halcyon
