#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <optional>

namespace halcyon
{
/** Whether a signal's integrated loudness could be measured, and if not, why. */
enum class LoudnessState
{
    measured,
    silent, // every sample is zero
    tooShort, // shorter than one 400 ms gating block
    belowGate, // long enough, but no block reaches the -70 LUFS absolute gate
    notMeasured // more channels than the meter takes (64)
};

/** Loudness of a whole signal as EBU R128 measures it. */
struct LoudnessFigures
{
    LoudnessState state = LoudnessState::silent;
    std::optional<double> integratedLufs; // only when measured
    double rangeLu = 0.0;
    double truePeakDbtp = -std::numeric_limits<double>::infinity();

    bool isSilent() const noexcept { return state == LoudnessState::silent; }
};

/** "measured", "silent", "too short to measure", "below the gate" or "not measured". */
juce::String describe (LoudnessState state);

/** "-14.2 LUFS", or "-inf LUFS" for a value that is not finite. */
juce::String formatDb (double db, const char* unit);

/** "-14.2 LUFS, LRA 6.1 LU, -1.0 dBTP", "silent", "too short to measure", "below the gate"
    or "not measured (more than 64 channels)". */
juce::String describeLoudness (const LoudnessFigures& figures);

/** Measures integrated loudness, loudness range and true peak (ITU-R BS.1770,
    EBU R128) with libebur128. Channels 1 and 2 are left and right; in a file of
    six, the fourth is the LFE and does not count. */
class LoudnessMeter
{
public:
    LoudnessMeter (int numChannels, double sampleRate);
    ~LoudnessMeter();

    /** Adds the first numSamples frames of the buffer's first numChannels channels. */
    void add (const juce::AudioBuffer<float>& buffer, int numSamples);

    LoudnessFigures figures() const;

private:
    struct State; // libebur128's, which cannot be declared ahead
    std::unique_ptr<State> state;
    int numChannels;
    double sampleRate;
    juce::int64 frames = 0;
    bool heardSound = false;
    std::vector<float> interleaved;

    JUCE_DECLARE_NON_COPYABLE (LoudnessMeter)
};
} // namespace halcyon
