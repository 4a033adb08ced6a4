// What opening and running the editor costs: the first editor of a process (the
// pictures of the skin on show prepared before the first paint), a later one (the
// prepared pictures shared), a skin switch, a finished resize, the memory an open
// editor holds at the default and the largest size, and the meter timer's repaints.

#include "XDisplay.h"
#include "editor/HalcyonAudioProcessorEditor.h"
#include "artwork/PictureCache.h"
#include "processor/HalcyonC480Processor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>

namespace
{
constexpr int defaultWidth = 1200;
constexpr int largestWidth = HalcyonAudioProcessorEditor::maximumWidth;

/** Resident memory of this process in MB. */
double residentMegabytes()
{
    long pages = 0, resident = 0;
    std::ifstream ("/proc/self/statm") >> pages >> resident;
    return (double) resident * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
}

int heightFor (juce::AudioProcessorEditor& editor, int width)
{
    return juce::roundToInt (width / editor.getConstrainer()->getFixedAspectRatio());
}

/** Paints the whole window once, as its first paint does. */
void paint (juce::AudioProcessorEditor& editor)
{
    juce::Image window (juce::Image::RGB, editor.getWidth(), editor.getHeight(), false);
    juce::Graphics g (window);
    editor.paintEntireComponent (g, true);
    benchmark::DoNotOptimize (window.getPixelData());
}

/** Opens an editor as a host does, at `width` (the size a user chose last), and paints it once, whole. */
std::unique_ptr<juce::AudioProcessorEditor> openAndPaint (HalcyonC480Processor& processor, int width)
{
    if (auto* settings = processor.getProperties()->getCommonSettings (true))
        settings->setValue (HalcyonAudioProcessorEditor::sizeRatioKey, width / 3000.0 + 1.0e-7);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    paint (*editor);
    return editor;
}

/** Lets the background preparations of every scale finish. */
void settle()
{
    auto& cache = PictureCache::getInstance();
    for (int i = 0; i < 2000 && (cache.isPreparing (0.4) || cache.isPreparing (largestWidth / 3000.0) || cache.isPreparing (0.5)); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}

/** Forgets every prepared picture, so the next open is a first open again. */
void forgetPictures()
{
    settle();
    PictureCache::getInstance().releaseUnused();
}

/** Editors open windows: without a display the benchmark is skipped. */
bool needsDisplay (benchmark::State& state)
{
    if (halcyon::connectToDisplay())
        return true;
    state.SkipWithError ("no display (run under xvfb-run)");
    return false;
}

/** An editor open at the default size, its background preparations finished. */
struct OpenEditor
{
    juce::ScopedJuceInitialiser_GUI juce;
    HalcyonC480Processor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor = openAndPaint (processor, defaultWidth);

    OpenEditor() { settle(); }
};

void BM_EditorOpenFirst (benchmark::State& state)
{
    if (! needsDisplay (state))
        return;
    juce::ScopedJuceInitialiser_GUI juce;
    HalcyonC480Processor processor;
    processor.setGuiState (state.range (0) != 0);
    forgetPictures();

    double atFirstPaint = 0.0, settled = 0.0, pictures = 0.0;
    for (auto _ : state)
    {
        const auto before = residentMegabytes();
        auto editor = openAndPaint (processor, (int) state.range (1));

        state.PauseTiming();
        atFirstPaint = residentMegabytes() - before;
        settle(); // the other skin, prepared in the background
        settled = residentMegabytes() - before;
        pictures = (double) PictureCache::getInstance().getPreparedBytes() / (1024.0 * 1024.0);
        editor.reset();
        forgetPictures();
        state.ResumeTiming();
    }

    state.counters["first_paint_MB"] = atFirstPaint;
    state.counters["settled_MB"] = settled;
    state.counters["pictures_MB"] = pictures;
}

void BM_EditorOpenSecond (benchmark::State& state)
{
    if (! needsDisplay (state))
        return;
    juce::ScopedJuceInitialiser_GUI juce;
    HalcyonC480Processor first, second;
    const auto firstEditor = openAndPaint (first, defaultWidth);
    settle();

    const auto before = residentMegabytes();
    double added = 0.0;
    for (auto _ : state)
    {
        auto editor = openAndPaint (second, defaultWidth);
        added = juce::jmax (added, residentMegabytes() - before);

        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }

    // Memory a second open editor adds to the process: the pictures are shared.
    state.counters["added_MB"] = added;
}

/** MODE flipped, as the switch or automation does, until the other skin is painted. */
void BM_SkinSwitch (benchmark::State& state)
{
    if (! needsDisplay (state))
        return;
    OpenEditor open;
    auto& processor = open.processor;
    const auto& editor = open.editor;

    for (auto _ : state)
    {
        processor.setGuiState (! processor.getGuiState());
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1); // the posted repaint
        paint (*editor);
    }
}

/** The window let go at a new size, until it is painted from pictures of that size. */
void BM_ResizeFinished (benchmark::State& state)
{
    if (! needsDisplay (state))
        return;
    OpenEditor open;
    const auto& editor = open.editor;

    const int widths[] = { 1500, largestWidth, 900, defaultWidth };
    int next = 0;
    for (auto _ : state)
    {
        const auto width = widths[next++ % 4];
        editor->setSize (width, heightFor (*editor, width));
        paint (*editor);

        state.PauseTiming();
        forgetPictures();
        state.ResumeTiming();
    }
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

BENCHMARK (BM_EditorOpenFirst)->ArgsProduct ({ { 1, 0 }, { defaultWidth, largestWidth } })->ArgNames ({ "vintage", "width" })->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (BM_EditorOpenSecond)->Unit (benchmark::kMillisecond)->Iterations (10);
BENCHMARK (BM_SkinSwitch)->Unit (benchmark::kMillisecond)->Iterations (10);
BENCHMARK (BM_ResizeFinished)->Unit (benchmark::kMillisecond)->Iterations (8);
BENCHMARK (BM_MeterTick)->ArgsProduct ({ { 1, 0 }, { 3, 0 } })->ArgNames ({ "vintage", "step" })->Unit (benchmark::kMicrosecond);
