// Loads the built VST3 and LV2 bundles through JUCE's own plug-in hosting, as a
// DAW would, and checks what the host sees against the processor run directly.

#include "AudioThreadCalls.h"
#include "TestSupport.h"
#include "XDisplay.h"
#include "processor/HalcyonC480Processor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace
{
// Loads the built bundles through JUCE's hosting classes and runs the same tests on both formats.
// A HostedFormat carries a name, a factory and a bundle path; SetUp turns these into a format
// object and a description, from which load() makes as many instances as a test needs. Parameters
// are looked up by display name, since their order differs between formats. Sound tests pass one
// signal through run() twice and compare the results, either hosted against direct or one instance
// against another. LV2 is skipped or checked less where its ports cannot carry what VST3 does.
struct HostedFormat
{
    const char* name;
    std::function<std::unique_ptr<juce::AudioPluginFormat>()> create;
    juce::String bundle;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the namespace of HostedFormat. Without it the struct would be printed as raw bytes.
inline void PrintTo (const HostedFormat& f, std::ostream* out) { *out << f.name; }

// Handed over as factories, so that a format object is made in SetUp for each test and not while
// the list of test parameters is being built.
std::unique_ptr<juce::AudioPluginFormat> makeVst3() { return std::make_unique<juce::VST3PluginFormat>(); }
std::unique_ptr<juce::AudioPluginFormat> makeLv2() { return std::make_unique<juce::LV2PluginFormat>(); }

constexpr const char* lv2Uri = HALCYON_LV2_URI;

/** Finds the plug-in in its bundle the way a host's scanner does. */
std::unique_ptr<juce::PluginDescription> describe (juce::AudioPluginFormat& format, const juce::String& bundle)
{
    juce::OwnedArray<juce::PluginDescription> found;

    if (dynamic_cast<juce::LV2PluginFormat*> (&format) != nullptr)
    {
        // An LV2 plug-in is looked up by its URI, which JUCE can resolve only once the folder has
        // been searched. The search path names the folder that holds the bundle, hence the parent
        // directory. A VST3 is found from the bundle's path directly.
        format.searchPathsForPlugins (juce::FileSearchPath (juce::File (bundle).getParentDirectory().getFullPathName()), false, false);
        format.findAllTypesForFile (found, lv2Uri);
    }
    else
    {
        format.findAllTypesForFile (found, bundle);
    }

    if (found.isEmpty())
        return nullptr;
    return std::make_unique<juce::PluginDescription> (*found[0]);
}

bool isLv2 (const HostedFormat& format) { return juce::String (format.name) == "LV2"; }

/** What a host's automation moves: not its own bypass, and not the oversampling setting,
    which is not automatable (JUCE's LV2 hosting reports every port as automatable, so it
    is known by its name there). */
bool isAutomatedByHosts (const juce::AudioProcessorParameter& parameter)
{
    const auto name = parameter.getName (64);
    return parameter.isAutomatable() && name != "Bypass" && name != "Oversampling";
}

/** A hosted parameter by its display name; LV2 hosts order ports by symbol. */
juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& instance, const juce::String& name)
{
    for (auto* p : instance.getParameters())
        if (p->getName (64) == name)
            return p;
    return nullptr;
}

const char* const parameterNames[] = { "Input", "Slope", "Release", "Mismatch", "Output", "Mix", "Meter", "Pad", "Output Trim", "Mode" };

/** One block with a playing transport: LV2 hosts learn restored values only while running. */
void runOneBlock (juce::AudioPluginInstance& instance)
{
    halcyon::test::FakePlayHead playHead;
    playHead.playing = true;
    instance.setPlayHead (&playHead);
    instance.prepareToPlay (48000.0, 480);
    juce::AudioBuffer<float> block (2, 480);
    block.clear();
    juce::MidiBuffer midi;
    instance.processBlock (block, midi);
    instance.releaseResources();
    // JUCE keeps only the pointer and playHead ends with this function, so it must be taken back
    // before returning.
    instance.setPlayHead (nullptr);
}

class HostedPluginTest : public testing::TestWithParam<HostedFormat>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (juce::File (GetParam().bundle).exists()) << GetParam().bundle;
        format = GetParam().create();
        description = describe (*format, GetParam().bundle);
        ASSERT_NE (description, nullptr) << "no plug-in found in " << GetParam().bundle;
    }

    std::unique_ptr<juce::AudioPluginInstance> load()
    {
        juce::String error;
        auto instance = format->createInstanceFromDescription (*description, sampleRate, blockSize, error);
        // An ASSERT cannot be used in a function that returns a value, so a failed load is
        // recorded with its error text and comes back as null. Callers assert on the pointer
        // before using it.
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    static juce::AudioBuffer<float> drumLikeSignal (int channels, int length)
    {
        juce::AudioBuffer<float> buffer (channels, length);
        juce::Random random (480);
        for (int i = 0; i < length; ++i)
        {
            // A burst starts every 12000 samples, four times a second at 48 kHz, and dies away
            // quickly: halfway through, the envelope is exp (-9), about 0.0001. Peaks stay within
            // 0.8, because the tone's 0.7 and the noise's 0.3 add up to 1 at most. The fixed seed
            // gives the same signal on each call, and each channel draws its own noise.
            const auto phase = (float) (i % 12000) / 12000.0f;
            const auto envelope = std::exp (-phase * 18.0f);
            const auto tone = std::sin (2.0f * juce::MathConstants<float>::pi * 60.0f * (float) i / 48000.0f);
            for (int c = 0; c < channels; ++c)
                buffer.setSample (c, i, 0.8f * envelope * (0.7f * tone + 0.3f * (random.nextFloat() * 2.0f - 1.0f)));
        }
        return buffer;
    }

    /** Processes `input` block by block with a playing transport. */
    /** Runs the input through; for our own processor, `deepestMeter` gets the lowest reading of its meter. */
    static juce::AudioBuffer<float> run (juce::AudioProcessor& processor, const juce::AudioBuffer<float>& input, float* deepestMeter = nullptr)
    {
        halcyon::test::FakePlayHead playHead;
        playHead.playing = true;
        processor.setPlayHead (&playHead);
        // prepareToPlay does not by itself store the rate and block size in a processor run
        // directly, so they are set first, as a host would do.
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);

        auto output = input;
        juce::MidiBuffer midi;
        for (int start = 0; start < output.getNumSamples(); start += blockSize)
        {
            const auto count = juce::jmin (blockSize, output.getNumSamples() - start);
            // The block has as many channels as the input buffer, not as the input bus. For mono
            // in and stereo out it has two, and the processor writes its second output over
            // whatever the second channel held.
            juce::AudioBuffer<float> block (output.getNumChannels(), count);
            for (int c = 0; c < output.getNumChannels(); ++c)
                block.copyFrom (c, 0, output, c, start, count);
            processor.processBlock (block, midi);
            for (int c = 0; c < output.getNumChannels(); ++c)
                output.copyFrom (c, start, block, c, 0, count);
            // A hosted instance is JUCE's wrapper and not our class, so the cast gives null and no
            // meter is read. For the direct run the meter is read once after each block and the
            // lowest value kept, so the caller must start *deepestMeter at a high value.
            if (auto* ours = dynamic_cast<HalcyonC480Processor*> (&processor); ours != nullptr && deepestMeter != nullptr)
                *deepestMeter = juce::jmin (*deepestMeter, ours->getMeterValue());
        }

        processor.releaseResources();
        processor.setPlayHead (nullptr);
        return output;
    }

    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 480;

    // Instances are locals of the test bodies, so they are gone before the format that created
    // them is destroyed with the fixture.
    std::unique_ptr<juce::AudioPluginFormat> format;
    std::unique_ptr<juce::PluginDescription> description;
};

