#pragma once

#include "RenderOptions.h"

#include <functional>
#include <optional>

namespace halcyon
{
/** What a finished render reports. */
struct RenderSummary
{
    double sampleRate = 0.0;
    juce::int64 lengthInSamples = 0;
    int inputChannels = 0, outputChannels = 0;
    float inputPeakDb = -std::numeric_limits<float>::infinity();
    float outputPeakDb = -std::numeric_limits<float>::infinity();
    std::optional<float> deepestGainReductionDb; // empty while the meter shows output level
    double realTimeFactor = 0.0;
    juce::String presetName;
    juce::StringArray parameterValues; // "Input -25.0 dB", ... in host order
};

/** The factory presets by name and the user's preset files, for --list-presets. */
juce::String describeAvailablePresets();

/** Runs the plug-in's processor over a file exactly as a host would: buses set,
    prepareToPlay, one processBlock per block with a playing transport. */
class Renderer
{
public:
    using Progress = std::function<void (double fraction)>;

    /** Renders; on failure returns a one-line message and leaves no output behind. */
    juce::Result render (const RenderOptions& options, RenderSummary& summary, const Progress& progress = {});
};
} // namespace halcyon
