/*
 * Compresses one audio channel in chunks of at most chunkSize samples. Each chunk is sanitised,
 * its smoothed control values are tracked, the gain is detected into scratch, and the output is
 * rendered from that gain. Smoother, channel and sample-value state carries over between chunks
 * and blocks until instanceClear resets it.
 */
#include "dsp/dsp408M.h"

#include "dsp/CompressorModuleBuilds.h"

#include <algorithm>
#include <utility>

using namespace halcyon::dsp;

void dsp408M::buildUserInterface (UI* ui)
{
    declareModule (ui, "408ModuleM", controls, nullptr, nullptr, &meters, 1);
}

void dsp408M::instanceResetUserInterface()
{
    resetControls (controls);
}

void dsp408M::instanceClear()
{
    smoothers = {};
    smoothersSettle = true;
    channel.clear();
    sampleValues = {};
}

void dsp408M::metadata (Meta* m)
{
    declareMetadata (m, "408ModuleM", "Halcyon 480 Levelkeeper mono compressor module");
}

void dsp408M::computeChunks (int count, float** inputs, float** outputs) noexcept
{
    const auto block = BlockValues::make (controls, constants);
    // Reading the flag also clears it, so only the first block after a clear jumps to its targets;
    // later blocks glide.
    if (std::exchange (smoothersSettle, false))
        smoothers.settleAt (block.targets, constants.smoothPole);
    const float* in = inputs[0];
    float* out = outputs[0];

    for (int start = 0; start < count; start += chunkSize)
    {
        const int length = std::min (chunkSize, count - start);
        for (int n = 0; n < length; ++n)
            input[n] = sanitiseInput (in[start + n]);
        sampleValues.track (length, smoothers, block.targets, block.knee, constants, [this] (int from, int to, const float*)
                            { std::fill (releaseCoef + from, releaseCoef + to, sampleValues.latest().releaseCoef); });

        sampleValues.withValues ([&] (const auto& values)
                                 {
            channel.detect (length, input, values, releaseCoef, block, constants, scratch, &meters);
            // With no second channel to link to, the detected gain is applied unchanged.
            for (int n = 0; n < length; ++n)
                scratch.setAppliedDb (n, scratch.gainDb[n]);
            channel.render (length, input, values, block, constants, scratch, out + start, &meters); });
    }
    channel.finishBlock (constants, scratch, &meters);
}

// computeChunks is inline with its body in this file, so the base template is instantiated here.
template class halcyon::dsp::CompressorModule<dsp408M>;
