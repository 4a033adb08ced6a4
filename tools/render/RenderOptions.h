#pragma once

#include "ParameterSettings.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace halcyon
{
/** Channel layout the processor runs with. */
enum class RenderLayout
{
    fromInput, // mono for a one-channel file, stereo otherwise
    mono,
    monoToStereo,
    stereo
};

/** What the command line asked for. */
struct RenderOptions
{
    juce::File input, output;
    std::vector<ParameterSetting> settings;
    std::optional<bool> vintage;
    RenderLayout layout = RenderLayout::fromInput;
    int blockSize = 512;
    juce::String preset;
    bool listPresets = false;
    bool showHelp = false;
};

/** The parsed options, or the one-line reason they could not be parsed. */
struct ParsedOptions
{
    RenderOptions options;
    juce::String error;
};

ParsedOptions parseRenderOptions (const juce::StringArray& args, const juce::File& workingDirectory);

juce::String renderUsage();
} // namespace halcyon
