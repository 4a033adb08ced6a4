// Side-by-side cost of KX Halcyon 480 Levelkeeper (the built VST3) and the compressor
// plug-ins Linux users already run (Debian's LV2 builds of LSP, Calf and ZAM), all loaded
// through JUCE's plug-in hosting in this one process and fed the same signal: 48 kHz,
// 512-sample blocks, drum-like noise at a level that compresses (or, with --signal=noise,
// white noise at -6 dBFS, whose level no branch predicts). The plug-ins take turns,
// round after round, so that a change in the machine's load hits all of them alike; the
// table gives each one's median over the rounds in ns per sample frame and its ratio to ours.

#include "XDisplay.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// the peers, as the table and the goals name them
constexpr const char* lspStereo = "LSP Compressor Stereo (LV2)";
constexpr const char* lspMono = "LSP Compressor Mono (LV2)";
constexpr const char* calf = "Calf Compressor (LV2)";
constexpr const char* zamCompX2 = "ZamCompX2 (LV2)";
constexpr const char* zamComp = "ZamComp (LV2)";

enum class Scenario
{
    steady,
    moving // one control changes every block
};

struct Contender
{
    juce::String name, formatName, identifier; // identifier: a VST3 bundle or an LV2 URI
    int channels;
    Scenario scenario;
    juce::String movingParameter; // ours only
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::vector<double> nsPerFrame;
};

/** Seconds of decaying noise bursts with a pitched thump, four hits a second, per channel. */
juce::AudioBuffer<float> drumSignal (int channels, int length)
{
    juce::AudioBuffer<float> buffer (channels, length);
    juce::Random random (480);
    for (int i = 0; i < length; ++i)
    {
        const auto t = (float) (i % 12000) / 48000.0f;
        const auto body = std::sin (6.2831853f * 60.0f * t) * std::exp (-t * 18.0f);
        for (int c = 0; c < channels; ++c)
            buffer.setSample (c, i, 0.7f * (0.6f * body + 0.4f * (random.nextFloat() * 2.0f - 1.0f) * std::exp (-t * 35.0f)));
    }
    return buffer;
}

/** White noise, uniform in [-0.5, 0.5], per channel. */
juce::AudioBuffer<float> noiseSignal (int channels, int length)
{
    juce::AudioBuffer<float> buffer (channels, length);
    juce::Random random (480);
    for (int i = 0; i < length; ++i)
        for (int c = 0; c < channels; ++c)
            buffer.setSample (c, i, random.nextFloat() - 0.5f);
    return buffer;
}

std::unique_ptr<juce::AudioPluginInstance> load (juce::AudioPluginFormatManager& formats, Contender& c, juce::String& error)
{
    for (auto* format : formats.getFormats())
    {
        if (format->getName() != c.formatName)
            continue;

        juce::OwnedArray<juce::PluginDescription> found;
        // JUCE's LV2 hosting has every bundle on the default LV2 path loaded already
        format->findAllTypesForFile (found, c.identifier);
        if (found.isEmpty())
        {
            error = "not installed";
            return nullptr;
        }

        auto instance = formats.createPluginInstance (*found[0], sampleRate, blockSize, error);
        if (instance == nullptr)
            return nullptr;

        auto layout = instance->getBusesLayout();
        const auto set = c.channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        if (! layout.inputBuses.isEmpty())
            layout.inputBuses.getReference (0) = set;
        if (! layout.outputBuses.isEmpty())
            layout.outputBuses.getReference (0) = set;
        if (! instance->setBusesLayout (layout) && instance->getTotalNumOutputChannels() != c.channels)
        {
            error = "does not run with " + juce::String (c.channels) + " channel(s)";
            return nullptr;
        }
        instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
        instance->prepareToPlay (sampleRate, blockSize);
        return instance;
    }
    error = "no " + c.formatName + " hosting";
    return nullptr;
}

juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* p : instance.getParameters())
        if (p->getName (64) == name)
            return p;
    return nullptr;
}

/** A steady stream of blocks: the same signal for everyone, block after block. */
class Feed
{
public:
    Feed (int channels, bool noise)
        : signal ((noise ? noiseSignal : drumSignal) (juce::jmax (2, channels), (int) sampleRate * 2))
    {
    }

    /** Copies the next block into `block`'s first channels; wider buffers get silence beyond. */
    void next (juce::AudioBuffer<float>& block, int channels)
    {
        for (int c = 0; c < block.getNumChannels(); ++c)
            if (c < channels)
                block.copyFrom (c, 0, signal, c, position, blockSize);
            else
                block.clear (c, 0, blockSize);
        position = (position + blockSize) % (signal.getNumSamples() - blockSize);
    }

private:
    juce::AudioBuffer<float> signal;
    int position = 0;
};

/** One turn: `blocks` blocks through the contender; returns ns per frame. */
double runTurn (Contender& c, int blocks, bool noise)
{
    auto& instance = *c.instance;
    const auto width = juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
    juce::AudioBuffer<float> block (width, blockSize);
    juce::MidiBuffer midi;
    Feed feed (c.channels, noise);
    auto* moving = c.scenario == Scenario::moving ? parameterNamed (instance, c.movingParameter) : nullptr;
    const auto base = moving != nullptr ? moving->getValue() : 0.0f;

    // a second first, so that smoothers and caches are where steady playback has them
    for (int i = 0; i < (int) sampleRate / blockSize; ++i)
    {
        feed.next (block, c.channels);
        instance.processBlock (block, midi);
    }

    std::chrono::duration<double> total { 0.0 };
    for (int i = 0; i < blocks; ++i)
    {
        feed.next (block, c.channels);
        if (moving != nullptr)
            moving->setValue ((i & 1) != 0 ? base : juce::jmin (1.0f, base + 0.1f));

        const auto start = std::chrono::steady_clock::now();
        instance.processBlock (block, midi);
        total += std::chrono::steady_clock::now() - start;
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    return total.count() * 1e9 / ((double) blocks * blockSize);
}

double median (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

/** The cost goals against the table: our cost over the peer's (for a control moving, over our
    steady cost), and the bound it is to stay within. A goal whose plug-in was skipped is left out. */
void printGoals (const std::vector<Contender*>& running, const juce::String& ours)
{
    const auto costOf = [&] (bool isOurs, const char* name, int channels, Scenario scenario) -> double
    {
        for (auto* c : running)
            if ((isOurs ? c->identifier == ours : c->name == name) && c->channels == channels && c->scenario == scenario)
                return median (c->nsPerFrame);
        return 0.0;
    };

    struct Goal
    {
        const char* text;
        int channels;
        Scenario scenario; // ours
        const char* peer; // nullptr: our own steady cost
        double bound;
    };
    static constexpr Goal goals[] = {
        { "stereo <= 0.9 x LSP Compressor Stereo", 2, Scenario::steady, lspStereo, 0.9 },
        { "stereo <= 0.9 x Calf Compressor", 2, Scenario::steady, calf, 0.9 },
        { "stereo <= ZamCompX2", 2, Scenario::steady, zamCompX2, 1.0 },
        { "mono <= LSP Compressor Mono", 1, Scenario::steady, lspMono, 1.0 },
        { "mono <= ZamComp", 1, Scenario::steady, zamComp, 1.0 },
        { "a control moving every block <= 1.5 x steady", 2, Scenario::moving, nullptr, 1.5 },
    };

    std::printf ("\n| goal | ours / theirs | bound | |\n|---|---|---|---|\n");
    for (const auto& goal : goals)
    {
        const auto mine = costOf (true, nullptr, goal.channels, goal.scenario);
        const auto theirs = costOf (goal.peer == nullptr, goal.peer, goal.channels, Scenario::steady);
        if (mine <= 0.0 || theirs <= 0.0)
            continue;
        const auto ratio = mine / theirs;
        std::printf ("| %s | %.2f | %.2f | %s |\n", goal.text, ratio, goal.bound, ratio <= goal.bound ? "met" : "not met");
    }
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    halcyon::connectToDisplay(); // some LV2 plug-ins open a connection to the display
    setenv ("HALCYON_UPDATE_URL", "", 1);

    int rounds = 15, blocks = 200;
    bool noise = false;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        if (arg.startsWith ("--rounds="))
            rounds = juce::jmax (1, arg.fromFirstOccurrenceOf ("=", false, false).getIntValue());
        else if (arg.startsWith ("--blocks="))
            blocks = juce::jmax (10, arg.fromFirstOccurrenceOf ("=", false, false).getIntValue());
        else if (arg.startsWith ("--signal="))
            noise = arg == "--signal=noise"; // else the drums
    }

    juce::AudioPluginFormatManager formats;
    formats.addFormat (new juce::VST3PluginFormat());
    formats.addFormat (new juce::LV2PluginFormat());

    const juce::String ours = HALCYON_VST3_BUNDLE;
    std::vector<Contender> contenders;
    const auto add = [&] (const char* name, const char* format, const juce::String& id, int channels, Scenario scenario = Scenario::steady, const char* moving = "")
    { contenders.push_back ({ name, format, id, channels, scenario, moving, nullptr, {} }); };

    add ("KX Halcyon 480 Levelkeeper (VST3)", "VST3", ours, 2);
    add ("KX Halcyon 480 Levelkeeper (VST3)", "VST3", ours, 2, Scenario::moving, "Input");
    add ("KX Halcyon 480 Levelkeeper (VST3)", "VST3", ours, 1);
    add (lspStereo, "LV2", "http://lsp-plug.in/plugins/lv2/compressor_stereo", 2);
    add (lspMono, "LV2", "http://lsp-plug.in/plugins/lv2/compressor_mono", 1);
    add (calf, "LV2", "http://calf.sourceforge.net/plugins/Compressor", 2);
    add (zamCompX2, "LV2", "urn:zamaudio:ZamCompX2", 2);
    add (zamComp, "LV2", "urn:zamaudio:ZamComp", 1);

    std::vector<Contender*> running;
    for (auto& c : contenders)
    {
        juce::String error;
        c.instance = load (formats, c, error);
        if (c.instance == nullptr)
            std::printf ("skipped: %s, %d channel(s): %s\n", c.name.toRawUTF8(), c.channels, error.toRawUTF8());
        else
            running.push_back (&c);
    }

    for (int round = 0; round < rounds; ++round)
        for (auto* c : running)
            c->nsPerFrame.push_back (runTurn (*c, blocks, noise));

    const auto oursFor = [&] (int channels, Scenario scenario) -> double
    {
        for (auto* c : running)
            if (c->identifier == ours && c->channels == channels && c->scenario == scenario)
                return median (c->nsPerFrame);
        return 0.0;
    };

    std::printf ("\n%d rounds of %d blocks of %d samples at %.0f Hz, %s; median ns per sample frame\n\n", rounds, blocks, blockSize, sampleRate, noise ? "white noise" : "drums");
    std::printf ("| plug-in | channels | controls | ns per frame | ratio to ours |\n|---|---|---|---|---|\n");
    for (auto* c : running)
    {
        const auto ns = median (c->nsPerFrame);
        const auto reference = oursFor (c->channels, Scenario::steady);
        const auto ratio = reference > 0.0 ? ns / reference : 0.0;
        std::printf ("| %s | %s | %s | %.1f | %.2f |\n", c->name.toRawUTF8(), c->channels == 1 ? "mono" : "stereo", c->scenario == Scenario::moving ? "one moving every block" : "steady", ns, ratio);
    }

    printGoals (running, ours);

    for (auto* c : running)
        c->instance->releaseResources();
    return 0;
}
