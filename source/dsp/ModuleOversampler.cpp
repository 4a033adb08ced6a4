/*
 * Raises a block's rate by 2 or 4 through one or two half-band stages and brings it back with a
 * delay of whole host samples. prepare must run first, as it sizes the buffers and works out the
 * latencies and top-ups. up leaves its result in member buffers that down reads back, so both
 * calls need the same factor and block length.
 */
#include "dsp/ModuleOversampler.h"

namespace halcyon::dsp
{
namespace
{
    /** The whole number of samples a fractional delay is topped up to, and the Thiran delay
        that does it (kept between 0.618 and 1.618 samples, where the allpass is well behaved). */
    std::pair<int, double> wholeLatency (double latency)
    {
        // A latency of 3.3 is topped up by 0.7 to 4; 3.5 would need 0.5, which is too short, so it
        // gets 1.5 and becomes 5. A latency that is already whole gets 1.0, not 0.
        auto topUp = 1.0 - (latency - std::floor (latency));
        if (topUp < 0.618)
            topUp += 1.0;
        return { (int) std::lround (latency + topUp), topUp };
    }
} // namespace

int ModuleOversampler::effectiveFactor (int requested, double sampleRate) noexcept
{
    auto factor = requested >= 4 ? 4 : (requested >= 2 ? 2 : 1);
    // At 96 kHz a factor of 4 would reach 384 kHz, so it halves to 2, which lands exactly on the
    // limit and is kept.
    while (factor > 1 && sampleRate * factor > maximumModuleRate)
        factor /= 2;
    return factor;
}

ModuleOversampler::ModuleOversampler()
{
    first.design (0.015, -90.0);
    second.design (0.2, -100.0);
}

void ModuleOversampler::resize (Rate& rate, int length)
{
    for (size_t c = 0; c < 2; ++c)
    {
        rate.samples[c].assign ((size_t) length, 0.0f);
        // Taken after assign, which may move the storage.
        rate.pointers[c] = rate.samples[c].data();
    }
}

void ModuleOversampler::prepare (int newNumChannels, int newMaximumBlockSize)
{
    numChannels = juce::jlimit (1, 2, newNumChannels);
    maximumBlockSize = juce::jmax (1, newMaximumBlockSize);
    resize (twice, 2 * maximumBlockSize);
    resize (fourTimes, 4 * maximumBlockSize);

    // The second stage runs at twice the host rate, so its latency counts half in host samples.
    const double delays[] = { first.getLatency(), first.getLatency() + second.getLatency() / 2.0 };
    for (size_t i = 0; i < topUps.size(); ++i)
    {
        const auto [whole, fraction] = wholeLatency (delays[i]);
        latencies[i] = whole;
        topUps[i] = HalfBandStage::topUpFor (fraction);
    }
    reset();
}

void ModuleOversampler::reset() noexcept
{
    first.reset();
    second.reset();
}

int ModuleOversampler::getLatency (int factor) const noexcept
{
    return factor == 2 ? latencies[0] : (factor == 4 ? latencies[1] : 0);
}

juce::dsp::AudioBlock<float> ModuleOversampler::up (int factor, const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto channels = (int) juce::jmin ((size_t) numChannels, block.getNumChannels());
    const auto length = (int) block.getNumSamples();
    jassert (length <= maximumBlockSize && (factor == 2 || factor == 4));

    // With one channel both entries point at channel 0, which keeps the index in range.
    const float* inputs[2] = { block.getChannelPointer (0), block.getChannelPointer ((size_t) channels - 1) };
    first.up (inputs, twice.pointers, channels, length);
    if (factor == 2)
        return { twice.pointers, (size_t) channels, (size_t) (2 * length) };

    second.up (twice.pointers, fourTimes.pointers, channels, 2 * length);
    return { fourTimes.pointers, (size_t) channels, (size_t) (4 * length) };
}

void ModuleOversampler::down (int factor, juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto channels = (int) juce::jmin ((size_t) numChannels, block.getNumChannels());
    const auto length = (int) block.getNumSamples();
    float* outputs[2] = { block.getChannelPointer (0), block.getChannelPointer ((size_t) channels - 1) };

    if (factor == 4)
        second.down (fourTimes.pointers, twice.pointers, channels, 2 * length);
    first.down (twice.pointers, outputs, channels, length, &topUps[factor == 4 ? 1 : 0]);
}
} // namespace halcyon::dsp