TEST_P (HostedPluginTest, ReportsItsIdentity)
{
    EXPECT_EQ (description->name, "KX Halcyon 480 Levelkeeper");
    EXPECT_EQ (description->manufacturerName, "Kaleidobox");
    EXPECT_FALSE (description->isInstrument);

    if (juce::String (GetParam().name) == "VST3")
    {
        EXPECT_EQ (description->version, "1.0.2");
        EXPECT_EQ (description->category, "Fx");
    }

    auto instance = load();
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getName(), "KX Halcyon 480 Levelkeeper");
    EXPECT_FALSE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    if (! isLv2 (GetParam())) // LV2 carries no tail length
        EXPECT_DOUBLE_EQ (instance->getTailLengthSeconds(), 9.0);

    instance->prepareToPlay (sampleRate, blockSize);
    EXPECT_EQ (instance->getLatencySamples(), 0);
    instance->releaseResources();
}

TEST_P (HostedPluginTest, ExposesTheTenParametersInOrder)
{
    struct Expected
    {
        const char* name;
        float minValue, maxValue, defaultValue;
        const char* label;
    };

    const Expected expected[] = {
        { "Input", -50, 0, -25, "dB" },
        { "Slope", 0, 10, 2, "" },
        { "Release", 0, 10, 5, "" },
        { "Mismatch", 0, 100, 0, "%" },
        { "Output", -50, 0, -25, "dB" },
        { "Mix", 0, 100, 100, "%" },
        { "Meter", 0, 2, 0, "" },
        { "Pad", 0, 2, 0, "" },
        { "Output Trim", -12, 12, 0, "dB" },
        { "Mode", 0, 1, 0, "" },
    };

    auto instance = load();
    ASSERT_NE (instance, nullptr);
    const auto& parameters = instance->getParameters();

    // The plug-in wrapper adds the host's bypass parameter, and a VST3 wrapper the program
    // selector that goes with the program list; beyond them only Oversampling, a setting
    // hosts cannot automate, three choices from Off.
    const auto added = isLv2 (GetParam()) ? 2 : 3;
    EXPECT_EQ (parameters.size(), (int) std::size (expected) + added);
    EXPECT_NE (findParameter (*instance, "Bypass"), nullptr);
    if (! isLv2 (GetParam()))
        EXPECT_NE (findParameter (*instance, "Program"), nullptr);
    if (auto* oversampling = findParameter (*instance, "Oversampling"); oversampling != nullptr)
    {
        if (! isLv2 (GetParam())) // JUCE's LV2 host takes every port for automatable
            EXPECT_FALSE (oversampling->isAutomatable());
        EXPECT_EQ (oversampling->getValue(), 0.0f);
        EXPECT_EQ (oversampling->getNumSteps(), 3);
    }
    else
    {
        ADD_FAILURE() << "no Oversampling parameter";
    }

    for (int i = 0; i < (int) std::size (expected); ++i)
    {
        const auto& e = expected[i];
        SCOPED_TRACE (e.name);
        auto* p = findParameter (*instance, e.name);
        ASSERT_NE (p, nullptr);
        EXPECT_TRUE (p->isAutomatable());

        // A fresh instance sits at the defaults.
        EXPECT_NEAR (p->getValue(), (e.defaultValue - e.minValue) / (e.maxValue - e.minValue), 1.0e-4);

        if (! isLv2 (GetParam())) // LV2 ports carry no labels, and hosts order them by symbol
        {
            EXPECT_EQ (parameters[i], p) << "host order";
            EXPECT_EQ (p->getLabel(), e.label);
            EXPECT_NEAR (p->getDefaultValue(), (e.defaultValue - e.minValue) / (e.maxValue - e.minValue), 1.0e-4);
        }
    }
}

