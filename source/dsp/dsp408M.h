#pragma once

#include "dsp/CompressorChain.h"
#include "dsp/DspModuleBase.h"

/** The mono compressor module: one channel's chain, driven by 22 controls, writing
    three output cells. Owns all its data by value; compute is real-time safe. */
class dsp408M : public DspModuleBase
{
public:
    dsp408M() = default;

    int getNumInputs() override { return 1; }
    int getNumOutputs() override { return 1; }
    void buildUserInterface (UI* ui) override;
    int getSampleRate() override { return sampleRate; }

    static void classInit (int /*sampleRate*/) {}
    void init (int sampleRate) override;
    void instanceInit (int sampleRate) override;
    void instanceConstants (int sampleRate) override;
    void instanceResetUserInterface() override;
    void instanceClear() override;

    std::unique_ptr<DspModuleBase> clone() override { return std::make_unique<dsp408M>(); }
    void metadata (Meta* m) override;

    using DspModuleBase::compute;
    void compute (int count, float** inputs, float** outputs) override;

private:
    int sampleRate = 0;
    halcyon::dsp::Controls controls {};
    halcyon::dsp::MeterOutputs meters;
    halcyon::dsp::RateConstants constants {};

    halcyon::dsp::SmootherBank<halcyon::dsp::numCommonSmoothers> smoothers;
    halcyon::dsp::ChannelChain channel;
    halcyon::dsp::SampleValueCache sampleValues;
};
