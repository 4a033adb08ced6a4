#include "dsp/ModuleOversampler.h"

namespace halcyon::dsp
{
namespace
{
    /** One half-band stage: transition width (of the stage's output rate) and stopband, in
        each direction. */
    struct StageDesign
    {
        float widthUp, stopUpDb, widthDown, stopDownDb;
    };

    constexpr StageDesign firstStage { 0.015f, -100.0f, 0.015f, -100.0f };
    constexpr StageDesign laterStage { 0.1f, -90.0f, 0.1f, -90.0f };

    std::unique_ptr<juce::dsp::Oversampling<float>> makeStages (int numChannels, int numStages, int maximumBlockSize)
    {
        auto stages = std::make_unique<juce::dsp::Oversampling<float>> ((size_t) numChannels);
        for (int n = 0; n < numStages; ++n)
        {
            const auto& d = n == 0 ? firstStage : laterStage;
            stages->addOversamplingStage (juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, d.widthUp, d.stopUpDb, d.widthDown, d.stopDownDb);
        }
        stages->setUsingIntegerLatency (true);
        stages->initProcessing ((size_t) maximumBlockSize);
        return stages;
    }
} // namespace

int ModuleOversampler::effectiveFactor (int requested, double sampleRate) noexcept
{
    auto factor = requested >= 4 ? 4 : (requested >= 2 ? 2 : 1);
    while (factor > 1 && sampleRate * factor > maximumModuleRate)
        factor /= 2;
    return factor;
}

void ModuleOversampler::prepare (int newNumChannels, int newMaximumBlockSize)
{
    newNumChannels = juce::jmax (1, newNumChannels);
    newMaximumBlockSize = juce::jmax (1, newMaximumBlockSize);

    if (newNumChannels != numChannels || newMaximumBlockSize != maximumBlockSize)
    {
        numChannels = newNumChannels;
        maximumBlockSize = newMaximumBlockSize;
        for (size_t i = 0; i < byFactor.size(); ++i)
        {
            byFactor[i] = makeStages (numChannels, (int) i + 1, maximumBlockSize);
            latencies[i] = juce::roundToInt (byFactor[i]->getLatencyInSamples());
        }
    }
    reset();
}

void ModuleOversampler::reset() noexcept
{
    for (auto& stages : byFactor)
        if (stages != nullptr)
            stages->reset();
}

juce::dsp::Oversampling<float>* ModuleOversampler::stagesFor (int factor) const noexcept
{
    return factor == 2 ? byFactor[0].get() : (factor == 4 ? byFactor[1].get() : nullptr);
}

int ModuleOversampler::getLatency (int factor) const noexcept
{
    return factor == 2 ? latencies[0] : (factor == 4 ? latencies[1] : 0);
}

juce::dsp::AudioBlock<float> ModuleOversampler::up (int factor, const juce::dsp::AudioBlock<const float>& block) noexcept
{
    auto* stages = stagesFor (factor);
    jassert (stages != nullptr && (int) block.getNumSamples() <= maximumBlockSize);
    return stages != nullptr ? stages->processSamplesUp (block) : juce::dsp::AudioBlock<float>();
}

void ModuleOversampler::down (int factor, juce::dsp::AudioBlock<float>& block) noexcept
{
    if (auto* stages = stagesFor (factor))
        stages->processSamplesDown (block);
}
} // namespace halcyon::dsp
