#pragma once

#include "dsp/HalfBandStage.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

namespace halcyon::dsp
{
/** Up- and downsampling around the compressor module, by 2 or 4, with a whole-sample
    latency, for one or two channels. The buffers are sized when the channel count or block
    size changes (allocating); switching factors afterwards allocates nothing.

    The filters are polyphase IIR half-bands (HalfBandStage). Against JUCE's linear-phase FIR
    half-bands of the same stopband they alias as little (within 1 dB on the factory presets)
    at a small part of the cost and delay the signal a few samples instead of about 220. The
    first stage is narrow: its passband reaches 21.4 kHz at 44.1 kHz, and its stopband begins
    before the fifth harmonic of a 5 kHz tone folds back at 48 kHz. The second (4x only)
    just has to clear the first stage's band. A Thiran allpass tops the delay up to a whole
    sample, in the first stage's downsampling pass. */
class ModuleOversampler
{
public:
    /** The module's rate never goes above this; a factor that would exceed it steps down. */
    static constexpr double maximumModuleRate = 192000.0;

    /** The factor in effect for a requested factor (1, 2 or 4) at a host rate. */
    static int effectiveFactor (int requested, double sampleRate) noexcept;

    ModuleOversampler();

    /** Sizes the buffers for this many channels (1 or 2) and samples per block (message thread). */
    void prepare (int numChannels, int maximumBlockSize);

    /** Clears the filters and the delays. */
    void reset() noexcept;

    /** The delay, in host samples, that a factor adds (0 for 1). */
    int getLatency (int factor) const noexcept;

    /** The longest block, in host samples, that one up/down pass takes. */
    int getMaximumBlockSize() const noexcept { return maximumBlockSize; }

    /** Upsamples the block by `factor` (2 or 4); the result lives until the next call. */
    juce::dsp::AudioBlock<float> up (int factor, const juce::dsp::AudioBlock<float>& block) noexcept;

    /** Downsamples what the last `up` returned into `block`, which has that call's length. */
    void down (int factor, juce::dsp::AudioBlock<float>& block) noexcept;

private:
    struct Rate
    {
        std::vector<float> samples[2];
        float* pointers[2] {};
    };

    void resize (Rate& rate, int length);

    HalfBandStage first, second;
    Rate twice, fourTimes;
    std::array<float, 2> topUps {}; // Thiran coefficients at 2x, 4x
    std::array<int, 2> latencies {};
    int numChannels = 0;
    int maximumBlockSize = 0;
};
} // namespace halcyon::dsp
