// The processor as a host drives it: layouts, the transport-start reset, the
// bypassed path, the meter getters and mono-to-stereo operation.

#include "DspSettings.h"
#include "TestSupport.h"
#include "processor/HalcyonC480Processor.h"

#include <gtest/gtest.h>

namespace
{
using halcyon::test::FakePlayHead;

constexpr double sampleRate = 48000.0;
// At 48 kHz a block of 480 samples lasts 10 ms, so the block counts in the tests below read as
// time: 2 blocks are 20 ms, 100 are one second.
constexpr int blockSize = 480;

// Builds a layout with one input bus and one output bus. Nothing is checked here, so the layout
// test can also build the combinations that the processor must refuse.
juce::AudioProcessor::BusesLayout layoutOf (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

/** A loud, decaying tone burst per block: enough to drive the compressor hard. */
juce::AudioBuffer<float> burst (int channels, int length, float level = 0.9f, int seed = 1)
{
    juce::AudioBuffer<float> buffer (channels, length);
    // The fixed seed makes the noise repeatable: equal arguments give equal samples, which the
    // bit-exact comparisons below depend on. Different seeds keep successive blocks from being
    // copies of each other.
    juce::Random random (seed);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
        {
            const auto t = (float) i / (float) sampleRate;
            const auto tone = std::sin (2.0f * juce::MathConstants<float>::pi * (110.0f + 40.0f * (float) c) * t);
            // The tone is 110 Hz on channel 0 and 150 Hz on channel 1, so the two sides differ.
            // The weights 0.8 and 0.2 add up to 1 and the noise lies between -1 and 1, so no
            // sample exceeds `level`, and a level of 0 gives silence.
            buffer.setSample (c, i, level * (0.8f * tone + 0.2f * (random.nextFloat() * 2.0f - 1.0f)));
        }
    return buffer;
}

// Takes the value in the parameter's own units, such as -12.3 for INPUT, and converts it, since
// setValueNotifyingHost expects 0 to 1. The id must exist in the tree: the pointer is used without
// a check.
void setParameter (HalcyonC480Processor& processor, const char* id, float value)
{
    auto* parameter = processor.getParameterTree().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** A processor prepared as a host would, with a controllable transport. */
struct Instance
{
    explicit Instance (const juce::AudioProcessor::BusesLayout& layout = layoutOf (juce::AudioChannelSet::stereo(),
                                                                                   juce::AudioChannelSet::stereo()))
    {
        // The layout has to be in place before prepareToPlay, which sets the processor up for its
        // channels. This is an EXPECT because the ASSERT macros return from the function, which a
        // constructor does not allow.
        EXPECT_TRUE (processor.setBusesLayout (layout));
        processor.setPlayHead (&playHead);
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    ~Instance() { processor.setPlayHead (nullptr); }

    // Takes the block by value because processBlock overwrites its buffer: the caller's copy stays
    // intact and can feed several instances. The transport flag is set first, so it already holds
    // for this block.
    juce::AudioBuffer<float> process (juce::AudioBuffer<float> block, bool playing)
    {
        playHead.playing = playing;
        juce::MidiBuffer midi;
        processor.processBlock (block, midi);
        return block;
    }

    // Leaves the transport flag as the last process() call set it, so bypassing in mid-playback
    // does not look like a stop.
    juce::AudioBuffer<float> bypass (juce::AudioBuffer<float> block)
    {
        juce::MidiBuffer midi;
        processor.processBlockBypassed (block, midi);
        return block;
    }

    // Declared before the processor, which keeps a raw pointer to it: members are destroyed in
    // reverse order, so the head outlives the processor.
    FakePlayHead playHead;
    HalcyonC480Processor processor;
};

// Compares bits, not values, with no tolerance: 0.0 and -0.0 count as different here. The sizes
// are compared first, so that memcmp never reads past the end of the shorter buffer.
bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}

TEST (ProcessorLayouts, AcceptsMonoMonoMonoStereoAndStereoStereoOnly)
{
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto surround = juce::AudioChannelSet::create5point1();

    struct Case
    {
        juce::AudioChannelSet in, out;
        bool supported;
    };
    const Case cases[] = {
        { mono, mono, true },
        { mono, stereo, true },
        { stereo, stereo, true },
        { stereo, mono, false },
        { stereo, surround, false },
        { surround, surround, false },
    };

    // One unprepared processor serves all the cases, since the check only asks about a layout and
    // does not apply it.
    HalcyonC480Processor processor;
    for (const auto& c : cases)
        EXPECT_EQ (processor.checkBusesLayoutSupported (layoutOf (c.in, c.out)), c.supported)
            << c.in.getDescription() << " -> " << c.out.getDescription();
}

TEST (ProcessorIdentity, FreshInstanceHasItsRootPropertiesAndNoPresetPath)
{
    HalcyonC480Processor processor;
    const auto& state = processor.getParameterTree().state;

    EXPECT_EQ (processor.getName(), "KX Halcyon 480 Levelkeeper");
    EXPECT_EQ (state.getType().toString(), "Parameters");
    // The loop below reads properties by index, so it needs at least four. More may follow, but
    // these four must come first and in this order.
    ASSERT_GE (state.getNumProperties(), 4);
    const char* names[] = { "presetName", "companyName", "pluginName", "version" };
    const char* values[] = { "", "Kaleidobox", "KX Halcyon 480 Levelkeeper", "1.0.2" };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (state.getPropertyName (i).toString(), names[i]);
        EXPECT_EQ (state.getProperty (names[i]).toString(), values[i]);
    }
    EXPECT_EQ (processor.presetPathValue.toString(), "");
    EXPECT_EQ (processor.getTailLengthSeconds(), 9.0);
    // The ten the tree holds, then OVERSAMPLING, which hosts cannot automate.
    ASSERT_EQ (processor.getParameters().size(), 11);
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE (processor.getParameters()[i]->isAutomatable()) << i;
    // ProcessingNeverTouchesTheHeap picks OVERSAMPLING by the same index, so a parameter added to
    // the tree would shift both places.
    EXPECT_FALSE (processor.getParameters()[10]->isAutomatable());
}

// Each check compares a block's output with that of a fresh instance. Equal bits mean that the
// state was cleared before the block, different bits that something carried over from block a.
TEST (ProcessorTransport, ResetsOnlyOnTheFirstPlayingBlock)
{
    const auto a = burst (2, blockSize, 0.9f, 1);
    const auto b = burst (2, blockSize, 0.5f, 2);
    const auto c = burst (2, blockSize, 0.7f, 3);

    // Reference: a fresh instance starting playback with block b.
    Instance fresh;
    const auto freshB = fresh.process (b, true);
    const auto freshC = fresh.process (c, true);

    // Stopped for a while, then playback starts: the state is cleared first.
    Instance started;
    started.process (a, false);
    started.process (a, false);
    EXPECT_TRUE (identical (started.process (b, true), freshB));
    EXPECT_TRUE (identical (started.process (c, true), freshC)) << "a block while already playing must not reset";

    // Already playing through block a: block b continues from a's state.
    Instance playing;
    // A reset on every playing block would pass the two checks above, because the reference would
    // be reset in the same way. Here it would make block b equal to freshB, and the test would
    // fail.
    playing.process (a, true);
    EXPECT_FALSE (identical (playing.process (b, true), freshB));

    // Stopping does not reset either.
    Instance stopped;
    stopped.process (a, true);
    EXPECT_FALSE (identical (stopped.process (b, false), freshB));
}

TEST (ProcessorTransport, NoPlayHeadCountsAsNotPlaying)
{
    const auto a = burst (2, blockSize, 0.9f, 1);
    const auto b = burst (2, blockSize, 0.5f, 2);

    Instance withHead;
    withHead.process (a, false);
    const auto expected = withHead.process (b, false);

    Instance withoutHead;
    withoutHead.processor.setPlayHead (nullptr);
    juce::MidiBuffer midi;
    // Copies, because processBlock works in place and a and b are the untouched inputs.
    auto first = a, second = b;
    withoutHead.processor.processBlock (first, midi);
    withoutHead.processor.processBlock (second, midi);
    EXPECT_TRUE (identical (second, expected));
}

// Runs a, b, c with b bypassed against a, c with no b at all. Block c comes out bit for bit the
// same only if b left no trace in the detectors or smoothers and the return from bypass did not
// count as a transport start.
TEST (ProcessorBypass, ReturnsTheInputUnchangedAndLeavesTheStateAlone)
{
    const auto a = burst (2, blockSize, 0.9f, 1);
    const auto b = burst (2, blockSize, 0.8f, 2);
    const auto c = burst (2, blockSize, 0.6f, 3);

    Instance reference;
    reference.process (a, true);
    const auto expectedC = reference.process (c, true);

    Instance bypassed;
    bypassed.process (a, true);
    EXPECT_TRUE (identical (bypassed.bypass (b), b));
    EXPECT_TRUE (identical (bypassed.process (c, true), expectedC));
}

TEST (ProcessorMeters, GettersReadTheMeterAsALinearGainWithinItsRange)
{
    // Each case drives the meter to one end of its range, where the getter's value is known.
    struct Case
    {
        int meter;
        float level; // of the burst, 0 for silence
        float expected, tolerance;
    };
    // The upper end of the meter as a linear gain: 10^(3/20) is about 1.413. The lower end, -20
    // dB, is 10^(-20/20) = 0.1.
    const auto plus3 = std::pow (10.0f, 3.0f / 20.0f);
    const Case cases[] = {
        { 0, 0.0f, 1.0f, 0.0f }, // no gain reduction on silence: 0 dB
        { 1, 0.0f, 0.1f, 2.0e-4f }, // the output level falls to its -20 dB floor
        { 2, 0.0f, 0.1f, 2.0e-4f },
        { 1, 1.0f, plus3, 1.0e-4f }, // a loud output pins the needle at +3 dB
        { 0, 1.0f, 0.1f, 2.0e-4f }, // and deep gain reduction at -20 dB
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("METER " + std::to_string (c.meter) + ", level " + std::to_string (c.level));
        Instance instance;
        // All parameters are set before the first block, since they reach the modules only when a
        // block is processed.
        setParameter (instance.processor, ParamIDs::meter, (float) c.meter);
        setParameter (instance.processor, ParamIDs::input, 0.0f);
        setParameter (instance.processor, ParamIDs::output, 0.0f);
        setParameter (instance.processor, ParamIDs::slope, 0.0f); // the steepest slope

        // 200 blocks are two seconds, which gives the meter time to settle at the end of its
        // range. The block number serves as the seed, so the noise changes from block to block.
        for (int block = 0; block < 200; ++block)
            instance.process (burst (2, blockSize, c.level, block), true);

        EXPECT_NEAR (instance.processor.getMeterValue(), c.expected, c.tolerance);
        const auto lit = c.level > 0.0f;
        EXPECT_EQ (instance.processor.getThreshValue() > 0.5f, lit) << "the threshold lamp follows the signal";
    }
}

TEST (ProcessorMeters, TheOverloadLampLightsOnALoudSignalAndGoesOutSoonAfter)
{
    Instance instance;
    // Each call goes on from the state the previous one left, so the order of the four checks
    // matters: the 20 ms gap is tested on a lamp that the loud second has just lit, and the last
    // call lets it go out.
    auto overloadAfter = [&instance] (int blocks, float level)
    {
        for (int block = 0; block < blocks; ++block)
            instance.process (burst (2, blockSize, level, block), true);
        return instance.processor.getODValue();
    };

    EXPECT_EQ (overloadAfter (100, 0.01f), 0.0f) << "a quiet signal";
    EXPECT_EQ (overloadAfter (100, 0.9f), 1.0f) << "a loud one";
    EXPECT_EQ (overloadAfter (2, 0.0f), 1.0f) << "the lamp holds through a short gap";
    EXPECT_EQ (overloadAfter (100, 0.0f), 0.0f);
}

TEST (ProcessorChannels, MonoInputFeedsBothSidesOfAStereoOutput)
{
    Instance instance (layoutOf (juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo()));
    EXPECT_EQ (instance.processor.getTotalNumInputChannels(), 1);
    EXPECT_EQ (instance.processor.getTotalNumOutputChannels(), 2);

    for (int block = 0; block < 5; ++block)
    {
        // The buffer has two channels although the input has one, because processBlock returns the
        // stereo output in the same buffer. Channel 1 holds another tone at up to three times the
        // level, so if it leaked into the output the sides would differ.
        auto buffer = burst (2, blockSize, 0.8f, block);
        buffer.applyGain (1, 0, blockSize, -3.0f); // stale data on the output-only channel
        const auto out = instance.process (buffer, true);

        // Two silent channels would also be equal, so the energy check makes sure that the input
        // is really heard.
        double energy = 0.0;
        for (int i = 0; i < blockSize; ++i)
        {
            ASSERT_EQ (out.getSample (0, i), out.getSample (1, i)) << "block " << block << " sample " << i;
            energy += juce::square ((double) out.getSample (0, i));
        }
        EXPECT_GT (energy, 0.0);
    }
}

TEST (ProcessorMode, TheDspTestsDefaultsAreTheHostParametersDefaults)
{
    // The DSP tests and benchmarks run at halcyon::test::parameterDefaults: a fresh
    // instance's first block must write exactly those values into both modules.
    Instance instance;
    auto& host = instance.processor.getGraph().getModuleHost();
    instance.process (burst (2, blockSize), true);
    // The helper passes each control name and its value to the callable it is given. This one
    // compares the value with the module's instead of writing it, so the table the DSP tests use
    // is also the expectation here.
    for (auto* map : { &host.getMonoMap(), &host.getStereoMap() })
        halcyon::test::setParameters ([map] (const char* control, float expected)
                                      { EXPECT_FLOAT_EQ (map->getParamValue (control), expected) << control; },
                                      halcyon::test::parameterDefaults,
                                      map == &host.getStereoMap());
}

TEST (ProcessorMode, ModeTableAndParametersReachTheModulesAtTheNextBlock)
{
    Instance instance;
    auto& host = instance.processor.getGraph().getModuleHost();
    const auto block = burst (2, blockSize);

    // Checks both modules although the instance runs in stereo: the mono one must be kept up to
    // date as well.
    auto expectVoicing = [&] (bool vintage)
    {
        for (auto* map : { &host.getMonoMap(), &host.getStereoMap() })
            halcyon::test::setVoicing ([map] (const char* control, float expected)
                                       { EXPECT_FLOAT_EQ (map->getParamValue (control), expected) << control; },
                                       halcyon::test::voicingFor (vintage),
                                       map == &host.getStereoMap());
    };

    instance.process (block, true);
    expectVoicing (false);

    instance.processor.setGuiState (true);
    setParameter (instance.processor, ParamIDs::input, -12.3f);
    setParameter (instance.processor, ParamIDs::hpf, 40.0f);
    setParameter (instance.processor, ParamIDs::pad, 1.0f);
    expectVoicing (false); // nothing reaches the modules between blocks

    instance.process (block, true);
    expectVoicing (true);
    for (auto* map : { &host.getMonoMap(), &host.getStereoMap() })
    {
        EXPECT_FLOAT_EQ (map->getParamValue ("INPUT"), -12.3f);
        EXPECT_FLOAT_EQ (map->getParamValue ("IN-PAD"), 1.0f);
    }
    // HPF is checked on the stereo map alone, unlike the two controls in the loop above.
    EXPECT_FLOAT_EQ (host.getStereoMap().getParamValue ("HPF"), 40.0f);

    // Switching back shows that the modern table replaces every value the vintage one had set.
    instance.processor.setGuiState (false);
    instance.process (block, true);
    expectVoicing (false);
}

// No block is processed here: the getter and the parameter must agree at once, even on an
// unprepared instance. getValue() returns the normalised value, so 1.0 is the vintage end.
TEST (ProcessorMode, GuiStateFollowsAndSetsTheModeParameter)
{
    HalcyonC480Processor processor;
    EXPECT_FALSE (processor.getGuiState());
    processor.setGuiState (true);
    EXPECT_TRUE (processor.getGuiState());
    EXPECT_EQ (processor.getParameterTree().getParameter (ParamIDs::mode)->getValue(), 1.0f);
    processor.setGuiState (false);
    EXPECT_FALSE (processor.getGuiState());
}
} // namespace