TEST_P (HostedPluginTest, AcceptsMonoMonoStereoAndStereoLayoutsOnly)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);

    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    auto layout = [] (juce::AudioChannelSet in, juce::AudioChannelSet out)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };

    EXPECT_TRUE (instance->checkBusesLayoutSupported (layout (stereo, stereo)));
    EXPECT_FALSE (instance->checkBusesLayoutSupported (layout (stereo, mono)));

    // LV2 ports are fixed when the bundle is written (stereo in, stereo out);
    // VST3 hosts negotiate the mono layouts at run time.
    if (! isLv2 (GetParam()))
    {
        EXPECT_TRUE (instance->checkBusesLayoutSupported (layout (mono, mono)));
        EXPECT_TRUE (instance->checkBusesLayoutSupported (layout (mono, stereo)));
    }
}

TEST_P (HostedPluginTest, ProcessesAudioExactlyLikeTheProcessorRunDirectly)
{
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const std::pair<juce::AudioChannelSet, juce::AudioChannelSet> layouts[] = { { stereo, stereo }, { mono, stereo }, { mono, mono } };

    for (const auto& [in, out] : layouts)
    {
        // LV2 ports are fixed at stereo in, stereo out when the bundle is written.
        if (isLv2 (GetParam()) && in != stereo)
            continue;

        SCOPED_TRACE ((in.getDescription() + " -> " + out.getDescription()).toStdString());
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (in);
        layout.outputBuses.add (out);

        auto instance = load();
        ASSERT_NE (instance, nullptr);
        ASSERT_TRUE (instance->setBusesLayout (layout));

        HalcyonC480Processor direct;
        ASSERT_TRUE (direct.setBusesLayout (layout));

        // Drive it into gain reduction: the default settings with INPUT at -10 dB.
        constexpr float hotInput = 0.8f;
        // Hosts set normalised values: 0.8 of the range from -50 to 0 is -50 + 40 = -10 dB. Both
        // processors get the same number, so that any difference in the output comes from the
        // hosting.
        findParameter (*instance, "Input")->setValueNotifyingHost (hotInput);
        direct.getParameterTree().getParameter (ParamIDs::input)->setValueNotifyingHost (hotInput);

        // A block is processed in place and so needs room for the wider side: mono in and stereo
        // out gives 2 channels, mono to mono gives 1, and then there is no spare channel to fill
        // with junk.
        const auto channels = juce::jmax (in.size(), out.size());
        auto input = drumLikeSignal (channels, 48000);
        // A mono input leaves junk in the second channel, which the plug-in must replace.
        if (in.size() < channels)
            for (int i = 0; i < input.getNumSamples(); ++i)
                input.setSample (1, i, 0.3f * std::sin ((float) i * 0.37f));

        const auto hosted = run (*instance, input);
        // Starts at unity gain, 0 dB, and run() only ever lowers it. The check below asks for less
        // than -3 dB, a gain of about 0.71, because a signal that was never compressed would prove
        // little about the match.
        float deepest = 1.0f;
        const auto expected = run (direct, input, &deepest);

        double maxDifference = 0.0, energyIn = 0.0, energyOut = 0.0;
        for (int c = 0; c < out.size(); ++c)
            for (int i = 0; i < input.getNumSamples(); ++i)
            {
                maxDifference = juce::jmax (maxDifference, (double) std::abs (hosted.getSample (c, i) - expected.getSample (c, i)));
                energyIn += juce::square ((double) input.getSample (c, i));
                energyOut += juce::square ((double) hosted.getSample (c, i));
            }

        // Two silent outputs would also agree perfectly, so the hosted one has to carry some
        // sound.
        EXPECT_GT (energyOut, 0.0);
        EXPECT_LE (maxDifference, 1.0e-6);
        EXPECT_LT (juce::Decibels::gainToDecibels (deepest), -3.0f) << "the hot input drives it into gain reduction";

        if (in.size() < out.size())
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_EQ (hosted.getSample (1, i), hosted.getSample (0, i)) << "both outputs carry the mono input, sample " << i;
    }
}

