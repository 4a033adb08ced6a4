// halcyon-render: the plug-in's processor on the command line.

#include "Renderer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <unistd.h>

namespace
{
/** A one-line progress bar on standard error, drawn only for a terminal. */
class ProgressBar
{
public:
    ProgressBar()
        : enabled (isatty (STDERR_FILENO) != 0)
    {
    }

    void update (double fraction)
    {
        if (! enabled)
            return;

        const auto percent = juce::jlimit (0, 100, (int) (fraction * 100.0));
        if (percent == lastPercent)
            return;
        lastPercent = percent;

        constexpr int width = 40;
        const auto filled = percent * width / 100;
        std::fprintf (stderr, "\r[%s%s] %3d%%", juce::String::repeatedString ("#", filled).toRawUTF8(), juce::String::repeatedString (" ", width - filled).toRawUTF8(), percent);
        std::fflush (stderr);
    }

    void finish()
    {
        if (enabled && lastPercent >= 0)
            std::fprintf (stderr, "\r%60s\r", "");
    }

private:
    bool enabled;
    int lastPercent = -1;
};

juce::String formatDb (float db)
{
    return std::isfinite (db) ? juce::String (db, 1) + " dBFS" : juce::String ("-inf dBFS");
}

void printSummary (const halcyon::RenderOptions& options, const halcyon::RenderSummary& summary)
{
    const auto seconds = (double) summary.lengthInSamples / summary.sampleRate;
    std::printf ("Rendered %s -> %s\n", options.input.getFileName().toRawUTF8(), options.output.getFileName().toRawUTF8());
    std::printf ("  length          %.2f s at %.0f Hz, %d in / %d out channels\n", seconds, summary.sampleRate, summary.inputChannels, summary.outputChannels);
    if (summary.presetName.isNotEmpty())
        std::printf ("  preset          %s\n", summary.presetName.toRawUTF8());
    std::printf ("  settings        %s\n", summary.parameterValues.joinIntoString (", ").toRawUTF8());
    std::printf ("  input peak      %s\n", formatDb (summary.inputPeakDb).toRawUTF8());
    std::printf ("  output peak     %s\n", formatDb (summary.outputPeakDb).toRawUTF8());
    if (summary.deepestGainReductionDb)
        std::printf ("  deepest GR      %.1f dB (meter)\n", (double) *summary.deepestGainReductionDb);
    else
        std::printf ("  deepest GR      n/a (the meter shows output level)\n");
    std::printf ("  real-time factor %.0fx\n", summary.realTimeFactor);
}
} // namespace

int main (int argc, char* argv[])
{
    // A command-line tool never calls the update endpoint.
    setenv ("HALCYON_UPDATE_URL", "", 1);

    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    const auto parsed = halcyon::parseRenderOptions (args, juce::File::getCurrentWorkingDirectory());
    if (parsed.error.isNotEmpty())
    {
        std::fprintf (stderr, "halcyon-render: %s\n", parsed.error.toRawUTF8());
        return 2;
    }

    const auto& options = parsed.options;
    if (options.showHelp)
    {
        std::printf ("%s", halcyon::renderUsage().toRawUTF8());
        return 0;
    }

    if (options.listPresets)
    {
        std::printf ("%s", halcyon::describeAvailablePresets().toRawUTF8());
        return 0;
    }

    ProgressBar progressBar;
    halcyon::RenderSummary summary;
    const auto result = halcyon::Renderer().render (options, summary, [&] (double f)
                                                    { progressBar.update (f); });
    progressBar.finish();

    if (result.failed())
    {
        std::fprintf (stderr, "halcyon-render: %s\n", result.getErrorMessage().toRawUTF8());
        return 1;
    }

    printSummary (options, summary);
    return 0;
}
