// What opening and running the editor costs: the first editor of a process
// (every picture decoded), a later one (pictures shared from the cache), and
// the meter timer's three repaints at the largest window size.

#include "XDisplay.h"
#include "editor/HalcyonAudioProcessorEditor.h"
#include "processor/HalcyonC480Processor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>

namespace
{
constexpr int largestWidth = HalcyonAudioProcessorEditor::maximumWidth;

/** Resident memory of this process in MB. */
double residentMegabytes()
{
    long pages = 0, resident = 0;
    std::ifstream ("/proc/self/statm") >> pages >> resident;
    return (double) resident * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
}

/** Opens an editor as a host does and paints it once, whole, at `width`. */
std::unique_ptr<juce::AudioProcessorEditor> openAndPaint (HalcyonC480Processor& processor, int width)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    editor->setSize (width, juce::roundToInt (width / editor->getConstrainer()->getFixedAspectRatio()));

    juce::Image window (juce::Image::RGB, editor->getWidth(), editor->getHeight(), false);
    juce::Graphics g (window);
    editor->paintEntireComponent (g, true);
    benchmark::DoNotOptimize (window.getPixelData());
    return editor;
}

/** Editors open windows: without a display the benchmark is skipped. */
bool needsDisplay (benchmark::State& state)
{
    if (halcyon::connectToDisplay())
        return true;
    state.SkipWithError ("no display (run under xvfb-run)");
    return false;
}

void BM_EditorOpenFirst (benchmark::State& state)
{
    if (! needsDisplay (state))
        return;
    juce::ScopedJuceInitialiser_GUI juce;
    HalcyonC480Processor processor;

    for (auto _ : state)
    {
        auto editor = openAndPaint (processor, 1200);

        // Close it and forget the decoded pictures, so the next open is a first open again.
        state.PauseTiming();
        editor.reset();
        juce::ImageCache::releaseUnusedImages();
        state.ResumeTiming();
    }
}

void BM_EditorOpenSecond (benchmark::State& state)
{
    if (! needsDisplay (state))
        return;
    juce::ScopedJuceInitialiser_GUI juce;
    HalcyonC480Processor first, second;
    const auto firstEditor = openAndPaint (first, 1200);

    const auto before = residentMegabytes();
    double added = 0.0;
    for (auto _ : state)
    {
        auto editor = openAndPaint (second, 1200);
        added = juce::jmax (added, residentMegabytes() - before);

        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }

    // Memory a second open editor adds to the process: the pictures are shared.
    state.counters["added_MB"] = added;
}

/** The meter timer at the largest window size: the needle moving `range(1)` frames
    a tick (a jump across the whole scale with 0), the lamps toggling every tick. */
void BM_MeterTick (benchmark::State& state)
{
    if (! needsDisplay (state))
        return;
    juce::ScopedJuceInitialiser_GUI juce;
    HalcyonC480Processor processor;
    processor.setGuiState (state.range (0) != 0);
    HalcyonAudioProcessorEditor editor (processor);
    editor.setSize (largestWidth, juce::roundToInt (largestWidth / editor.getConstrainer()->getFixedAspectRatio()));

    auto& panel = editor.getFrontPanel();
    juce::Image window (juce::Image::RGB, editor.getWidth(), editor.getHeight(), false);

    const auto step = (int) state.range (1);
    int tick = 0;
    std::chrono::duration<double> painting {};

    for (auto _ : state)
    {
        // What the timer feeds: levels that change the lamps and move the needle.
        const auto frame = step == 0 ? (tick % 2) * 209 : (tick * step) % 210;
        const auto lit = (tick / 4) % 2 == 0 ? 1.0f : 0.0f;
        panel.thresholdLamp.setLevel (lit);
        panel.overloadLamp.setLevel (lit);
        panel.vuMeter.setLevel (0.1f + 1.42f * (float) frame / 209.0f);
        ++tick;

        const auto started = std::chrono::steady_clock::now();
        juce::RectangleList<int> dirty;
        for (auto* display : { (MeterDisplay*) &panel.thresholdLamp, (MeterDisplay*) &panel.overloadLamp, (MeterDisplay*) &panel.vuMeter })
            dirty.add (editor.getLocalArea (display, display->repaintChanges()).expanded (1));

        // The window then paints the dirty areas in one pass, as its peer does.
        if (! dirty.isEmpty())
        {
            juce::Graphics g (window);
            g.reduceClipRegion (dirty);
            editor.paintEntireComponent (g, true);
        }
        painting += std::chrono::steady_clock::now() - started;
        benchmark::DoNotOptimize (window.getPixelData());
    }

    state.counters["core_percent"] = 100.0 * painting.count() / ((double) state.iterations() * HalcyonEditor::meterIntervalMs / 1000.0);
}
} // namespace

BENCHMARK (BM_EditorOpenFirst)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (BM_EditorOpenSecond)->Unit (benchmark::kMillisecond)->Iterations (10);
BENCHMARK (BM_MeterTick)->ArgsProduct ({ { 1, 0 }, { 3, 0 } })->ArgNames ({ "vintage", "step" })->Unit (benchmark::kMicrosecond);