TEST_P (HostedPluginTest, TheHostListsTheNamedFactoryPresetsAndAppliesOne)
{
    // An LV2 host reads the presets from the bundle and applies one through lilv.
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    HalcyonC480Processor reference;

    ASSERT_EQ (instance->getNumPrograms(), reference.getNumPrograms());
    juce::StringArray hosted, ours;
    for (int i = 0; i < instance->getNumPrograms(); ++i)
    {
        hosted.add (instance->getProgramName (i));
        ours.add (reference.getProgramName (i));
    }
    // A host may sort the presets by name; every one is there, named.
    const auto unsorted = hosted;
    if (isLv2 (GetParam()))
    {
        hosted.sortNatural();
        ours.sortNatural();
    }
    EXPECT_EQ (hosted, ours);

    const auto chosen = unsorted.indexOf ("Drum Destroyer");
    ASSERT_GE (chosen, 0);
    // A VST3 host hands the program change to the edit controller from its message loop.
    instance->setCurrentProgram (chosen);
    halcyon::test::pumpMessages (200);
    reference.setCurrentProgram (reference.getPresetManager().getFactoryPresets().getFactoryIndex (KXFactoryPresets::makeFactoryPath ("Drum Destroyer")));
    ASSERT_NEAR (reference.getParameterTree().getRawParameterValue (ParamIDs::input)->load(), -34.3f, 1.0e-3);

    // It sounds as the preset chosen in the editor does.
    const auto input = drumLikeSignal (2, 48000);
    const auto hostedOutput = run (*instance, input);
    const auto referenceOutput = run (reference, input);
    float maxDifference = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            maxDifference = juce::jmax (maxDifference, std::abs (hostedOutput.getSample (c, i) - referenceOutput.getSample (c, i)));
    EXPECT_LE (maxDifference, 1.0e-6);

    // An LV2 host learns the values while the plug-in runs. (JUCE's VST3 host hears of values
    // the plug-in changes only through its edit controller, which a program change bypasses.)
    if (isLv2 (GetParam()))
        for (const auto* name : parameterNames)
            EXPECT_NEAR (findParameter (*instance, name)->getValue(), findParameter (reference, name)->getValue(), 1.0e-4) << name;
}

