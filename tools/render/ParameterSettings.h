#pragma once

#include <juce_core/juce_core.h>

#include <optional>

class HalcyonC480Processor;

namespace halcyon
{
/** One `--set ID=VALUE`, the value in the parameter's own units. */
struct ParameterSetting
{
    juce::String id;
    float value = 0.0f;
};

/** The text as a plain decimal number ("-10", "2.5", ".5"); nothing for anything else
    (no exponent, no hexadecimal, no nan or inf, no spaces inside). The one parser both the
    check and the application of a value go through. */
std::optional<double> parseDecimal (const juce::String& text);

/** Parses the text after `--set` and checks the ID and the range; returns the one-line
    reason when it is not ID=VALUE of a parameter within its range. */
juce::String parseParameterSetting (const juce::String& text, ParameterSetting& setting);

/** Sets a parameter as a host would; fails, naming the valid IDs or the range,
    for an unknown ID or a value out of range. */
juce::Result applyParameterSetting (HalcyonC480Processor& processor, const ParameterSetting& setting);
} // namespace halcyon
