#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The parameter IDs, in host order. "HPF" is shown to hosts as "Mismatch". */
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

constexpr bool sameID (const char* a, const char* b) noexcept
{
    while (*a != 0 && *a == *b)
        ++a, ++b;
    return *a == *b;
}

/** The host index of one of the ten IDs (-1 for any other), found at compile time where
    the ID is a constant: code names parameters by ID, never by a number of its own. */
constexpr int indexOf (const char* id) noexcept
{
    for (int i = 0; i < (int) std::size (all); ++i)
        if (sameID (all[i], id))
            return i;
    return -1;
}

// MODE is the last of the ten automatable parameters; a setting hosts cannot automate may
// follow it (OVERSAMPLING), a new automatable parameter goes before it only with care for
// the host indices sessions store.
static_assert (indexOf (mode) == (int) std::size (all) - 1, "MODE must stay the last automatable parameter");

/** Host index 10, after the ten: "Off", "2x", "4x". A setting of the session, not of the
    sound: hosts cannot automate it, and it stays out of the parameter tree, so presets never
    carry or change it; the host state stores it as one more PARAM child. */
inline constexpr const char* oversampling = "OVERSAMPLING";

/** The oversampling factor (1, 2 or 4) of a choice index of OVERSAMPLING (0, 1 or 2). */
constexpr int oversamplingFactor (int choiceIndex) noexcept
{
    return choiceIndex >= 2 ? 4 : (choiceIndex == 1 ? 2 : 1);
}

/** Version hint of every parameter ID: 1.0.2 packed as major * 65536 + minor * 256 + patch. */
inline constexpr int versionHint = 65538;
} // namespace ParamIDs

/** The parameter layout of the plug-in, in host order. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

/** OVERSAMPLING, which the processor adds after the tree's ten. */
std::unique_ptr<juce::AudioParameterChoice> createOversamplingParameter();