TEST_P (HostedPluginTest, StateSavedByOneInstanceRestoresIntoAnother)
{
    auto first = load();
    auto second = load();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    // In the order of parameterNames. Each value differs from its parameter's default (Input 0.2
    // against 0.5, Mix 0.5 against 1.0, Mode 1.0 against 0.0), so a restore that does nothing
    // fails for all ten. Meter, Pad and Mode land on whole numbers in their ranges: 2, 1 and 1.
    const float normalised[] = { 0.2f, 0.9f, 0.1f, 0.37f, 0.66f, 0.5f, 1.0f, 0.5f, 0.75f, 1.0f };
    static_assert (std::size (normalised) == std::size (parameterNames));
    for (size_t i = 0; i < std::size (normalised); ++i)
        findParameter (*first, parameterNames[i])->setValueNotifyingHost (normalised[i]);
    // The new values have to reach the plug-in itself before its state is asked for, and a
    // processed block carries them there.
    runOneBlock (*first);

    juce::MemoryBlock state;
    first->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);
    second->setStateInformation (state.getData(), (int) state.getSize());
    runOneBlock (*second);

    for (size_t i = 0; i < std::size (normalised); ++i)
        EXPECT_NEAR (findParameter (*second, parameterNames[i])->getValue(), normalised[i], 1.0e-3) << parameterNames[i];
}

TEST_P (HostedPluginTest, ANaNFromTheHostKeepsThePreviousValue)
{
    // A broken automation lane sends NaN: the sound stays that of the value before it.
    // An LV2 host writes a number in the parameter's own units to the port, and JUCE's LV2
    // host turns a NaN into one of those before the plug-in sees it.
    if (isLv2 (GetParam()))
        GTEST_SKIP() << "an LV2 port never carries the host's NaN to the plug-in";

    auto reference = load();
    auto broken = load();
    ASSERT_NE (reference, nullptr);
    ASSERT_NE (broken, nullptr);
    for (auto* instance : { reference.get(), broken.get() })
    {
        findParameter (*instance, "Input")->setValueNotifyingHost (0.8f);
        findParameter (*instance, "Slope")->setValueNotifyingHost (0.75f);
    }
    // The NaN follows a good value of 0.75, so the instance has something to fall back on; the
    // reference simply stays at 0.75. Comparing sound and not getValue() shows what the plug-in
    // really uses.
    findParameter (*broken, "Slope")->setValue (std::numeric_limits<float>::quiet_NaN());

    const auto input = drumLikeSignal (2, 24000);
    const auto expected = run (*reference, input);
    const auto hosted = run (*broken, input);

    double maxDifference = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            // Checked before the difference is taken, because juce::jmax (a, NaN) returns a: a NaN
            // sample would vanish from maxDifference and the test would pass.
            ASSERT_TRUE (std::isfinite (hosted.getSample (c, i)));
            maxDifference = juce::jmax (maxDifference, (double) std::abs (hosted.getSample (c, i) - expected.getSample (c, i)));
        }
    EXPECT_LE (maxDifference, 1.0e-6);
}

