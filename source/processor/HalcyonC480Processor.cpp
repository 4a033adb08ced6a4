#include "processor/HalcyonC480Processor.h"

#include "processor/ParameterTable.h"

#include "common/SettingsStore.h"
#include "common/TextChecks.h"
#include "presets/KXPresetFile.h"

namespace
{
/** The internal voicing constants that MODE selects. */
struct Voicing
{
    // The two constants below fill these fields by position, and all are floats, so a reordered or
    // inserted field would shift values without a compile error.
    float attack, knee, limPump, trans, transAmount, boost, bias, mismatch;
};

constexpr Voicing vintageVoicing { 0.0005f, 0.0001f, 0.0f, 600.0f, -24.0f, 0.0f, 0.1f, 0.2f };
constexpr Voicing modernVoicing { 0.0012f, 0.02f, 2.5f, 2000.0f, -36.0f, 0.0f, 0.1f, 0.05f };

// Indices into the raw values, found by ID when this compiles.
constexpr int meterIndex = ParamIDs::indexOf (ParamIDs::meter);
constexpr int modeIndex = ParamIDs::indexOf (ParamIDs::mode);

// Found only in the state given to the host; setStateInformation() takes it out again before the
// tree goes live.
const juce::Identifier presetPathProperty ("presetPath");
} // namespace

juce::File HalcyonC480Processor::location()
{
    auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
#if JUCE_MAC
    // On macOS JUCE returns ~/Library here, one level above the folder meant for application data.
    folder = folder.getChildFile ("Application Support");
#elif JUCE_LINUX || JUCE_BSD
    // The XDG rule: $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
    // (JUCE looks for it in user-dirs.dirs, where it never is.)
    const auto* configHome = std::getenv ("XDG_CONFIG_HOME");
    folder = configHome != nullptr && juce::File::isAbsolutePath (configHome) ? juce::File (configHome) : juce::File ("~/.config");
#endif
    return folder.getChildFile ("Kaleidobox").getChildFile ("Halcyon 480 Levelkeeper");
}

HalcyonC480Processor::HalcyonC480Processor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , parameterTree (*this, nullptr, "Parameters", createParameterLayout())
{
    const auto dataFolder = location();
    settingsStore.setStorageParameters (halcyon::setAsideUnreadableSettings (halcyon::makeSettingsOptions (dataFolder)));

    addListener (this);

    parameterTree.state.setProperty ("presetName", "", nullptr);
    parameterTree.state.setProperty ("companyName", companyName, nullptr);
    parameterTree.state.setProperty ("pluginName", pluginName, nullptr);
    parameterTree.state.setProperty ("version", versionString, nullptr);

    presetManager = std::make_unique<KXPresetManager> (parameterTree, presetPathValue, dataFolder);

    updateManager = std::make_unique<KXUpdateManager> (settingsStore);
    updateNoticeValue.referTo (updateManager->status);
    updateManager->checkAutomatically (juce::URL (updateDocumentAddress()));

    for (size_t i = 0; i < rawParameters.size(); ++i)
    {
        rawParameters[i] = parameterTree.getRawParameterValue (ParamIDs::all[i]);
        rangedParameters[i] = parameterTree.getParameter (ParamIDs::all[i]);
        lastFiniteValues[i] = rangedParameters[i]->getValue();
    }

    auto oversamplingChoice = createOversamplingParameter();
    oversampling = oversamplingChoice.get();
    addParameter (oversamplingChoice.release());

    bypassDelay.setMaximumDelayInSamples (96000);
    presetPathValue = juce::String();
}

HalcyonC480Processor::~HalcyonC480Processor()
{
    // Held until the last member and the base are gone.
    lockForTeardown (wrapperType);

    settingsStore.saveIfNeeded();
    removeListener (this);
    cancelPendingUpdate();
}

juce::String HalcyonC480Processor::updateDocumentAddress()
{
    // The environment variable wins over the built-in address; when it is set but empty, the
    // constructor starts no check.
    if (const auto* address = std::getenv ("HALCYON_UPDATE_URL"))
        return juce::String::fromUTF8 (address);
    return HALCYON_UPDATE_URL;
}

// Accepts mono to mono, mono to stereo and stereo to stereo. Stereo to mono is refused, so there
// are never more inputs than outputs, which the channel loops in both process methods build on.
bool HalcyonC480Processor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    const auto in = layout.getMainInputChannelSet();
    const auto out = layout.getMainOutputChannelSet();

    if (out == juce::AudioChannelSet::mono())
        return in == juce::AudioChannelSet::mono();

    if (out == juce::AudioChannelSet::stereo())
        return in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo();

    return false;
}

