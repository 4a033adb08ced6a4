// What each building block of the chain costs on its own, per sample and lane vector, in the
// arrangements the modules run them in: the recursions (state-variable sections, the eight DC
// blockers, the switching one-poles), the block math per float value, and the oversampler's
// up and down passes around the module.

#include "dsp/ModuleOversampler.h"
#include "dsp/blocks/DcBlockerChain.h"
#include "dsp/blocks/StateVariableSection.h"
#include "dsp/blocks/SwitchingOnePole.h"
#include "dsp/math/BlockMath.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
using namespace halcyon::dsp;

constexpr int length = 512;

std::vector<float> noise (int count)
{
    std::vector<float> v ((size_t) count);
    std::uint32_t state = 1;
    for (auto& x : v)
    {
        state = state * 1664525u + 1013904223u;
        x = 0.5f * ((float) (state >> 8) / 8388608.0f - 1.0f);
    }
    return v;
}

void reportPerSample (benchmark::State& state)
{
    state.counters["per_sample"] = benchmark::Counter (length, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

/** Runs a benchmark on one path (the one this CPU takes, or the baseline), names it in the
    report, and gives the next benchmark the CPU's own path back. */
struct OnPath
{
    OnPath (benchmark::State& state, bool wide)
    {
        blockmath::wide::setEnabled (wide);
        state.SetLabel (blockmath::wide::isEnabled() ? "AVX2+FMA" : "baseline");
    }
    ~OnPath() { blockmath::wide::setEnabled (true); }
    OnPath (const OnPath&) = delete;
    OnPath& operator= (const OnPath&) = delete;
};

/** One recursion over a block: `step` takes the lane vector of sample n and gives the next input. */
template <typename V, typename Step>
void runRecursion (benchmark::State& state, Step step)
{
    constexpr int lanes = LaneTraits<V>::count;
    const auto in = noise (length * lanes);
    std::vector<float> out ((size_t) (length * lanes));
    for (auto _ : state)
    {
        for (int n = 0; n < length; ++n)
            LaneTraits<V>::store (out.data() + n * lanes, step (LaneTraits<V>::load (in.data() + n * lanes)));
        benchmark::DoNotOptimize (out.data());
        benchmark::ClobberMemory();
    }
    reportPerSample (state);
}

template <typename V>
void BM_StateVariableBell (benchmark::State& state)
{
    SvfSectionOf<V> section;
    const auto coefs = BellCoefs::make (0.13f, 2.0f, 1.4f);
    runRecursion<V> (state, [&] (V x)
                     { return section.bell (x, coefs); });
}

template <typename V>
void BM_EightDcBlockers (benchmark::State& state)
{
    DcBlockerChain<8, V> chain;
    runRecursion<V> (state, [&] (V x)
                     { return chain.process (x, 0.99935f, 0.99967f); });
}

template <typename V>
void BM_SwitchingOnePole (benchmark::State& state)
{
    SwitchingOnePoleOf<V> pole;
    runRecursion<V> (state, [&] (V x)
                     { return pole.process (absOf (x), V (0.3f), V (0.9995f)); });
}

BENCHMARK_TEMPLATE (BM_StateVariableBell, float);
BENCHMARK_TEMPLATE (BM_StateVariableBell, ChannelPair);
BENCHMARK_TEMPLATE (BM_StateVariableBell, ChannelQuad);
BENCHMARK_TEMPLATE (BM_EightDcBlockers, ChannelPair);
BENCHMARK_TEMPLATE (BM_EightDcBlockers, ChannelQuad);
BENCHMARK_TEMPLATE (BM_SwitchingOnePole, ChannelPair);

/** The block math over 512 floats, per float, on the path this CPU takes and on the baseline. */
template <typename Function>
void BM_BlockMath (benchmark::State& state)
{
    const OnPath path (state, state.range (0) != 0);
    const auto in = noise (length);
    std::vector<float> data ((size_t) length);
    for (auto _ : state)
    {
        for (int i = 0; i < length; ++i)
            data[(size_t) i] = std::is_same_v<Function, blockmath::Log10> ? 1.0f + std::abs (in[(size_t) i]) : in[(size_t) i];
        blockmath::applyInPlace<Function> (data.data(), length);
        benchmark::DoNotOptimize (data.data());
    }
    reportPerSample (state);
}

BENCHMARK_TEMPLATE (BM_BlockMath, blockmath::Tanh)->Arg (0)->Arg (1);
BENCHMARK_TEMPLATE (BM_BlockMath, blockmath::Log10)->Arg (0)->Arg (1);
BENCHMARK_TEMPLATE (BM_BlockMath, blockmath::Exp10)->Arg (0)->Arg (1);
BENCHMARK_TEMPLATE (BM_BlockMath, blockmath::Sin)->Arg (0)->Arg (1);

/** One up and one down pass of a 512-sample block, per host sample: the factor, the channel
    count, and the path (1 the one this CPU takes, 0 the baseline). */
void BM_ModuleOversampler (benchmark::State& state)
{
    const auto factor = (int) state.range (0), channels = (int) state.range (1);
    const OnPath path (state, state.range (2) != 0);
    ModuleOversampler oversampler;
    oversampler.prepare (channels, length);
    const auto in = noise (length);
    std::vector<float> left (in), right (in);
    float* pointers[] = { left.data(), right.data() };
    juce::dsp::AudioBlock<float> block (pointers, (size_t) channels, (size_t) length);
    for (auto _ : state)
    {
        oversampler.up (factor, block);
        oversampler.down (factor, block);
        benchmark::DoNotOptimize (left.data());
    }
    reportPerSample (state);
}

BENCHMARK (BM_ModuleOversampler)->ArgNames ({ "factor", "channels", "wide" })->ArgsProduct ({ { 2, 4 }, { 1, 2 }, { 0, 1 } });
} // namespace