TEST_P (HostedPluginTest, InstancesComeAndGoWhileTheirParametersChange)
{
    // A host deletes instances (a session closes, a track goes) right after automation moved
    // them, while the plug-in's own message thread is still passing the changes on.
    for (int round = 0; round < 20; ++round)
    {
        auto instance = load();
        ASSERT_NE (instance, nullptr);
        instance->prepareToPlay (sampleRate, blockSize);

        std::atomic<bool> stop { false };
        std::thread automation ([&instance, &stop, round]
                                {
                                    juce::AudioBuffer<float> block (2, blockSize);
                                    juce::MidiBuffer midi;
                                    const auto& parameters = instance->getParameters();
                                    for (int n = 0; ! stop; ++n)
                                    {
                                        auto* parameter = parameters[(n + round) % parameters.size()];
                                        if (isAutomatedByHosts (*parameter))
                                            parameter->setValueNotifyingHost ((float) ((n * 7) % 11) / 10.0f);
                                        block.clear();
                                        instance->processBlock (block, midi);
                                    } });

        std::this_thread::sleep_for (std::chrono::milliseconds (round % 4 * 10));
        stop = true;
        automation.join();
        instance.reset();
    }
}

TEST_P (HostedPluginTest, OpensThePaintedFrontPanelInAWindow)
{
    if (! halcyon::test::hasDisplay())
        GTEST_SKIP() << "no display";

    auto instance = load();
    ASSERT_NE (instance, nullptr);
    // Mode is moved away from its default, so the picture also shows that a value set by the host
    // reaches the editor. The reference drawn below is put in the matching state with setGuiState
    // (true).
    findParameter (*instance, "Mode")->setValueNotifyingHost (1.0f);
    runOneBlock (*instance);
    ASSERT_TRUE (instance->hasEditor());

    std::unique_ptr<juce::AudioProcessorEditor> window (instance->createEditorIfNeeded());
    ASSERT_NE (window, nullptr);
    window->setTopLeftPosition (0, 0);
    window->addToDesktop (0);
    window->setVisible (true);

    // The same editor drawn in this process, at the size the plug-in chose.
    halcyon::test::pumpMessages (200);
    HalcyonC480Processor reference;
    reference.setGuiState (true);
    std::unique_ptr<juce::AudioProcessorEditor> expected (reference.createEditor());
    expected->setSize (window->getWidth(), window->getHeight());
    const auto drawn = expected->createComponentSnapshot (expected->getLocalBounds());

    // What the screen shows, once the window has been mapped and painted: on a loaded
    // machine that can take a while, so look again until it matches or 10 s have passed.
    const auto averageDifference = [&drawn, &window]
    {
        // A capture that fails or has another size counts as infinitely different, so the loop
        // below keeps trying instead of comparing pixels that do not correspond.
        const auto shown = halcyon::captureScreen (window->getScreenBounds());
        if (! shown.isValid() || shown.getBounds() != drawn.getBounds())
            return std::numeric_limits<double>::infinity();

        double difference = 0.0;
        for (int y = 0; y < shown.getHeight(); ++y)
            for (int x = 0; x < shown.getWidth(); ++x)
            {
                const auto a = shown.getPixelAt (x, y), b = drawn.getPixelAt (x, y);
                difference += std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
            }
        // The mean error per colour channel, in steps of 0 to 255. At 1200 by 296 the sum is
        // divided by 1065600, so a result below 1.0 allows scattered small differences but not a
        // blank window or the other skin.
        return difference / (3.0 * shown.getWidth() * shown.getHeight());
    };

    auto difference = averageDifference();
    for (int attempt = 0; attempt < 50 && difference >= 1.0; ++attempt)
    {
        halcyon::test::pumpMessages (200);
        difference = averageDifference();
    }
    EXPECT_LT (difference, 1.0) << "the window does not show the front panel";

    // The editor belongs to the plug-in instance and has to go first.
    window.reset();
}

/** Automates every parameter from an audio thread of its own, one change each per block, for
    `blocks` blocks of real time while this thread runs the message loop; returns what the
    plug-in did on the audio thread inside its processBlock calls. The values repeat every
    `automationPeriod` blocks, so runs of whole periods end where they began. */
constexpr int automationPeriod = 11;

