#pragma once

#include "dsp/HalcyonC480Graph.h"
#include "presets/KXPresetManager.h"
#include "processor/HostStateHandoff.h"
#include "processor/MessageThreadLock.h"
#include "processor/ParamIDs.h"
#include "update/KXUpdateManager.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>

/** One instance of the plug-in: parameters, settings, the compressor graph and
    the read-only meter accessors the editor polls.

    A host may destroy an instance or restore its state on a thread of its own
    while JUCE's plug-in message thread works on the same parameter tree. A
    destruction happens under the message manager's lock (see MessageThreadLock.h);
    a restore never waits for the message thread: the parameters take their values
    at once and the tree follows on the message thread (see HostStateHandoff.h). */
class HalcyonC480Processor : private MessageThreadTeardown
    , public juce::AudioProcessor
    , public juce::AudioProcessorListener
    , private juce::AsyncUpdater
{
public:
    HalcyonC480Processor();
    ~HalcyonC480Processor() override;

    /** The plug-in's data folder, for the environment as it is now: settings file, presets
        and favourites live here. An instance keeps the folder it was made with. */
    static juce::File location();

    static constexpr const char* pluginName = "KX Halcyon 480 Levelkeeper";
    static constexpr const char* companyName = "Kaleidobox";
    static constexpr const char* versionString = HALCYON_VERSION_STRING;

    //==============================================================================
    const juce::String getName() const override { return pluginName; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 9.0; }

    /** The host's programs are the factory presets, in the preset menu's order ("Default"
        first); the user's own presets stay in the plug-in's preset menu. */
    int getNumPrograms() override;
    /** The loaded factory preset's index; 0 while any other preset (or none) is loaded. */
    int getCurrentProgram() override;
    /** Loads the factory preset as the preset menu does. Any thread: off the message thread
        the parameters take the preset's values at once and the rest follows there. */
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    bool isBusesLayoutSupported (const BusesLayout& layout) const override;
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    void reset() override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    void getStateInformation (juce::MemoryBlock& block) override;
    /** Any thread. A state that is no state of ours (another root, damaged, larger than
        any file of ours, or a name or path longer than `longestName`) is ignored whole. */
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** The longest text a host state's attribute (the preset's name, its path) may hold. */
    static constexpr int longestName = 1024;

    //==============================================================================
    juce::AudioProcessorValueTreeState& getParameterTree() { return parameterTree; }
    juce::ApplicationProperties* getProperties() { return &settingsStore; }
    KXPresetManager& getPresetManager() { return *presetManager; }
    KXUpdateManager& getUpdateManager() { return *updateManager; }

    /** The version document the instance checks: $HALCYON_UPDATE_URL when set
        (empty turns the check off), else the maker's address. */
    static juce::String updateDocumentAddress();

    /** The needle's value as a linear gain: 0.1 … 1 for gain reduction, 0.1 … 10^(3/20) for level. */
    float getMeterValue() const;
    /** Threshold lamp, 0 … 1. */
    float getThreshValue() const;
    /** Overload lamp, 0 … 1. */
    float getODValue() const;

    /** True while MODE is on (vintage voicing and artwork). */
    bool getGuiState() const;
    /** Sets MODE as a user gesture. */
    void setGuiState (bool on);

    /** The oversampling factor OVERSAMPLING asks for: 1, 2 or 4. */
    int getRequestedOversampling() const;
    /** Sets OVERSAMPLING (choice index 0, 1 or 2) as a user gesture. */
    void setRequestedOversampling (int choiceIndex);
    /** The factor the module runs at after the last prepare or block (lower than the one asked
        for where the module's rate would pass 192 kHz). */
    int getOversamplingInEffect() const { return oversamplingInEffect.load (std::memory_order_relaxed); }

    /** The compressor graph, for inspection (tests, diagnostics); the audio thread owns it. */
    HalcyonC480Graph<float>& getGraph() noexcept { return graph; }

    juce::Value presetPathValue;
    juce::Value updateNoticeValue;

    //==============================================================================
    /** Keeps a NaN that a host sends out of the parameter: it keeps its previous value. */
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override {}
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&) override {}

private:
    /** A host state's tree and preset path, when it is one of ours. */
    std::optional<HostStateHandoff::State> readHostState (const void* data, int sizeInBytes) const;
    /** Sets every parameter to its value in the tree (its default where the tree has none). */
    void applyParameterValues (const juce::ValueTree& tree);
    /** Writes the parameters' present values into the tree's children. */
    void takeParameterValues (juce::ValueTree& tree) const;
    /** Makes a state the tree and the preset path; message thread. */
    void installState (HostStateHandoff::State state);

    /** Installs a state held for the message thread: everything but the parameters, which
        took their values when the state came and which the host may move meanwhile. */
    void installHeldState (HostStateHandoff::State state);

    /** Reads the play head and clears the engine when the transport has just started. */
    void trackTransport();
    /** Hands OVERSAMPLING to the graph and gives the bypass path the graph's delay. Audio thread. */
    void applyOversampling();
    /** Tells the host the delay of the requested factor. Message thread. */
    void handleAsyncUpdate() override;
    void setParams();
    /** A parameter's value in its own units; never NaN, even while a host's NaN is being undone. */
    float rawValue (int index) const
    {
        const auto value = rawParameters[(size_t) index]->load (std::memory_order_relaxed);
        return std::isfinite (value) ? value : rangedParameters[(size_t) index]->convertFrom0to1 (lastFiniteValues[(size_t) index].load());
    }

    juce::AudioProcessorValueTreeState parameterTree;
    juce::ApplicationProperties settingsStore;
    std::unique_ptr<KXPresetManager> presetManager;
    std::unique_ptr<KXUpdateManager> updateManager;
    HalcyonC480Graph<float> graph;
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::None> bypassDelay;
    bool wasPlaying = false;
    juce::AudioParameterChoice* oversampling = nullptr; // owned by the base
    std::atomic<int> oversamplingInEffect { 1 };
    juce::AudioPlayHead::PositionInfo lastPosition;

    std::array<std::atomic<float>*, std::size (ParamIDs::all)> rawParameters {};
    std::array<std::atomic<float>, std::size (ParamIDs::all)> lastFiniteValues {}; // normalised
    std::array<juce::RangedAudioParameter*, std::size (ParamIDs::all)> rangedParameters {};

    // Last: it goes first, so that no held state is installed into a half-destroyed instance.
    HostStateHandoff stateHandoff { [this] (HostStateHandoff::State state)
                                    { installHeldState (std::move (state)); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HalcyonC480Processor)
};
