#pragma once

#include "dsp/CompressorModule.h"

/** The stereo compressor module: the mono chain once per channel with one set of
    controls, plus the stereo link (HPF, percent) and channel 1's release mismatch. */
class dsp408S : public halcyon::dsp::CompressorModule<dsp408S>
{
public:
    dsp408S() = default;

    int getNumInputs() override { return 2; }
    int getNumOutputs() override { return 2; }
    void buildUserInterface (UI* ui) override;
    void instanceConstants (int sampleRate) override;
    void instanceResetUserInterface() override;
    void instanceClear() override;
    void metadata (Meta* m) override;

    static constexpr int numChannels = 2;

private:
    friend class halcyon::dsp::CompressorModule<dsp408S>;
    [[gnu::always_inline]] inline void computeChunks (int count, float** inputs, float** outputs) noexcept;

    /** Index of the link smoother, after the common ones. */
    static constexpr std::size_t smLink = halcyon::dsp::numCommonSmoothers;
    static constexpr std::size_t numSmoothers = smLink + 1;

    /** The link amount and both channels' release coefficients of samples from ... to - 1,
        which share their smoothed values. */
    [[gnu::always_inline]] inline void setSampleReleases (int from, int to, float linkAmount, float mismatchAmount) noexcept;

    halcyon::dsp::Controls controls {};
    float hpf = 0.0f; // link amount, percent
    float mismatch = 0.0f; // channel 1's extra release fraction, scaled by the link
    halcyon::dsp::MeterOutputs meters[numChannels];
    float linkGain = 0.0f; // smoothGain / 100

    halcyon::dsp::SmootherBank<numSmoothers> smoothers;
    bool smoothersSettle = true; // after init or a reset, the next block starts them settled
    // both channels' chains, side by side in the lanes of one ChannelPair
    halcyon::dsp::ChannelChainOf<halcyon::dsp::ChannelPair> chain;
    halcyon::dsp::SampleValueTrack sampleValues;

    // per chunk, both channels interleaved: the sanitised inputs, each channel's release
    // coefficients, the stages' intermediate values and the outputs; and the link amount
    float input[numChannels * halcyon::dsp::chunkSize] {};
    float releaseCoef[numChannels * halcyon::dsp::chunkSize] {};
    halcyon::dsp::ChannelScratch scratch {};
    float output[numChannels * halcyon::dsp::chunkSize] {};
    float link[halcyon::dsp::chunkSize] {};

    // Exact cache of channel 1's release coefficient (a function of releaseTime, link_s, Mismatch).
    float cachedReleaseTime = 0.0f, cachedLink = 0.0f, cachedMismatch = 0.0f, cachedRelease1Coef = 0.0f;
    bool release1Valid = false;
};
