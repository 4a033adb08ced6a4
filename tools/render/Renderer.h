#pragma once

#include "FileIdentity.h"
#include "Loudness.h"
#include "RenderOptions.h"
#include "SoundFile.h"

#include <functional>
#include <optional>

namespace halcyon
{
/** The gain reduction the meter showed over a render, per channel (left first), in dB. */
struct GainReductionFigures
{
    std::vector<float> deepestDb, meanDb;

    /** The deeper of the channels, so a compressed channel is never missed. */
    float deepest() const { return deepestDb.empty() ? 0.0f : *std::max_element (deepestDb.begin(), deepestDb.end()); }
    float mean() const { return meanDb.empty() ? 0.0f : *std::max_element (meanDb.begin(), meanDb.end()); }
};

/** What a finished render reports. */
struct RenderSummary
{
    double sampleRate = 0.0;
    juce::int64 lengthInSamples = 0;
    int inputChannels = 0, outputChannels = 0;
    juce::String inputFormat, outputFormat;
    juce::int64 nonFiniteSamples = 0; // NaN or infinite input samples, processed as silence
    float inputPeakDb = -std::numeric_limits<float>::infinity();
    float outputPeakDb = -std::numeric_limits<float>::infinity();
    LoudnessFigures inputLoudness, outputLoudness;
    std::optional<GainReductionFigures> gainReduction; // empty while the meter shows output level
    double realTimeFactor = 0.0;
    juce::String presetName;
    int oversampling = 1; // the factor the module ran at
    int latencySamples = 0; // removed from the output's start, so it lines up with the input
    juce::StringArray parameterValues; // "Input -25.0 dB", ... in host order
    std::vector<std::pair<juce::String, float>> parameters; // ID and value in its own units, in host order

    double seconds() const { return sampleRate > 0.0 ? (double) lengthInSamples / sampleRate : 0.0; }
};

/** One file to render: where it goes, in what format, and an optional plot. */
struct RenderJob
{
    juce::File input, output;
    OutputFormat format = OutputFormat::wavFloat;
    juce::File plot; // none when it is the default File
};

/** The factory presets by name and the user's preset files, for --list-presets. */
juce::String describeAvailablePresets();

/** The file a --preset names: a path (with a folder or the .preset extension), or a user
    preset by the name --list-presets shows; none for anything else (a factory name). */
juce::File presetFileNamed (const juce::String& preset);

/** Loads the preset into a processor of its own: the check a run makes before any work,
    failing with the message the render itself would give. */
juce::Result checkPreset (const juce::String& preset);

/** Runs the plug-in's processor over a file exactly as a host would: buses set,
    prepareToPlay, one processBlock per block with a playing transport. Each render
    has its own processor, so renders may run on several threads at once. */
class Renderer
{
public:
    using Progress = std::function<void (double fraction)>;

    /** The failure message of a render abandoned for a stop signal. */
    static constexpr const char* interruptedMessage = "interrupted";

    /** Renders; on failure returns a one-line message and leaves no output behind. */
    juce::Result render (const RenderOptions& options, const RenderJob& job, RenderSummary& summary, const Progress& progress = {});
};
} // namespace halcyon
