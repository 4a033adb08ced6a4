#include "dsp/dsp408S.h"

using namespace halcyon::dsp;

void dsp408S::buildUserInterface (UI* ui)
{
    declareModule (ui, "408ModuleS", controls, &hpf, &mismatch, meters, numChannels);
}

void dsp408S::instanceConstants (int sr)
{
    CompressorModule::instanceConstants (sr);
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
    for (auto& c : channels)
        c.clear();
    sampleValues = {};
    release1Valid = false;
}

void dsp408S::metadata (Meta* m)
{
    declareMetadata (m, "408ModuleS", "Halcyon 480 Levelkeeper stereo compressor module");
}

void dsp408S::compute (int count, float** inputs, float** outputs)
{
    const auto block = BlockValues::make (controls, constants);

    std::array<float, numSmoothers> targets {};
    std::copy (block.targets.begin(), block.targets.end(), targets.begin());
    targets[smLink] = linkGain * hpf;
    const float mismatchAmount = mismatch;

    const float* in0 = inputs[0];
    const float* in1 = inputs[1];
    float* out0 = outputs[0];
    float* out1 = outputs[1];

    for (int n = 0; n < count; ++n)
    {
        const float x0 = sanitiseInput (in0[n]);
        const float x1 = sanitiseInput (in1[n]);

        smoothers.advance (targets, constants.smoothPole);
        const auto& s = sampleValues.get (smoothers.values.data(), block.knee, constants);
        const float link = smoothers.values[smLink];

        if (! release1Valid || s.releaseTime != cachedReleaseTime || link != cachedLink || mismatchAmount != cachedMismatch)
        {
            cachedReleaseTime = s.releaseTime;
            cachedLink = link;
            cachedMismatch = mismatchAmount;
            cachedRelease1Coef = timeToCoef (s.releaseTime * (mismatchAmount * link + 1.0f), constants.invRate);
            release1Valid = true;
        }

        const auto d0 = channels[0].detect (x0, block, s, s.releaseCoef, constants, meters[0]);
        const auto d1 = channels[1].detect (x1, block, s, cachedRelease1Coef, constants, meters[1]);

        const float linkedDb = std::min (d0.gainDb, d1.gainDb);
        const float applied0 = link * (linkedDb - d0.gainDb) + d0.gainDb;
        const float applied1 = link * (linkedDb - d1.gainDb) + d1.gainDb;
        const float compressed0 = d0.scaledInput * ChannelChain::gainOfDb (applied0);
        const float compressed1 = d1.scaledInput * ChannelChain::gainOfDb (applied1);

        out0[n] = channels[0].render (x0, d0, compressed0, block, s, constants, meters[0]);
        out1[n] = channels[1].render (x1, d1, compressed1, block, s, constants, meters[1]);
    }
}
