#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <memory>

namespace halcyon::dsp
{
/** Up- and downsampling around the compressor module, by 2 or 4, with a whole-sample
    latency. Both factors are built when the channel count or block size changes (allocating);
    switching between them afterwards allocates nothing.

    The half-band filters are polyphase IIR allpass cascades: against linear-phase FIR
    half-bands of the same stopband they alias no more, cost a fraction and delay the signal a
    few samples instead of dozens. The first stage is narrow (its passband reaches 21.4 kHz at
    44.1 kHz and its stopband begins before the fifth harmonic of a 5 kHz tone folds back at
    48 kHz); the later stage only has to clear the first stage's band. */
class ModuleOversampler
{
public:
    /** The module's rate never goes above this; a factor that would exceed it steps down. */
    static constexpr double maximumModuleRate = 192000.0;

    /** The factor in effect for a requested factor (1, 2 or 4) at a host rate. */
    static int effectiveFactor (int requested, double sampleRate) noexcept;

    /** Builds both factors for this many channels and samples per block (message thread). */
    void prepare (int numChannels, int maximumBlockSize);

    /** Clears the filters of both factors. */
    void reset() noexcept;

    /** The delay, in host samples, that a factor adds (0 for 1). */
    int getLatency (int factor) const noexcept;

    /** The longest block, in host samples, that one up/down pass takes. */
    int getMaximumBlockSize() const noexcept { return maximumBlockSize; }

    /** Upsamples the block by `factor` (2 or 4); the result lives until the next call. */
    juce::dsp::AudioBlock<float> up (int factor, const juce::dsp::AudioBlock<const float>& block) noexcept;

    /** Downsamples what the last `up` returned into `block`, which has that call's length. */
    void down (int factor, juce::dsp::AudioBlock<float>& block) noexcept;

private:
    juce::dsp::Oversampling<float>* stagesFor (int factor) const noexcept;

    std::array<std::unique_ptr<juce::dsp::Oversampling<float>>, 2> byFactor; // 2x, 4x
    std::array<int, 2> latencies {};
    int numChannels = 0;
    int maximumBlockSize = 0;
};
} // namespace halcyon::dsp
