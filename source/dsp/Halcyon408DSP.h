#pragma once

#include "dsp/MapUI.h"
#include "dsp/dsp408M.h"
#include "dsp/dsp408S.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <atomic>
#include <type_traits>
#include <vector>

/** The module host: owns one mono and one stereo module with a control map each,
    copies audio between JUCE blocks and the modules' channel arrays, picks the module by the
    block's channel count, and writes and reads module controls by name.

    Setters and getters resolve their cells once, at construction (the maps never change
    afterwards). A name a map does not know is a fault of the build, caught at construction
    (an assertion, and `unresolvedControls` for tests); the audio thread never looks a name
    up or prints. */
template <typename SampleType>
class Halcyon408DSP : public juce::dsp::ProcessorBase
{
    static_assert (std::is_same_v<SampleType, float>, "the compressor modules run in single precision");

public:
    Halcyon408DSP()
    {
        channelCount.store (2, std::memory_order_relaxed);

        auto* monoMap = monoMaps.add (new MapUI());
        auto* mono = new dsp408M();
        mono->buildUserInterface (monoMap);
        monoModules.add (mono);

        auto* stereoMap = stereoMaps.add (new MapUI());
        auto* stereo = new dsp408S();
        stereo->buildUserInterface (stereoMap);
        stereoModules.add (stereo);

        for (auto& route : routes)
        {
            if (route.toMono)
                route.mono = monoMap->findCell (route.name);
            route.stereo = stereoMap->findCell (route.name);
        }
        for (auto& meter : meterRoutes)
        {
            meter.mono = monoMap->findCell (meter.name);
            meter.stereo = stereoMap->findCell (meter.name);
        }

        jassert (unresolvedControls().isEmpty());
    }

    /** The control and meter names a module does not declare; empty in a sound build. */
    juce::StringArray unresolvedControls() const
    {
        juce::StringArray missing;
        for (const auto& route : routes)
        {
            if (route.toMono && ! route.mono)
                missing.add (juce::String ("mono ") + route.name);
            if (! route.stereo)
                missing.add (juce::String ("stereo ") + route.name);
        }
        for (const auto& meter : meterRoutes)
        {
            if (! meter.mono)
                missing.add (juce::String ("mono ") + meter.name);
            if (! meter.stereo)
                missing.add (juce::String ("stereo ") + meter.name);
        }
        return missing;
    }

    ~Halcyon408DSP() override
    {
        // stereo maps, mono maps, stereo module, mono module
        stereoMaps.clear();
        monoMaps.clear();
        stereoModules.clear();
        monoModules.clear();
    }

    //==============================================================================
    void prepare (const juce::dsp::ProcessSpec& spec) override
    {
        setRate (spec.sampleRate);

        const int channels = static_cast<int> (spec.numChannels);
        channelCount.store (channels, std::memory_order_relaxed);

        // Blocks go through in pieces of a fixed size, whatever block size the host announced
        // (some announce 0 or 1 while scanning); the pieces give the same result as one block.
        // At least two buffers, so that any one- or two-channel block finds its room. Vectors
        // keep their capacity, so a later prepare allocates nothing.
        const auto numBuffers = static_cast<std::size_t> (std::max (2, channels));
        resizeScratch (scratchIn, scratchInPointers, numBuffers, pieceSize);
        resizeScratch (scratchOut, scratchOutPointers, numBuffers, pieceSize);
        capacity = pieceSize;

        reset();
    }

    void process (const juce::dsp::ProcessContextReplacing<float>& context) override
    {
        const auto& inBlock = context.getInputBlock();
        auto& outBlock = context.getOutputBlock();

        const int numSamples = static_cast<int> (outBlock.getNumSamples());
        const auto outChannels = outBlock.getNumChannels();
        const auto inChannels = std::min (inBlock.getNumChannels(), scratchIn.size());
        const auto copyOutChannels = std::min (outChannels, scratchOut.size());

        for (int start = 0; start < numSamples && capacity > 0; start += capacity)
        {
            const int count = std::min (capacity, numSamples - start);

            for (std::size_t ch = 0; ch < inChannels; ++ch)
            {
                const float* src = inBlock.getChannelPointer (ch) + start;
                std::copy (src, src + count, scratchIn[ch].begin());
            }

            if (outChannels == 1)
                monoModules[0]->compute (count, scratchInPointers.data(), scratchOutPointers.data());
            else if (outChannels == 2)
                stereoModules[0]->compute (count, scratchInPointers.data(), scratchOutPointers.data());

            for (std::size_t ch = 0; ch < copyOutChannels; ++ch)
                std::copy (scratchOut[ch].begin(), scratchOut[ch].begin() + count, outBlock.getChannelPointer (ch) + start);
        }
    }

    /** Initialises both modules for a new rate: rate constants, controls and state, as
        prepare does, but leaving the buffers alone, so it allocates nothing. */
    void setRate (double sampleRate)
    {
        const int rate = static_cast<int> (sampleRate);
        monoModules[0]->init (rate);
        stereoModules[0]->init (rate);
    }

