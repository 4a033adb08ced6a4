/*
 * Compresses one channel: each block the controls become block values, then runChunks works
 * through the samples with two callbacks, one filling the release coefficients and the other
 * turning detected gain into applied gain.
 */
#include "dsp/dsp408M.h"

#include "dsp/CompressorModuleBuilds.h"

#include <algorithm>
#include <utility>

using namespace halcyon::dsp;

void dsp408M::buildUserInterface (UI* ui)
{
    declareModule (ui, "408ModuleM", controls, nullptr, nullptr, meters, numChannels);
}

void dsp408M::instanceResetUserInterface()
{
    resetControls (controls);
}

void dsp408M::instanceClear()
{
    smoothers = {};
    smoothersSettle = true;
    chain.clear();
    // A fresh track has no valid cache and no recorded levels, so the first sample after a clear
    // computes all its values anew.
    sampleValues = {};
}

void dsp408M::metadata (Meta* m)
{
    declareMetadata (m, "408ModuleM", "Halcyon 480 Levelkeeper mono compressor module");
}

void dsp408M::computeChunks (int count, float** inputs, float** outputs) noexcept
{
    const auto block = BlockValues::make (controls, constants);
    runChunks (
        count, inputs, outputs, block, block.targets, [this] (int from, int to, const float*)
        { std::fill (releaseCoef + from, releaseCoef + to, sampleValues.latest().releaseCoef); },
        [this] (int length)
        {
            // one channel: the detected gain is the applied one
            for (int n = 0; n < length; ++n)
                scratch.setAppliedDb (n, scratch.gainDb[n]);
        });
}

template class halcyon::dsp::CompressorModule<dsp408M>;
