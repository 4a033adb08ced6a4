#pragma once

#include "dsp/CompressorChain.h"
#include "dsp/DspModuleBase.h"

/** The stereo compressor module: the mono chain once per channel with one set of
    controls, plus the stereo link (HPF, percent) and channel 1's release mismatch. */
class dsp408S : public DspModuleBase
{
public:
    dsp408S() = default;

    int getNumInputs() override { return 2; }
    int getNumOutputs() override { return 2; }
    void buildUserInterface (UI* ui) override;
    int getSampleRate() override { return sampleRate; }

    static void classInit (int /*sampleRate*/) {}
    void init (int sampleRate) override;
    void instanceInit (int sampleRate) override;
    void instanceConstants (int sampleRate) override;
    void instanceResetUserInterface() override;
    void instanceClear() override;

    std::unique_ptr<DspModuleBase> clone() override { return std::make_unique<dsp408S>(); }
    void metadata (Meta* m) override;

    using DspModuleBase::compute;
    void compute (int count, float** inputs, float** outputs) override;

    static constexpr int numChannels = 2;

private:
    /** Index of the link smoother after the 15 common ones. */
    static constexpr std::size_t smLink = halcyon::dsp::numCommonSmoothers;
    static constexpr std::size_t numSmoothers = smLink + 1;

    int sampleRate = 0;
    halcyon::dsp::Controls controls {};
    float hpf = 0.0f; // link amount, percent
    float mismatch = 0.0f; // channel 1's extra release fraction, scaled by the link
    halcyon::dsp::MeterOutputs meters[numChannels];
    halcyon::dsp::RateConstants constants {};
    float linkGain = 0.0f; // smoothGain / 100

    halcyon::dsp::SmootherBank<numSmoothers> smoothers;
    halcyon::dsp::ChannelChain channels[numChannels];
    halcyon::dsp::SampleValueCache sampleValues;

    // Exact cache of channel 1's release coefficient (a function of releaseTime, link_s, Mismatch).
    float cachedReleaseTime = 0.0f, cachedLink = 0.0f, cachedMismatch = 0.0f, cachedRelease1Coef = 0.0f;
    bool release1Valid = false;
};
