// Cost of one whole stereo processBlock, as a host pays it, per sample frame: with
// oversampling off (no argument) and at each factor (the OVERSAMPLING choice index as the
// argument: 0 Off, 1 2x, 2 4x; goals 2x <= 2.3 and 4x <= 4.6 times the cost at Off).

#include "processor/HalcyonC480Processor.h"

#include <benchmark/benchmark.h>

namespace
{
void BM_ProcessBlockStereo (benchmark::State& state)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 480;

    juce::ScopedJuceInitialiser_GUI juce;
    HalcyonC480Processor processor;
    if (state.range (0) > 0)
        processor.setRequestedOversampling ((int) state.range (0));
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    auto* input = processor.getParameterTree().getParameter (ParamIDs::input);
    input->setValueNotifyingHost (input->convertTo0to1 (-10.0f));

    // One second of a drum-like signal, played in a loop.
    juce::AudioBuffer<float> source (2, (int) sampleRate);
    juce::Random random (7);
    for (int i = 0; i < source.getNumSamples(); ++i)
    {
        const auto phase = (float) (i % 12000) / (float) sampleRate;
        const auto hit = std::exp (-phase * 25.0f) * std::sin (6.2831853f * 60.0f * phase);
        for (int c = 0; c < 2; ++c)
            source.setSample (c, i, 0.8f * hit + 0.05f * (random.nextFloat() - 0.5f));
    }

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    int position = 0;

    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, source, c, position, blockSize);
        processor.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
        position = (position + blockSize) % (source.getNumSamples() - blockSize);
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
    // Seconds per stereo frame; the report prints it with an SI prefix ("25n" = 25 ns).
    state.counters["per_frame"] = benchmark::Counter ((double) state.iterations() * blockSize,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (BM_ProcessBlockStereo)->Unit (benchmark::kMicrosecond)->ArgName ("oversampling")->Arg (0)->Arg (1)->Arg (2);
