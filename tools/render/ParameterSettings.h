#pragma once

#include <juce_core/juce_core.h>

class HalcyonC480Processor;

namespace halcyon
{
/** One `--set ID=VALUE`, the value in the parameter's own units. */
struct ParameterSetting
{
    juce::String id;
    float value = 0.0f;
};

/** True when the whole text is one number. */
bool isNumber (const juce::String& text);

/** Parses the text after `--set`; returns the one-line reason when it is not ID=NUMBER. */
juce::String parseParameterSetting (const juce::String& text, ParameterSetting& setting);

/** Sets a parameter as a host would; fails, naming the valid IDs or the range,
    for an unknown ID or a value out of range. */
juce::Result applyParameterSetting (HalcyonC480Processor& processor, const ParameterSetting& setting);
} // namespace halcyon
