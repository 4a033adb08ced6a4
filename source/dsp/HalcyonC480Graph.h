#pragma once

#include "dsp/Halcyon408DSP.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

/** The processing graph the processor owns: remembers the channel configuration,
    feeds both sides of the stereo module from a mono input when the output is wider, and
    forwards the control setters and meter getters to the module host. */
template <typename SampleType>
class HalcyonC480Graph
{
public:
    HalcyonC480Graph() = default;

    /** Stores the configuration and prepares the module host with {sampleRate, blockSize, numOutputs}. */
    void prepare (double newSampleRate, int newBlockSize, int numInputs, int numOutputs)
    {
        sampleRate = newSampleRate;
        blockSize = newBlockSize;
        numInputChannels = numInputs;
        numOutputChannels = numOutputs;

        juce::dsp::ProcessSpec spec;
        spec.sampleRate = newSampleRate;
        spec.maximumBlockSize = static_cast<juce::uint32> (juce::jmax (0, newBlockSize));
        spec.numChannels = static_cast<juce::uint32> (juce::jmax (0, numOutputs));
        host.prepare (spec);
    }

    int getLatency() const noexcept { return 0; }

    void reset() { host.reset(); }

    /** Processes the buffer in place. A mono input feeding a stereo output is copied onto
        channel 1 first, so both sides of the stereo module carry the input. */
    void process (juce::AudioBuffer<SampleType>& buffer)
    {
        if (numInputChannels < numOutputChannels && buffer.getNumChannels() >= 2)
            buffer.copyFrom (1, 0, buffer, 0, 0, buffer.getNumSamples());

        juce::dsp::AudioBlock<SampleType> block (buffer);
        juce::dsp::ProcessContextReplacing<SampleType> context (block);
        host.process (context);
    }

    void setInputTrim (float v) { host.setInput (v); }
    void setOutputTrim (float v) { host.setOutput (v); }
    void setMeter (float v) { host.setMeter (v); }
    void setPad (float v) { host.setPAD (v); }
    void setMix (float v) { host.setMix (v); }
    void setHPF (float v) { host.setHPF (v); }
    void setSlope (float v) { host.setSlope (v); }
    void setRelease (float v) { host.setRelease (v); }
    void setOutTrim (float v) { host.setOutTrim (v); }
    void setAttack (float v) { host.setAttack (v); }
    void setKnee (float v) { host.setKnee (v); }
    void setLimPump (float v) { host.setLimPump (v); }
    void setTrans (float v) { host.setTrans (v); }
    void setTransAmount (float v) { host.setTransAmount (v); }
    void setBoost (float v) { host.setBoost (v); }
    void setBias (float v) { host.setBias (v); }
    void setMismatch (float v) { host.setMisMatch (v); }

    float getThreshVal() const { return host.getThresh(); }
    float getODVal() const { return host.getOD(); }
    float getGR() const { return host.getGR(); }
    float getVU() const { return host.getVU(); }

    Halcyon408DSP<SampleType>& getModuleHost() noexcept { return host; }
    const Halcyon408DSP<SampleType>& getModuleHost() const noexcept { return host; }

    int getNumInputChannels() const noexcept { return numInputChannels; }
    int getNumOutputChannels() const noexcept { return numOutputChannels; }
    double getSampleRate() const noexcept { return sampleRate; }
    int getBlockSize() const noexcept { return blockSize; }

private:
    int numInputChannels = 2;
    int numOutputChannels = 2;
    double sampleRate = 48000.0;
    int blockSize = 480;
    Halcyon408DSP<SampleType> host;

    JUCE_DECLARE_NON_COPYABLE (HalcyonC480Graph)
};