    void reset() override
    {
        monoModules[0]->instanceClear();
        stereoModules[0]->instanceClear();
    }

    //==============================================================================
    void setInput (float v) { write (rInput, v); }
    void setOutput (float v) { write (rOutput, v); }
    void setMeter (float v) { write (rMeter, v); }
    void setPAD (float v) { write (rPad, v); }
    void setMix (float v) { write (rMix, v); }
    void setHPF (float v) { write (rHpf, v); }
    void setSlope (float v) { write (rSlope, v); }
    void setRelease (float v) { write (rRelease, v); }
    void setOutTrim (float v) { write (rOutTrim, v); }
    void setAttack (float v) { write (rAttack, v); }
    void setKnee (float v) { write (rKnee, v); }
    void setLimPump (float v) { write (rLimPump, v); }
    void setTrans (float v) { write (rTrans, v); }
    void setTransAmount (float v) { write (rTransAmount, v); }
    void setBoost (float v) { write (rBoost, v); }
    void setBias (float v) { write (rBias, v); }
    void setMisMatch (float v) { write (rMismatch, v); }

    /** The output cells of the mono module (1 channel) or the stereo module (2 channels; the
        labels resolve to channel 1's cells); 0 for any other channel count. Message thread. */
    float getThresh() const { return read (mThreshold); }
    float getOD() const { return read (mOverload); }
    float getGR() const { return read (mMeterBar); }
    float getVU() const { return read (mMeterBar); }

    //==============================================================================
    int getChannelCount() const noexcept { return channelCount.load (std::memory_order_relaxed); }
    MapUI& getMonoMap() noexcept { return *monoMaps[0]; }
    MapUI& getStereoMap() noexcept { return *stereoMaps[0]; }
    dsp408M& getMonoModule() noexcept { return *monoModules[0]; }
    dsp408S& getStereoModule() noexcept { return *stereoModules[0]; }

private:
    struct ControlRoute
    {
        const char* name;
        bool toMono;
        CellRef mono {}, stereo {};
    };

    struct MeterRoute
    {
        const char* name;
        CellRef mono {}, stereo {};
    };

    enum RouteIndex
    {
        rInput,
        rOutput,
        rMeter,
        rPad,
        rMix,
        rHpf,
        rSlope,
        rRelease,
        rOutTrim,
        rAttack,
        rKnee,
        rLimPump,
        rTrans,
        rTransAmount,
        rBoost,
        rBias,
        rMismatch,
        numRoutes
    };

    enum MeterIndex
    {
        mThreshold,
        mOverload,
        mMeterBar,
        numMeterRoutes
    };

    void write (RouteIndex index, float value)
    {
        const auto& route = routes[index];
        if (route.toMono && route.mono)
            route.mono.store (value);
        if (route.stereo)
            route.stereo.store (value);
    }

    float read (MeterIndex index) const
    {
        const auto& meter = meterRoutes[index];
        switch (channelCount.load (std::memory_order_relaxed))
        {
            case 1:
                return meter.mono ? meter.mono.load() : 0.0f;
            case 2:
                return meter.stereo ? meter.stereo.load() : 0.0f;
            default:
                return 0.0f;
        }
    }

    static void resizeScratch (std::vector<std::vector<float>>& buffers, std::vector<float*>& pointers, std::size_t numBuffers, int blockSize)
    {
        buffers.resize (numBuffers);
        pointers.resize (numBuffers);
        for (std::size_t ch = 0; ch < numBuffers; ++ch)
        {
            buffers[ch].assign (static_cast<std::size_t> (std::max (0, blockSize)), 0.0f);
            pointers[ch] = buffers[ch].data();
        }
    }

    static constexpr int pieceSize = 1024;

    juce::OwnedArray<dsp408M> monoModules;
    juce::OwnedArray<dsp408S> stereoModules;
    juce::OwnedArray<MapUI> monoMaps;
    juce::OwnedArray<MapUI> stereoMaps;
    std::atomic<int> channelCount { 2 }; // read by the getters on the message thread
    std::vector<std::vector<float>> scratchIn, scratchOut;
    std::vector<float*> scratchInPointers, scratchOutPointers;
    int capacity = 0;

    ControlRoute routes[numRoutes] = {
        { "INPUT", true },
        { "OUTPUT", true },
        { "METER", true },
        { "IN-PAD", true },
        { "MIX", true },
        { "HPF", false },
        { "SLOPE", true },
        { "RELEASE", true },
        { "OUTTRIM", true },
        { "attack", true },
        { "knee", true },
        { "LimPump", true },
        { "Trans", true },
        { "TransAmount", true },
        { "Boost", true },
        { "Bias", true },
        { "Mismatch", false },
    };

    MeterRoute meterRoutes[numMeterRoutes] = {
        { "THRESHOLD" },
        { "OVERLOAD" },
        { "METERBAR" },
    };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Halcyon408DSP)
};
