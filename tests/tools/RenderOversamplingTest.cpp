// halcyon-render --oversampling: the output is as long as the input and lines up with it.

#include "RenderToolSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace halcyon::test;

/** The lag (-32 … 32) at which `b` best matches `a`, over channel 0. */
int bestLag (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // A plain cross-correlation, not normalised. A positive result means that `b` is late: if `b`
    // is `a` delayed by 5 samples, a[i] meets b[i + 5] and the answer is 5.
    auto best = 0;
    // Below the sum that silence gives, so two silent buffers return -32, the first lag tried, and
    // cannot pass for aligned.
    auto bestSum = -1.0;
    for (int lag = -32; lag <= 32; ++lag)
    {
        double sum = 0.0;
        // Leaving out 32 samples at each end keeps i + lag inside the buffer at every lag,
        // provided `b` is at least as long as `a`.
        for (int i = 32; i + 32 < a.getNumSamples(); ++i)
            sum += (double) a.getSample (0, i) * b.getSample (0, i + lag);
        if (sum > bestSum)
        {
            bestSum = sum;
            best = lag;
        }
    }
    return best;
}

TEST (RenderOversampling, TheOutputHasTheInputsLengthAndLinesUpWithIt)
{
    const auto folder = makeScratchFolder ("render-oversampling");
    const auto input = folder.getChildFile ("in.wav");
    // An odd length, so the tail does not end on a block boundary.
    ASSERT_TRUE (writeSound (input, drums (2, 0.7013), SF_FORMAT_WAV | SF_FORMAT_FLOAT));

    const auto off = folder.getChildFile ("off.wav"), fourTimes = folder.getChildFile ("4x.wav"), json = folder.getChildFile ("4x.json");
    // Rendered without the option, as the reference: the processor changes the sound, so the 4x
    // file is compared with this one and not with the input.
    ASSERT_EQ (runTool ({ input.getFullPathName(), off.getFullPathName() }).exitCode, 0);
    const auto run = runTool ({ input.getFullPathName(), fourTimes.getFullPathName(), "--oversampling", "4", "--json", json.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("oversampling    4x, latency")) << run.output;

    const auto in = readSound (input), a = readSound (off), b = readSound (fourTimes);
    EXPECT_EQ (a.audio.getNumSamples(), in.audio.getNumSamples());
    EXPECT_EQ (b.audio.getNumSamples(), in.audio.getNumSamples());
    // Together with the latency above zero checked below, this shows that the delay of
    // oversampling was taken out of the file.
    EXPECT_EQ (bestLag (a.audio, b.audio), 0);

    const auto summary = juce::JSON::parse (json);
    const auto file = summary["files"][0];
    EXPECT_EQ ((int) file["oversampling"], 4);
    EXPECT_GT ((int) file["latencySamples"], 0);

    // 3 lies between two accepted factors, so it must be refused and not rounded.
    expectRefusal (runTool ({ input.getFullPathName(), fourTimes.getFullPathName(), "--oversampling", "3" }), "--oversampling must be off, 2 or 4");
}
} // namespace
