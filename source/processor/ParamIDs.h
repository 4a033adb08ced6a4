#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The ten parameter IDs, in host order. "HPF" is shown to hosts as "Mismatch". */
namespace ParamIDs
{
inline constexpr const char* input = "INPUT";
inline constexpr const char* slope = "SLOPE";
inline constexpr const char* release = "RELEASE";
inline constexpr const char* hpf = "HPF";
inline constexpr const char* output = "OUTPUT";
inline constexpr const char* mix = "MIX";
inline constexpr const char* meter = "METER";
inline constexpr const char* pad = "PAD";
inline constexpr const char* outtrim = "OUTTRIM";
inline constexpr const char* mode = "MODE";

/** All ten, in host parameter order (index 0 to 9). */
inline constexpr const char* all[] = { input, slope, release, hpf, output, mix, meter, pad, outtrim, mode };

/** Version hint of every parameter ID: 1.0.2 packed as major * 65536 + minor * 256 + patch. */
inline constexpr int versionHint = 65538;
} // namespace ParamIDs

/** The parameter layout of the plug-in, in host order. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
