// The oversampler's passes on each build: the AVX2 build rounds differently from the baseline
// but must filter the same, and neither may lose its state between blocks.

#include "dsp/ModuleOversampler.h"
#include "DspTestHelpers.h"

#include <algorithm>
#include <cmath>
#include <string>

using namespace halcyon::dsp;
using halcyon::test::dsp::sameBits;

namespace
{
/** A loud tone high in the band plus a quieter, detuned one on the right, through up and down
    with nothing between, in blocks of `blockSize`; left then right. */
std::vector<float> roundTrip (int factor, int channels, int blockSize)
{
    constexpr int length = 1500;
    std::vector<float> samples[2];
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            samples[c].push_back ((c == 0 ? 0.9f : 0.3f) * (float) std::sin (0.0017 * i * i / (c + 1.0) + 0.9 * i));

    ModuleOversampler oversampler;
    oversampler.prepare (channels, 512);
    for (int start = 0; start < length; start += blockSize)
    {
        const auto count = std::min (blockSize, length - start);
        float* pointers[] = { samples[0].data() + start, samples[1].data() + start };
        juce::dsp::AudioBlock<float> block (pointers, (size_t) channels, (size_t) count);
        oversampler.up (factor, block);
        oversampler.down (factor, block);
    }
    auto out = samples[0];
    if (channels == 2)
        out.insert (out.end(), samples[1].begin(), samples[1].end());
    return out;
}
} // namespace

TEST (ModuleOversampler, EachBuildKeepsItsStateAcrossBlocksAndTheyAgreeWithinRounding)
{
    namespace wide = blockmath::wide;
    const halcyon::test::dsp::RestoresCpuBuilds restore;
    for (const int factor : { 2, 4 })
        for (const int channels : { 1, 2 })
        {
            wide::setEnabled (false);
            const auto baseline = roundTrip (factor, channels, 512);
            wide::setEnabled (true);
            const auto fused = roundTrip (factor, channels, 512);

            for (const bool wideBuild : { false, true })
                for (const int blockSize : { 1, 37, 300 })
                {
                    wide::setEnabled (wideBuild);
                    SCOPED_TRACE ("factor " + std::to_string (factor) + ", " + std::to_string (channels) + " channel(s), "
                                  + (wide::isEnabled() ? "AVX2" : "baseline") + ", blocks of " + std::to_string (blockSize));
                    const auto& whole = wideBuild ? fused : baseline;
                    const auto split = roundTrip (factor, channels, blockSize);
                    for (size_t i = 0; i < whole.size(); ++i)
                        ASSERT_TRUE (sameBits (split[i], whole[i])) << "sample " << i;
                }

            // The builds round differently; the difference stays at the level of float rounding
            // (the signals peak near 0.9).
            float largest = 0.0f;
            for (size_t i = 0; i < baseline.size(); ++i)
                largest = std::max (largest, std::abs (fused[i] - baseline[i]));
            EXPECT_LT (largest, 2.0e-6f) << "factor " << factor << ", " << channels << " channel(s)";
        }
}