void HalcyonC480Processor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    graph.setOversampling (getRequestedOversampling());
    graph.prepare (sampleRate, maximumBlockSize, getTotalNumInputChannels(), getTotalNumOutputChannels());
    oversamplingInEffect.store (graph.getOversampling(), std::memory_order_relaxed);

    const auto latency = graph.getLatency();
    setLatencySamples (latency);

    bypassDelay.prepare ({ sampleRate, (juce::uint32) juce::jmax (1, maximumBlockSize), (juce::uint32) juce::jmax (1, getTotalNumOutputChannels()) });
    bypassDelay.setDelay ((float) latency);

    setParams();

    // JUCE's LV2 client answers no host's request for the values (patch:Get), so a host such
    // as jalv would show every parameter as 0. Announced here, the values go out on the atom
    // port at the first run, whatever the host asked. (The client prepares once, when made.)
    if (wrapperType == wrapperType_LV2)
        for (auto* parameter : getParameters())
            parameter->sendValueChangedMessageToListeners (parameter->getValue());
}

void HalcyonC480Processor::applyOversampling()
{
    const auto before = graph.getOversampling();
    graph.setOversampling (getRequestedOversampling());
    if (graph.getOversampling() == before)
        return;

    // The host hears of the new latency from the message thread (handleAsyncUpdate).
    oversamplingInEffect.store (graph.getOversampling(), std::memory_order_relaxed);
    bypassDelay.setDelay ((float) graph.getLatency());
    bypassDelay.reset();
}

void HalcyonC480Processor::handleAsyncUpdate()
{
    setLatencySamples (graph.getLatencyFor (getRequestedOversampling()));
}

int HalcyonC480Processor::getRequestedOversampling() const
{
    return ParamIDs::oversamplingFactor (oversampling->getIndex());
}

void HalcyonC480Processor::setRequestedOversampling (int choiceIndex)
{
    oversampling->beginChangeGesture();
    *oversampling = juce::jlimit (0, 2, choiceIndex);
    oversampling->endChangeGesture();
}

void HalcyonC480Processor::reset()
{
    graph.reset();
    bypassDelay.reset();
}

void HalcyonC480Processor::trackTransport()
{
    // A host without a play head counts as not playing.
    lastPosition = {};
    if (auto* head = getPlayHead())
        if (auto position = head->getPosition())
            lastPosition = *position;

    const bool playing = lastPosition.getIsPlaying();
    // Only the change from stopped to playing resets, before the block's audio is handled, so
    // tails from the previous run do not leak into the new start.
    if (playing && ! wasPlaying)
        reset();
    wasPlaying = playing;
}

void HalcyonC480Processor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    trackTransport();

    juce::ScopedNoDenormals noDenormals;

    const auto numInputs = getTotalNumInputChannels();
    const auto numOutputs = getTotalNumOutputChannels();
    for (auto channel = numInputs; channel < numOutputs; ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());

    applyOversampling();
    setParams();
    graph.process (buffer);
}

void HalcyonC480Processor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // The transport is followed while bypassed too, so switching bypass off in
    // the middle of a song never counts as a start.
    trackTransport();
    applyOversampling();

    // A mono input goes to both outputs, as it does when processing.
    const auto numInputs = getTotalNumInputChannels();
    for (auto channel = numInputs; channel < buffer.getNumChannels() && channel < getTotalNumOutputChannels(); ++channel)
        buffer.copyFrom (channel, 0, buffer, 0, 0, buffer.getNumSamples());

    juce::dsp::AudioBlock<float> block (buffer);
    bypassDelay.process (juce::dsp::ProcessContextReplacing<float> (block));
}

void HalcyonC480Processor::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue)
{
    if (oversampling != nullptr && index == oversampling->getParameterIndex())
    {
        // The latency follows the setting at once; the audio thread picks the factor up at
        // its next block. Called from another thread, the host is told from the message thread.
        if (juce::MessageManager::existsAndIsCurrentThread())
            handleAsyncUpdate();
        else
            triggerAsyncUpdate();
        return;
    }

    if (index < 0 || index >= (int) lastFiniteValues.size())
        return;

    // A host may send NaN (a broken automation lane); the parameter then keeps
    // its previous value, and everyone who heard of the NaN hears of it again.
    if (std::isnan (newValue))
    {
        auto* parameter = getParameters()[index];
        const auto previous = lastFiniteValues[(size_t) index].load();
        parameter->setValue (previous);
        parameter->sendValueChangedMessageToListeners (previous);
        return;
    }

    lastFiniteValues[(size_t) index] = juce::jlimit (0.0f, 1.0f, newValue);
}

