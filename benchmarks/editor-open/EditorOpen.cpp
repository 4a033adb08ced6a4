// halcyon_editor_open: what a host's first editor of the plug-in costs in a fresh process.
//
// Loads the built VST3 (or LV2) through JUCE's plug-in hosting, as a DAW does, then times
// the view's creation and its first paint on screen (at the window width given with
// --width, 1200 by default, which it stores as the window size a user chose last) (watched on the display), and reads
// the resident memory before the view, at the first paint, once the background
// preparation has settled, and after a second editor of a second instance. One line of
// figures; scripts/bench.sh runs it in several fresh processes and takes the medians.

#include "PrivateHome.h"
#include "XDisplay.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace
{
using Clock = std::chrono::steady_clock;

double residentMegabytes()
{
    long pages = 0, resident = 0;
    std::ifstream ("/proc/self/statm") >> pages >> resident;
    return (double) resident * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
}

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

void pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

std::unique_ptr<juce::AudioPluginInstance> load (juce::AudioPluginFormat& format, const juce::String& identifier)
{
    juce::OwnedArray<juce::PluginDescription> found;
    if (format.getName() == "LV2")
        format.searchPathsForPlugins (juce::FileSearchPath (juce::File (HALCYON_LV2_BUNDLE).getParentDirectory().getFullPathName()), false, false);
    format.findAllTypesForFile (found, identifier);
    if (found.isEmpty())
        return nullptr;
    juce::String error;
    return format.createInstanceFromDescription (*found[0], 48000.0, 512, error);
}

/** Shows the view and waits until the screen shows the needle meter's bright face. */
double showAndWaitForPaint (juce::AudioProcessorEditor& editor, Clock::time_point since)
{
    editor.setTopLeftPosition (0, 0);
    editor.addToDesktop (0);
    editor.setVisible (true);

    // A patch of the meter's face right of the pivot, which the resting needle never
    // crosses, in both skins (design pixels 1550 to 1610 across, 350 to 370 down).
    const auto scale = (float) editor.getWidth() / 3000.0f;
    const auto probe = juce::Rectangle<float> (1550.0f, 350.0f, 60.0f, 20.0f).transformedBy (juce::AffineTransform::scale (scale)).getSmallestIntegerContainer() + editor.getScreenPosition();
    for (int attempt = 0; attempt < 20000; ++attempt)
    {
        pump (1);
        const auto shown = halcyon::captureScreen (probe);
        float brightness = 0.0f;
        for (int y = 0; y < shown.getHeight(); ++y)
            for (int x = 0; x < shown.getWidth(); ++x)
                brightness += shown.getPixelAt (x, y).getBrightness();
        if (shown.isValid() && brightness > 0.6f * (float) (shown.getWidth() * shown.getHeight()))
            return millisecondsSince (since);
    }
    return -1.0;
}
} // namespace

int main (int argc, char** argv)
{
    if (! halcyon::test::ensurePrivateHome (argv))
        return 1;

    const juce::StringArray args (argv + 1, argc - 1);
    const auto lv2 = args.contains ("lv2");
    const auto widthAt = args.indexOf ("--width");
    const auto width = widthAt >= 0 ? args[widthAt + 1].getIntValue() : 1200;

    // The size a user chose last, in the plug-in's settings file of this private home.
    const auto settings = juce::File (std::getenv ("XDG_CONFIG_HOME")).getChildFile ("Kaleidobox/Halcyon 480 Levelkeeper/KX Halcyon 480 Levelkeeper.settings");
    settings.getParentDirectory().createDirectory();
    settings.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"sizeRatio\" val=\"" + juce::String (width / 3000.0 + 1.0e-7, 9) + "\"/>\n</PROPERTIES>\n");
    if (! halcyon::connectToDisplay())
    {
        std::fprintf (stderr, "halcyon_editor_open: no display (run it under xvfb-run)\n");
        return 1;
    }

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        std::unique_ptr<juce::AudioPluginFormat> format;
        if (lv2)
            format = std::make_unique<juce::LV2PluginFormat>();
        else
            format = std::make_unique<juce::VST3PluginFormat>();
        const juce::String identifier = lv2 ? HALCYON_LV2_URI : HALCYON_VST3_BUNDLE;

        auto first = load (*format, identifier);
        auto second = load (*format, identifier);
        if (first == nullptr || second == nullptr)
        {
            std::fprintf (stderr, "halcyon_editor_open: cannot load %s\n", identifier.toRawUTF8());
            return 1;
        }
        pump (300);

        const auto before = residentMegabytes();
        const auto started = Clock::now();
        std::unique_ptr<juce::AudioProcessorEditor> editor (first->createEditorIfNeeded());
        const auto created = millisecondsSince (started);
        const auto painted = showAndWaitForPaint (*editor, started);
        const auto atPaint = residentMegabytes() - before;

        pump (1500);
        const auto settled = residentMegabytes() - before;

        const auto secondStarted = Clock::now();
        std::unique_ptr<juce::AudioProcessorEditor> another (second->createEditorIfNeeded());
        another->setTopLeftPosition (0, editor->getHeight() + 10);
        const auto secondPainted = showAndWaitForPaint (*another, secondStarted);
        pump (500);
        const auto withSecond = residentMegabytes() - before;

        std::printf ("width=%d create_ms=%.1f first_paint_ms=%.1f second_paint_ms=%.1f first_paint_MB=%.1f settled_MB=%.1f second_added_MB=%.1f\n",
                     editor->getWidth(), created, painted, secondPainted, atPaint, settled, withSecond - settled);
        result = painted < 0.0 || secondPainted < 0.0 ? 1 : 0;

        another.reset();
        editor.reset();
        second.reset();
        first.reset();
    }
    halcyon::test::removePrivateHome();
    return result;
}
