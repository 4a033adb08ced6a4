/*
 * Feeds blocks of audio to libebur128 and turns its results into figures and text. Each block is
 * interleaved, counted and checked for sound; the count and the check later tell silence and short
 * signals apart before the library is asked for a loudness. When the library gives no state,
 * adding does nothing and the figures say notMeasured.
 */
#include "Loudness.h"

#include <ebur128.h>

namespace halcyon
{
juce::String formatDb (double db, const char* unit)
{
    return std::isfinite (db) ? juce::String (db, 1) + " " + unit : juce::String ("-inf ") + unit;
}

juce::String describe (LoudnessState state)
{
    switch (state)
    {
        case LoudnessState::measured:
            return "measured";
        case LoudnessState::silent:
            return "silent";
        case LoudnessState::tooShort:
            return "too short to measure";
        case LoudnessState::belowGate:
            return "below the gate";
        case LoudnessState::notMeasured:
            return "not measured";
    }
    return {};
}

juce::String describeLoudness (const LoudnessFigures& f)
{
    if (f.state == LoudnessState::notMeasured)
        return describe (f.state) + " (more than 64 channels)";
    if (f.state != LoudnessState::measured)
        return describe (f.state);
    // figures() sets integratedLufs together with `measured`, and the dereference relies on that
    // pairing.
    return formatDb (*f.integratedLufs, "LUFS") + ", LRA " + juce::String (f.rangeLu, 1) + " LU, " + formatDb (f.truePeakDbtp, "dBTP");
}

struct LoudnessMeter::State
{
    ebur128_state* handle;

    State (ebur128_state* h)
        : handle (h)
    {
    }
    // A copy would destroy the same handle a second time.
    State (const State&) = delete;

    ~State()
    {
        if (handle != nullptr)
            ebur128_destroy (&handle);
    }
};

LoudnessMeter::LoudnessMeter (int channels, double rate)
    : state (std::make_unique<State> (ebur128_init ((unsigned int) channels, (unsigned long) std::lround (rate), EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK)))
    , numChannels (channels)
    , sampleRate (rate)
{
    if (state->handle != nullptr && channels == 6)
        ebur128_set_channel (state->handle, 3, EBUR128_UNUSED);
}

LoudnessMeter::~LoudnessMeter() = default;

void LoudnessMeter::add (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    if (state->handle == nullptr || numSamples <= 0)
        return;

    // Sample i of channel c lands at i × numChannels + c: in stereo, frame 3 of the right channel
    // is element 7.
    interleaved.resize ((size_t) (numSamples * numChannels));
    for (int c = 0; c < numChannels; ++c)
    {
        const auto* in = buffer.getReadPointer (c);
        for (int i = 0; i < numSamples; ++i)
            interleaved[(size_t) (i * numChannels + c)] = in[i];
    }
    // Once set, the flag stays set, so one non-zero sample in any block rules out `silent`.
    for (auto x : interleaved)
        heardSound = heardSound || x != 0.0f;
    frames += numSamples;
    ebur128_add_frames_float (state->handle, interleaved.data(), (size_t) numSamples);
}

LoudnessFigures LoudnessMeter::figures() const
{
    LoudnessFigures f;
    auto* st = state->handle;
    if (st == nullptr)
    {
        // libebur128 takes at most 64 channels; nothing is known of the signal's loudness.
        f.state = LoudnessState::notMeasured;
        // NaN marks the peak as unknown, while minus infinity stands for a peak of zero.
        f.truePeakDbtp = std::numeric_limits<double>::quiet_NaN();
        return f;
    }

    // The order of the tests matters: a short signal of zeros is silent, not too short. At 48 kHz
    // the limit is 19200 frames. A loudness that is not finite falls through to belowGate.
    double integrated = 0.0;
    if (! heardSound)
        f.state = LoudnessState::silent;
    else if ((double) frames < 0.4 * sampleRate)
        f.state = LoudnessState::tooShort;
    else if (ebur128_loudness_global (st, &integrated) == EBUR128_SUCCESS && std::isfinite (integrated))
    {
        f.state = LoudnessState::measured;
        f.integratedLufs = integrated;
    }
    else
    {
        f.state = LoudnessState::belowGate;
    }

    // The range stays 0 when the library has no finite value for it.
    double range = 0.0;
    if (ebur128_loudness_range (st, &range) == EBUR128_SUCCESS && std::isfinite (range))
        f.rangeLu = range;

    // The loudest channel counts, and the loop includes the one left out of the loudness in a file
    // of six.
    double peak = 0.0;
    for (int c = 0; c < numChannels; ++c)
    {
        double channelPeak = 0.0;
        if (ebur128_true_peak (st, (unsigned int) c, &channelPeak) == EBUR128_SUCCESS)
            peak = juce::jmax (peak, channelPeak);
    }
    // A peak of 0.5 gives about -6.0 dBTP; zero is handled apart from the logarithm.
    f.truePeakDbtp = peak > 0.0 ? 20.0 * std::log10 (peak) : -std::numeric_limits<double>::infinity();
    return f;
}
} // namespace halcyon
