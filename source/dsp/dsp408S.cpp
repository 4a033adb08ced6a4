/*
 * Compresses two channels with one set of controls, their samples interleaved as channel 0,
 * channel 1. The link amount is smoothed along with the common controls; for each sample it scales
 * channel 1's release time and draws the two applied gains together. instanceConstants has to run
 * before processing, since it sets the factor behind the link target.
 */
#include "dsp/dsp408S.h"

#include "dsp/CompressorModuleBuilds.h"

#include <utility>

using namespace halcyon::dsp;

void dsp408S::buildUserInterface (UI* ui)
{
    declareModule (ui, "408ModuleS", controls, &hpf, &mismatch, meters, numChannels);
}

void dsp408S::instanceConstants (int sr)
{
    CompressorModule::instanceConstants (sr);
    // One factor holds both the smoothing gain and the division by 100: hpf = 50 gives a target of
    // 22.05 / rate.
    linkGain = 0.441f / RateConstants::clampedRate (sr);
}

void dsp408S::instanceResetUserInterface()
{
    resetControls (controls);
    hpf = hpfInit;
    mismatch = mismatchInit;
}

void dsp408S::instanceClear()
{
    smoothers = {};
    smoothersSettle = true;
    chain.clear();
    sampleValues = {};
    // The cached inputs keep their old values, so this flag alone forces a new coefficient.
    release1Valid = false;
}

void dsp408S::metadata (Meta* m)
{
    declareMetadata (m, "408ModuleS", "Halcyon 480 Levelkeeper stereo compressor module");
}

inline void dsp408S::setSampleReleases (int from, int to, float linkAmount, float mismatchAmount) noexcept
{
    const auto& s = sampleValues.latest(); // these samples', without waiting for their copy into the table

    if (! release1Valid || s.releaseTime != cachedReleaseTime || linkAmount != cachedLink || mismatchAmount != cachedMismatch)
    {
        cachedReleaseTime = s.releaseTime;
        cachedLink = linkAmount;
        cachedMismatch = mismatchAmount;
        // Link 0.5 and mismatch 0.1 stretch channel 1's release time by 1.05; with either at 0 it
        // equals channel 0's.
        cachedRelease1Coef = timeToCoef (s.releaseTime * (mismatchAmount * linkAmount + 1.0f), constants.invRate);
        release1Valid = true;
    }
    const float release0Coef = s.releaseCoef;
    for (int n = from; n < to; ++n)
    {
        link[n] = linkAmount;
        releaseCoef[numChannels * n] = release0Coef;
        releaseCoef[numChannels * n + 1] = cachedRelease1Coef;
    }
}

void dsp408S::computeChunks (int count, float** inputs, float** outputs) noexcept
{
    const auto block = BlockValues::make (controls, constants);
    std::array<float, numSmoothers> targets {};
    std::copy (block.targets.begin(), block.targets.end(), targets.begin());
    targets[smLink] = linkGain * hpf;
    const float mismatchAmount = mismatch;

    runChunks (
        count, inputs, outputs, block, targets, [this, mismatchAmount] (int from, int to, const float* smoothed)
        { setSampleReleases (from, to, smoothed[smLink], mismatchAmount); },
        [this] (int length)
        {
            // the link pulls each channel's applied gain towards the deeper of the two
            for (int n = 0; n < length; ++n)
            {
                const float* gainDb = scratch.gainDb + numChannels * n;
                const float linkedDb = std::min (gainDb[0], gainDb[1]);
                // Gains of -6 and -2 dB at link 0.5 become -6 and -4 dB; link 0 leaves both alone,
                // link 1 gives both -6.
                for (int ch = 0; ch < numChannels; ++ch)
                    scratch.setAppliedDb (numChannels * n + ch, link[n] * (linkedDb - gainDb[ch]) + gainDb[ch]);
            }
        });
}

template class halcyon::dsp::CompressorModule<dsp408S>;
