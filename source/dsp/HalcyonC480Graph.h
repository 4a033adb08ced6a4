#pragma once

#include "dsp/Halcyon408DSP.h"
#include "dsp/ModuleOversampler.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

/** The processing graph the processor owns: remembers the channel configuration,
    feeds both sides of the stereo module from a mono input when the output is wider, runs
    the module host at 1, 2 or 4 times the rate, and forwards the control setters and meter
    getters to the module host. */
template <typename SampleType>
class HalcyonC480Graph
{
public:
    HalcyonC480Graph() = default;

    /** Stores the configuration and prepares the module host with {sampleRate, block size, numOutputs}. */
    void prepare (double newSampleRate, int newBlockSize, int numInputs, int numOutputs)
    {
        sampleRate = newSampleRate;
        numInputChannels = numInputs;
        numOutputChannels = numOutputs;

        juce::dsp::ProcessSpec spec;
        spec.sampleRate = newSampleRate;
        spec.maximumBlockSize = static_cast<juce::uint32> (juce::jmax (0, newBlockSize));
        spec.numChannels = static_cast<juce::uint32> (juce::jmax (0, numOutputs));

        // Hosts that announce no block size still get room for a usual block; longer blocks
        // go through the oversampler in pieces.
        oversampler.prepare (numOutputs, newBlockSize > 0 ? newBlockSize : 512);
        activeFactor = halcyon::dsp::ModuleOversampler::effectiveFactor (requestedFactor, newSampleRate);
        spec.sampleRate = newSampleRate * activeFactor;
        host.prepare (spec);
        prepared = true;
    }

    /** Asks for the module to run at `factor` (1, 2 or 4) times the rate; the factor steps
        down where the module's rate would exceed 192 kHz. A change after prepare
        re-initialises the module at its new rate and clears its state, without allocating:
        the next block's control values apply as after a transport start. */
    void setOversampling (int factor)
    {
        requestedFactor = factor;
        if (! prepared)
            return;

        const auto effective = halcyon::dsp::ModuleOversampler::effectiveFactor (factor, sampleRate);
        if (effective == activeFactor)
            return;

        activeFactor = effective;
        host.setRate (sampleRate * activeFactor);
        oversampler.reset();
    }

    /** The factor the module runs at now. */
    int getOversampling() const noexcept { return activeFactor; }

    /** The delay the graph adds now, in whole samples. */
    int getLatency() const noexcept { return oversampler.getLatency (activeFactor); }

    /** The delay a requested factor would add at the prepared rate (any thread). */
    int getLatencyFor (int factor) const noexcept
    {
        return oversampler.getLatency (halcyon::dsp::ModuleOversampler::effectiveFactor (factor, sampleRate));
    }

    void reset()
    {
        host.reset();
        oversampler.reset();
    }

    /** Processes the buffer in place. A mono input feeding a stereo output is copied onto
        channel 1 first, so both sides of the stereo module carry the input. */
    void process (juce::AudioBuffer<SampleType>& buffer)
    {
        if (numInputChannels < numOutputChannels && buffer.getNumChannels() >= 2)
            buffer.copyFrom (1, 0, buffer, 0, 0, buffer.getNumSamples());

        juce::dsp::AudioBlock<SampleType> block (buffer);
        if (activeFactor == 1)
        {
            juce::dsp::ProcessContextReplacing<SampleType> context (block);
            host.process (context);
            return;
        }

        // Up, the module, down: wet and dry both run at the higher rate, so they still add in phase.
        const auto channels = juce::jmin (block.getNumChannels(), (size_t) juce::jmax (1, numOutputChannels));
        const auto numSamples = block.getNumSamples();
        const auto pieceLength = (size_t) oversampler.getMaximumBlockSize();
        for (size_t start = 0; start < numSamples; start += pieceLength)
        {
            auto piece = block.getSubsetChannelBlock (0, channels).getSubBlock (start, juce::jmin (pieceLength, numSamples - start));
            auto upsampled = oversampler.up (activeFactor, piece);
            host.process (juce::dsp::ProcessContextReplacing<SampleType> (upsampled));
            oversampler.down (activeFactor, piece);
        }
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

private:
    int numInputChannels = 2;
    int numOutputChannels = 2;
    double sampleRate = 48000.0;
    int requestedFactor = 1;
    int activeFactor = 1;
    bool prepared = false;
    Halcyon408DSP<SampleType> host;
    halcyon::dsp::ModuleOversampler oversampler;

    JUCE_DECLARE_NON_COPYABLE (HalcyonC480Graph)
};