halcyon::test::AudioThreadCalls automateEveryParameter (juce::AudioPluginInstance& instance, int blocks, int blockSize)
{
    halcyon::test::AudioThreadCalls calls;
    std::atomic<bool> done { false };
    std::thread audio ([&]
                       {
                           juce::AudioBuffer<float> block (2, blockSize);
                           juce::MidiBuffer midi;
                           const auto& parameters = instance.getParameters();
                           for (int n = 0; n < blocks; ++n)
                           {
                               for (int i = 0; i < parameters.size(); ++i)
                                   if (isAutomatedByHosts (*parameters[i]))
                                       parameters[i]->setValue ((float) ((n * 7 + i * 3) % automationPeriod) / (float) (automationPeriod - 1));
                               for (int c = 0; c < 2; ++c)
                                   for (int s = 0; s < blockSize; ++s)
                                       block.setSample (c, s, 0.5f * std::sin (0.05f * (float) (n * blockSize + s)));
                               {
                                   const halcyon::test::CountAudioThreadCalls counter (calls);
                                   instance.processBlock (block, midi);
                               }
                               std::this_thread::sleep_for (std::chrono::milliseconds (5));
                           }
                           done = true; });

    while (! done)
        halcyon::test::pumpMessages (10);
    audio.join();
    halcyon::test::pumpMessages (100);
    return calls;
}

TEST_P (HostedPluginTest, AutomationWithTheEditorOpenAddsNoHeapLockOrWriteCallOnTheAudioThread)
{
    if (! halcyon::test::hasDisplay())
        GTEST_SKIP() << "no display";
    if (! halcyon::test::canCountAudioThreadCalls())
        GTEST_SKIP() << "a sanitizer owns malloc in this build";

    auto instance = load();
    ASSERT_NE (instance, nullptr);
    halcyon::test::FakePlayHead playHead;
    playHead.playing = true;
    instance->setPlayHead (&playHead);
    instance->prepareToPlay (sampleRate, blockSize);

    // First without an editor: what JUCE does by itself each block, on both sides of the
    // plug-in boundary (the host's list of channel pointers, the wrapper's callback lock and
    // the lock of every parameter's listener list while it passes a change on). Then the same
    // automation with the editor on screen, which must add nothing: it learns of every
    // change made off the message thread on its own timer.
    // Both runs start from the same values, so they pass on exactly the same changes.
    constexpr int blocks = 20 * automationPeriod;
    automateEveryParameter (*instance, automationPeriod, blockSize);
    const auto alone = automateEveryParameter (*instance, blocks, blockSize);
    EXPECT_EQ (alone.writes, 0);
    if (! isLv2 (GetParam())) // the LV2 wrapper takes no lock of its own
        EXPECT_GE (alone.locks, blocks) << "the counters must see the plug-in's calls";

    std::unique_ptr<juce::AudioProcessorEditor> window (instance->createEditorIfNeeded());
    ASSERT_NE (window, nullptr);
    window->setTopLeftPosition (0, 0);
    window->addToDesktop (0);
    window->setVisible (true);
    halcyon::test::pumpMessages (300);

    const auto withEditor = automateEveryParameter (*instance, blocks, blockSize);
    EXPECT_EQ (withEditor.writes, 0) << "write() calls on the audio thread (posted messages)";
    EXPECT_LE (withEditor.heap, alone.heap) << "heap calls on the audio thread";
    EXPECT_LE (withEditor.locks, alone.locks) << "mutex locks on the audio thread";

    window.reset();
    halcyon::test::pumpMessages (50);
    instance->releaseResources();
    instance->setPlayHead (nullptr);
}

/** The built bundle, or the one the environment names (an installed copy, for instance). */
juce::String bundlePath (const char* variable, const char* built)
{
    const auto* named = std::getenv (variable);
    // A variable that is set but empty counts as not set, so the built bundle is used.
    return named != nullptr && *named != 0 ? juce::String::fromUTF8 (named) : juce::String (built);
}

// The last argument turns the format's name into the end of the test's name, as in
// ReportsItsIdentity/VST3. GoogleTest allows only letters, digits and underscores there, and isLv2
// compares the same name, so "LV2" must stay spelled as it is.
INSTANTIATE_TEST_SUITE_P (Formats,
                          HostedPluginTest,
                          testing::Values (HostedFormat { "VST3", makeVst3, bundlePath ("HALCYON_TEST_VST3_BUNDLE", HALCYON_VST3_BUNDLE) },
                                           HostedFormat { "LV2", makeLv2, bundlePath ("HALCYON_TEST_LV2_BUNDLE", HALCYON_LV2_BUNDLE) }),
                          [] (const auto& info)
                          { return std::string (info.param.name); });
} // namespace
