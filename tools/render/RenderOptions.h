#pragma once

#include "ParameterSettings.h"
#include "Sharding.h"
#include "SoundFile.h"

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
    std::vector<juce::File> inputs; // one, or the batch (folders expanded to their audio files)
    juce::File output; // the single-file form's OUT
    juce::File outDir; // the batch form's --out-dir
    std::optional<OutputFormat> format; // --format; else OUT's extension, or a float WAV
    int jobs = 0; // 0: every core
    juce::File json, plot, plotDir;
    int plotWidth = 1600, plotHeight = 900;
    std::vector<ParameterSetting> settings;
    std::optional<bool> vintage;
    RenderLayout layout = RenderLayout::fromInput;
    int blockSize = 512;
    int oversampling = 1; // --oversampling: 1 (off), 2 or 4
    juce::String preset;
    Shard shard; // --shard: the part of the batch this run renders
    bool skipExisting = false; // --skip-existing: an output already there is kept, not rendered
    bool portable = false; // --portable: the baseline code path, bit-identical on every CPU
    juce::File mergedReport; // --merge-reports OUT: merge the inputs (shard reports) into OUT
    bool listPresets = false;
    bool showHelp = false;

    bool isBatch() const { return outDir != juce::File(); }
    bool isMerge() const { return mergedReport != juce::File(); }
};

/** The parsed options, or the one-line reason they could not be parsed. */
struct ParsedOptions
{
    RenderOptions options;
    juce::String error;
};

/** `environment` answers --shard auto (the cluster's task variables). */
ParsedOptions parseRenderOptions (const juce::StringArray& args, const juce::File& workingDirectory, const EnvironmentLookup& environment = processEnvironment);

juce::String renderUsage();
} // namespace halcyon
