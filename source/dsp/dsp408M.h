#pragma once

#include "dsp/CompressorModule.h"

/** The mono compressor module: one channel's chain, driven by the common controls, writing
    three output cells. Owns all its data by value; compute is real-time safe. */
class dsp408M : public halcyon::dsp::CompressorModule<dsp408M>
{
public:
    dsp408M() = default;

    int getNumInputs() override { return 1; }
    int getNumOutputs() override { return 1; }
    void buildUserInterface (UI* ui) override;
    void instanceResetUserInterface() override;
    void instanceClear() override;
    void metadata (Meta* m) override;

private:
    friend class halcyon::dsp::CompressorModule<dsp408M>;
    [[gnu::always_inline]] inline void computeChunks (int count, float** inputs, float** outputs) noexcept;

    halcyon::dsp::Controls controls {};
    static constexpr int numChannels = 1;
    halcyon::dsp::MeterOutputs meters[numChannels];

    halcyon::dsp::SmootherBank<halcyon::dsp::numCommonSmoothers> smoothers;
    bool smoothersSettle = true; // after init or a reset, the next block starts them settled
    halcyon::dsp::ChannelChainOf<halcyon::dsp::ChannelSingle> chain;
    halcyon::dsp::SampleValueTrack sampleValues;

    // per chunk: the sanitised input, the release coefficients and the stages' intermediate values
    float input[halcyon::dsp::chunkSize] {};
    float releaseCoef[halcyon::dsp::chunkSize] {};
    halcyon::dsp::ChannelScratch scratch {};
};