void HalcyonC480Processor::setParams()
{
    for (size_t i = 0; i < std::size (ParameterTable::rows); ++i)
        if (const auto push = ParameterTable::rows[i].push; push != nullptr)
            (graph.*push) (rawValue ((int) i));

    const auto& voicing = rawValue (modeIndex) != 0.0f ? vintageVoicing : modernVoicing;
    graph.setAttack (voicing.attack);
    graph.setKnee (voicing.knee);
    graph.setLimPump (voicing.limPump);
    graph.setTrans (voicing.trans);
    graph.setTransAmount (voicing.transAmount);
    graph.setBoost (voicing.boost);
    graph.setBias (voicing.bias);
    graph.setMismatch (voicing.mismatch);
}

// Turns the decibel reading into a linear factor for the display: -20 dB gives 0.1, 0 dB gives 1
// and +3 dB about 1.41. The meter parameter selects the source; source 0 cannot go above 0 dB.
float HalcyonC480Processor::getMeterValue() const
{
    const auto source = (int) rawValue (meterIndex);
    const auto db = source == 0 ? juce::jlimit (-20.0f, 0.0f, graph.getGR())
                                : juce::jlimit (-20.0f, 3.0f, graph.getVU());
    return std::pow (10.0f, db / 20.0f);
}

float HalcyonC480Processor::getThreshValue() const
{
    return juce::jlimit (0.0f, 1.0f, graph.getThreshVal());
}

float HalcyonC480Processor::getODValue() const
{
    return juce::jlimit (0.0f, 1.0f, graph.getODVal());
}

bool HalcyonC480Processor::getGuiState() const
{
    // The same test as in setParams(), so true means the vintage voicing is in use.
    return rawValue (modeIndex) != 0.0f;
}

void HalcyonC480Processor::setGuiState (bool on)
{
    // The gesture brackets the change for the host.
    auto* mode = parameterTree.getParameter (ParamIDs::mode);
    mode->beginChangeGesture();
    mode->setValueNotifyingHost (on ? 1.0f : 0.0f);
    mode->endChangeGesture();
}

//==============================================================================
int HalcyonC480Processor::getNumPrograms()
{
    return presetManager->getFactoryPresets().getNumFactoryPresets();
}

const juce::String HalcyonC480Processor::getProgramName (int index)
{
    return presetManager->getFactoryPresets().getFactoryPresetName (index);
}

int HalcyonC480Processor::getCurrentProgram()
{
    const auto held = stateHandoff.held();
    const auto path = held.has_value() ? held->presetPath : presetPathValue.toString();
    return presetManager->isFactory (path) ? juce::jmax (0, presetManager->getFactoryPresets().getFactoryIndex (path)) : 0;
}

void HalcyonC480Processor::setCurrentProgram (int index)
{
    auto& factory = presetManager->getFactoryPresets();
    auto tree = factory.getFactoryPreset (index);
    if (! tree.isValid())
        return;

    // As with a host state: the message thread loads it, and a host's own thread never waits.
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr || juce::MessageManager::existsAndIsCurrentThread())
    {
        stateHandoff.drop();
        presetManager->loadFactoryPreset (index);
        return;
    }

    applyParameterValues (tree);
    const auto path = KXFactoryPresets::makeFactoryPath (tree.getProperty (KXPresetManager::presetNameProperty).toString());
    stateHandoff.hold ({ std::move (tree), path });
}

//==============================================================================
void HalcyonC480Processor::getStateInformation (juce::MemoryBlock& block)
{
    juce::ValueTree state;
    juce::var presetPath;

    if (auto held = stateHandoff.held())
    {
        state = held->tree;
        takeParameterValues (state);
        presetPath = held->presetPath;
    }
    else
    {
        state = parameterTree.copyState();
        KXPresetFile::completeValues (state, parameterTree);
        presetPath = presetPathValue.getValue();
    }
    state.setProperty (presetPathProperty, presetPath, nullptr);
    state.appendChild (juce::ValueTree ("PARAM", { { "id", ParamIDs::oversampling }, { "value", oversampling->getIndex() } }), nullptr);

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, block);
}

