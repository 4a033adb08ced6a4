// What constructing one instance costs, as a host pays it for every instance of a
// session: with an empty user preset folder, and with 2,000 presets in nested
// folders, which every instance lists when it is made.

#include "processor/HalcyonC480Processor.h"

#include <benchmark/benchmark.h>

namespace
{
juce::File userFolder()
{
    return HalcyonC480Processor::location().getChildFile ("Presets").getChildFile ("User");
}

/** 2,000 presets: 20 folders of 10 sub-folders of 10 presets each. */
void fillUserFolder (int presets)
{
    userFolder().deleteRecursively();
    HalcyonC480Processor source;
    juce::MemoryBlock state;
    const auto text = source.getParameterTree().copyState().createXml()->toString();

    for (int i = 0; i < presets; ++i)
    {
        const auto folder = userFolder().getChildFile ("Artist " + juce::String (i / 100)).getChildFile ("Session " + juce::String ((i / 10) % 10));
        folder.createDirectory();
        const auto name = "Preset " + juce::String (i);
        folder.getChildFile (name + ".preset").replaceWithText (text.replace ("presetName=\"\"", "presetName=\"" + name + "\""));
    }
}

void BM_ConstructInstance (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    fillUserFolder ((int) state.range (0));

    for (auto _ : state)
    {
        HalcyonC480Processor processor;
        benchmark::DoNotOptimize (&processor);
    }

    userFolder().deleteRecursively();
}
} // namespace

BENCHMARK (BM_ConstructInstance)->Arg (0)->Arg (2000)->ArgName ("presets")->Unit (benchmark::kMillisecond);
