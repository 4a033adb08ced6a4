// Baseline cost of the compressor modules: ns per sample frame of dsp408M::compute and
// dsp408S::compute at 48 kHz in 480-sample blocks, on a noisy drum-like signal at a level that
// compresses, with the processor's default parameters (MODE off) written before every block;
// and on white noise, whose envelopes cross each other at random (a chain that branched on
// them would pay for every mispredicted branch there).

#include "DspSettings.h"
#include "dsp/MapUI.h"
#include "dsp/dsp408M.h"
#include "dsp/dsp408S.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
constexpr int rate = 48000;
constexpr int blockSize = 480;

/** Two seconds of decaying noise bursts with a pitched thump, four hits a second. */
std::vector<float> drumSignal (std::uint32_t seed, double amplitude)
{
    std::vector<float> s (2 * rate);
    std::uint32_t state = seed;
    const int hit = rate / 4;
    for (std::size_t n = 0; n < s.size(); ++n)
    {
        state = state * 1664525u + 1013904223u;
        const double noise = (double) (state >> 8) / 8388608.0 - 1.0;
        const double t = (double) ((int) n % hit) / rate;
        const double body = std::sin (6.283185307179586 * 60.0 * t) * std::exp (-t * 18.0);
        const double snap = noise * std::exp (-t * 35.0);
        s[n] = (float) (amplitude * (0.6 * body + 0.4 * snap));
    }
    return s;
}

/** Two seconds of white noise, uniform in [-amplitude, amplitude]. */
std::vector<float> noiseSignal (std::uint32_t seed, double amplitude)
{
    std::vector<float> s (2 * rate);
    std::uint32_t state = seed;
    for (auto& x : s)
    {
        state = state * 1664525u + 1013904223u;
        x = (float) (amplitude * ((double) (state >> 8) / 8388608.0 - 1.0));
    }
    return s;
}

/** The processor's default parameters and the modern voicing (MODE off). */
void setDefaults (MapUI& map, bool stereo)
{
    const auto set = [&map] (const char* name, float value)
    { map.setParamValue (name, value); };
    halcyon::test::setParameters (set, halcyon::test::parameterDefaults, stereo);
    halcyon::test::setVoicing (set, halcyon::test::modernVoicing, stereo);
}

/** Reports the time per sample frame: the frame rate per second, inverted, is seconds per frame
    (shown with an SI prefix, e.g. "310n" = 310 ns per frame; the JSON output holds seconds). */
void reportNsPerFrame (benchmark::State& state)
{
    state.counters["per_frame"] = benchmark::Counter (blockSize,
                                                      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed ((int64_t) state.iterations() * blockSize);
}

template <typename Module>
void runModule (benchmark::State& state, int numChannels, double hpf, bool noise = false)
{
    const juce::ScopedNoDenormals noDenormals; // as processBlock runs the modules
    Module module;
    MapUI map;
    module.buildUserInterface (&map);
    module.init (rate);
    setDefaults (map, numChannels == 2);
    if (numChannels == 2)
        map.setParamValue ("HPF", (float) hpf);

    const std::vector<float> in[2] = { noise ? noiseSignal (1u, 0.5) : drumSignal (1u, 0.7), noise ? noiseSignal (2u, 0.5) : drumSignal (2u, 0.6) };
    std::vector<float> out[2] = { std::vector<float> (blockSize), std::vector<float> (blockSize) };
    const auto numBlocks = in[0].size() / blockSize;

    std::size_t block = 0;
    auto processOne = [&]
    {
        float* ins[] = { const_cast<float*> (in[0].data() + block * blockSize), const_cast<float*> (in[1].data() + block * blockSize) };
        float* outs[] = { out[0].data(), out[1].data() };
        module.compute (blockSize, ins, outs);
        benchmark::DoNotOptimize (out[0].data());
        benchmark::DoNotOptimize (out[1].data());
        block = (block + 1) % numBlocks;
    };

    // One second first, so that the parameter smoothers have settled as in steady playback.
    for (int i = 0; i < rate / blockSize; ++i)
        processOne();

    for (auto _ : state)
        processOne();

    reportNsPerFrame (state);
}

void BM_dsp408M_compute (benchmark::State& state) { runModule<dsp408M> (state, 1, 0.0); }
void BM_dsp408S_compute (benchmark::State& state) { runModule<dsp408S> (state, 2, 50.0); }
void BM_dsp408M_compute_noise (benchmark::State& state) { runModule<dsp408M> (state, 1, 0.0, true); }
void BM_dsp408S_compute_noise (benchmark::State& state) { runModule<dsp408S> (state, 2, 50.0, true); }

/** The cost while the parameter smoothers move (the first ~0.5 s after init, reset or a control
    change): every per-sample coefficient is recomputed each sample. */
template <typename Module>
void runMoving (benchmark::State& state, int numChannels)
{
    const juce::ScopedNoDenormals noDenormals;
    Module module;
    MapUI map;
    module.buildUserInterface (&map);
    module.init (rate);
    setDefaults (map, numChannels == 2);
    const std::vector<float> in[2] = { drumSignal (1u, 0.7), drumSignal (2u, 0.6) };
    std::vector<float> out[2] = { std::vector<float> (blockSize), std::vector<float> (blockSize) };
    const auto numBlocks = in[0].size() / blockSize;
    std::size_t block = 0;
    int flip = 0;
    for (auto _ : state)
    {
        // alternate the input knob every block so that the smoothers never settle
        map.setParamValue ("INPUT", (flip++ & 1) ? -25.0f : -20.0f);
        float* ins[] = { const_cast<float*> (in[0].data() + block * blockSize), const_cast<float*> (in[1].data() + block * blockSize) };
        float* outs[] = { out[0].data(), out[1].data() };
        module.compute (blockSize, ins, outs);
        benchmark::DoNotOptimize (out[0].data());
        block = (block + 1) % numBlocks;
    }
    (void) numChannels;
    reportNsPerFrame (state);
}

void BM_dsp408M_compute_movingControls (benchmark::State& state) { runMoving<dsp408M> (state, 1); }
void BM_dsp408S_compute_movingControls (benchmark::State& state) { runMoving<dsp408S> (state, 2); }
} // namespace

BENCHMARK (BM_dsp408M_compute);
BENCHMARK (BM_dsp408S_compute);
BENCHMARK (BM_dsp408M_compute_noise);
BENCHMARK (BM_dsp408S_compute_noise);
BENCHMARK (BM_dsp408M_compute_movingControls);
BENCHMARK (BM_dsp408S_compute_movingControls);