std::optional<HostStateHandoff::State> HalcyonC480Processor::readHostState (const void* data, int sizeInBytes) const
{
    const auto xml = halcyon::xmlFromHostState (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (parameterTree.state.getType()))
        return std::nullopt;

    // No preset name or path is that long; the editor would have to lay out all of it.
    const auto anyTooLong = [] (const juce::XmlElement& element)
    {
        for (int i = 0; i < element.getNumAttributes(); ++i)
            if (element.getAttributeValue (i).length() > longestName)
                return true;
        return false;
    };
    if (anyTooLong (*xml))
        return std::nullopt;
    for (const auto* child : xml->getChildIterator())
        if (anyTooLong (*child))
            return std::nullopt;

    auto tree = juce::ValueTree::fromXml (*xml);
    const auto presetPath = tree.getProperty (presetPathProperty, juce::String()).toString();
    tree.removeProperty (presetPathProperty, nullptr);
    KXPresetFile::dropNonFiniteValues (tree);
    return HostStateHandoff::State { tree, presetPath };
}

void HalcyonC480Processor::applyParameterValues (const juce::ValueTree& tree)
{
    // As the parameter tree itself applies a new state: a parameter that changes tells the host.
    for (size_t i = 0; i < rangedParameters.size(); ++i)
    {
        auto* parameter = rangedParameters[i];
        const auto stored = tree.getChildWithProperty ("id", ParamIDs::all[i]).getProperty ("value");
        const auto value = stored.isVoid() ? parameter->convertFrom0to1 (parameter->getDefaultValue()) : (float) stored;
        if (value != rawParameters[i]->load())
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
}

void HalcyonC480Processor::takeParameterValues (juce::ValueTree& tree) const
{
    for (size_t i = 0; i < rangedParameters.size(); ++i)
        if (auto child = tree.getChildWithProperty ("id", ParamIDs::all[i]); child.isValid())
            child.setProperty ("value", rawValue ((int) i), nullptr);
}

void HalcyonC480Processor::installState (HostStateHandoff::State state)
{
    presetPathValue = state.presetPath;
    parameterTree.replaceState (state.tree);
}

void HalcyonC480Processor::installHeldState (HostStateHandoff::State state)
{
    // Replacing the whole tree would write every parameter again from values read a moment
    // before, losing a change the host makes on its own thread in between; the tree's
    // parameter children follow the parameters by themselves. They only take the state's
    // order, as a replaced tree has it (a preset is compared with the tree child by child).
    auto& live = parameterTree.state;
    for (int i = 0; i < state.tree.getNumChildren(); ++i)
        if (const auto at = live.indexOf (live.getChildWithProperty ("id", state.tree.getChild (i).getProperty ("id"))); at >= 0 && at != i)
            live.moveChild (at, juce::jmin (i, live.getNumChildren() - 1), nullptr);
    for (int i = live.getNumProperties(); --i >= 0;)
        if (const auto name = live.getPropertyName (i); ! state.tree.hasProperty (name))
            live.removeProperty (name, nullptr);
    for (int i = 0; i < state.tree.getNumProperties(); ++i)
    {
        const auto name = state.tree.getPropertyName (i);
        live.setProperty (name, state.tree.getProperty (name), nullptr);
    }
    presetPathValue = state.presetPath;
}

void HalcyonC480Processor::setStateInformation (const void* data, int sizeInBytes)
{
    auto state = readHostState (data, sizeInBytes);
    if (! state.has_value())
        return;

    // Oversampling lives outside the tree; a session saved before it existed opens at Off.
    const auto oversamplingChild = state->tree.getChildWithProperty ("id", ParamIDs::oversampling);
    *oversampling = juce::jlimit (0, 2, oversamplingChild.getProperty ("value").toString().getIntValue());
    state->tree.removeChild (oversamplingChild, nullptr);

    // The tree and the preset path have listeners that the message thread serves (the editor
    // among them); without a message thread there is no one else to race.
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr || juce::MessageManager::existsAndIsCurrentThread())
    {
        stateHandoff.drop();
        installState (std::move (*state));
        return;
    }

    applyParameterValues (state->tree);
    stateHandoff.hold (std::move (*state));
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new HalcyonC480Processor();
}
