// halcyon-render: the plug-in's processor on the command line.

#include "FileIdentity.h"
#include "RenderReport.h"
#include "StandardStreams.h"
#include "StopSignals.h"
#include "common/TextChecks.h"
#include "dsp/math/BlockMathWide.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <unistd.h>

namespace
{
/** A one-line progress bar on standard error, drawn only for a terminal. */
class ProgressBar
{
public:
    // When standard error goes to a file or pipe, update and clear print nothing, so logs stay
    // free of carriage returns.
    ProgressBar()
        : enabled (isatty (STDERR_FILENO) != 0)
    {
    }

    void update (double fraction)
    {
        if (! enabled)
            return;

        const auto percent = juce::jlimit (0, 100, (int) (fraction * 100.0));
        // Redraws only when the whole percentage changes, since calls come about ten times a
        // second.
        if (percent == lastPercent)
            return;
        lastPercent = percent;

        constexpr int width = 40;
        // At 37 percent, 37 * 40 / 100 gives 14 marks, leaving 26 spaces.
        const auto filled = percent * width / 100;
        std::fprintf (stderr, "\r[%s%s] %3d%%", juce::String::repeatedString ("#", filled).toRawUTF8(), juce::String::repeatedString (" ", width - filled).toRawUTF8(), percent);
        std::fflush (stderr);
    }

    /** Clears the bar, so a line can be printed; the next update draws it again. */
    void clear()
    {
        // The bar takes 47 columns, so 60 spaces cover it; the second return puts the cursor back
        // at the start.
        if (enabled && lastPercent >= 0)
            std::fprintf (stderr, "\r%60s\r", "");
        lastPercent = -1;
    }

private:
    bool enabled;
    int lastPercent = -1;
};

/** The largest JSON report read back (a shard's, or the one a re-run replaces). */
constexpr size_t largestReportBytes = size_t (512) << 20;

/** The code path the chain runs in this process. */
juce::String codePath()
{
#if HALCYON_HAS_WIDE_MATH
    namespace wide = halcyon::dsp::blockmath::wide;
    return wide::isAvx512Enabled() ? "avx512" : wide::isEnabled() ? "avx2"
                                                                  : "baseline";
#else
    return "baseline";
#endif
}

/** --merge-reports: one report from the shards' reports; 1 when the job is not complete. */
int mergeReports (const halcyon::RenderOptions& options)
{
    juce::Array<juce::var> reports;
    juce::StringArray names;
    const auto mergedIdentity = halcyon::identityOf (options.mergedReport);
    for (const auto& file : options.inputs)
    {
        // The merged report replaces its file: never one of the reports it is made from.
        if (halcyon::identityOf (file) == mergedIdentity)
        {
            std::fprintf (stderr, "halcyon-render: the merged report '%s' would overwrite a shard report; give it another name\n", options.mergedReport.getFullPathName().toRawUTF8());
            return 2;
        }
        // Read without blocking and within bounds: a FIFO or a device named as a report is refused.
        juce::var report;
        const auto text = halcyon::readTextFile (file, largestReportBytes);
        if (! text || juce::JSON::parse (*text, report).failed() || ! report.isObject())
        {
            std::fprintf (stderr, "halcyon-render: cannot read the shard report '%s': not a JSON report (a regular file of at most %d MiB)\n", file.getFullPathName().toRawUTF8(), (int) (largestReportBytes >> 20));
            return 2;
        }
        reports.add (report);
        names.add (file.getFileName());
    }

    const auto merged = halcyon::mergeShardReports (reports, names);
    if (const auto written = halcyon::writeJsonReport (merged.report, options.mergedReport); written.failed())
    {
        std::fprintf (stderr, "halcyon-render: %s\n", written.getErrorMessage().toRawUTF8());
        return 1;
    }
    const auto& totals = merged.report["totals"];
    halcyon::printToStandardOutput (juce::String ((int) totals["files"]) + " files of " + juce::String ((int) totals["jobFiles"]) + " from "
                                    + juce::String ((int) totals["shards"]) + " shards: " + juce::String ((int) totals["rendered"]) + " rendered, "
                                    + juce::String ((int) totals["skipped"]) + " skipped, " + juce::String ((int) totals["failed"]) + " failed -> "
                                    + options.mergedReport.getFullPathName() + "\n");
    for (const auto& problem : merged.problems)
        std::fprintf (stderr, "halcyon-render: %s\n", problem.toRawUTF8());
    return merged.problems.isEmpty() ? 0 : 1;
}

/** The exit code, turned into 1 when what was printed could not be written. */
int printed (int exitCode)
{
    if (const auto written = halcyon::checkStandardOutput(); written.failed())
    {
        std::fprintf (stderr, "halcyon-render: %s\n", written.getErrorMessage().toRawUTF8());
        return exitCode == 0 ? 1 : exitCode;
    }
    return exitCode;
}

/** Renders the planned jobs, printing a line per file of a batch; the run's wall time. */
double runPlannedJobs (const halcyon::RenderOptions& options, std::vector<halcyon::JobOutcome>& jobs)
{
    halcyon::catchStopSignals();
    const auto threads = options.jobs > 0 ? options.jobs : (int) juce::jmax (1u, std::thread::hardware_concurrency());
    const auto started = std::chrono::steady_clock::now();

    ProgressBar progressBar;
    halcyon::runJobs (
        options, jobs, threads, [&] (const halcyon::JobOutcome& outcome)
        {
            if (! options.isBatch())
                return;
            progressBar.clear();
            halcyon::printToStandardOutput (halcyon::describeRenderLine (outcome) + "\n"); },
        [&] (double fraction)
        { progressBar.update (fraction); });
    progressBar.clear();
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
}

/** The render itself: refusals first (exit code 2), then the work, the summary and the report. */
int render (const halcyon::RenderOptions& options)
{
#if HALCYON_HAS_WIDE_MATH
    if (options.portable)
        halcyon::dsp::blockmath::wide::setEnabled (false);
#endif

    std::vector<halcyon::JobOutcome> jobs;
    auto planned = halcyon::planJobs (options, jobs);
    if (planned.wasOk() && options.preset.isNotEmpty())
        planned = halcyon::checkPreset (options.preset);
    if (planned.failed())
    {
        std::fprintf (stderr, "halcyon-render: %s\n", planned.getErrorMessage().toRawUTF8());
        return 2;
    }

    const auto jobFiles = halcyon::keepShard (jobs, options.shard);
    // A re-run that keeps existing outputs keeps their entries of the report it replaces.
    halcyon::ReportContext context { options.shard, options.isBatch() ? jobFiles : 0, codePath(), {} };
    if (options.skipExisting)
        if (const auto text = halcyon::readTextFile (options.json, largestReportBytes); ! text || juce::JSON::parse (*text, context.previous).failed())
            context.previous = juce::var(); // none, or no regular file of ours: nothing to keep

    const auto wallSeconds = runPlannedJobs (options, jobs);
    const auto failures = std::count_if (jobs.begin(), jobs.end(), [] (const halcyon::JobOutcome& j)
                                         { return j.failed(); });
    if (options.isBatch())
        halcyon::printToStandardOutput (halcyon::describeTotals (jobs, wallSeconds) + "\n");
    else if (jobs.front().interrupted)
        std::fprintf (stderr, "halcyon-render: interrupted; '%s' was not written\n", jobs.front().job.output.getFullPathName().toRawUTF8());
    else if (failures > 0)
        std::fprintf (stderr, "halcyon-render: %s\n", jobs.front().error.toRawUTF8());
    else
        halcyon::printToStandardOutput (halcyon::describeRender (jobs.front()));

    if (options.json != juce::File())
        if (const auto written = halcyon::writeJsonReport (halcyon::reportAsJson (jobs, wallSeconds, context), options.json); written.failed())
        {
            std::fprintf (stderr, "halcyon-render: %s\n", written.getErrorMessage().toRawUTF8());
            return printed (1);
        }
    if (const auto signal = halcyon::stopSignal(); signal != 0)
        return 128 + signal; // as a shell reports a command the signal ended
    return printed (failures > 0 ? 1 : 0);
}
} // namespace

int main (int argc, char* argv[])
{
    halcyon::openMissingStandardDescriptors();

    // A command-line tool never calls the update endpoint.
    setenv ("HALCYON_UPDATE_URL", "", 1);

    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
    {
        // JUCE holds names as UTF-8 text; other bytes would name another file.
        if (! halcyon::isValidUtf8 (argv[i], std::strlen (argv[i])))
        {
            std::fprintf (stderr, "halcyon-render: argument %d is not valid UTF-8; this tool opens files by UTF-8 names only\n", i);
            return 2;
        }
        args.add (juce::String::fromUTF8 (argv[i]));
    }

    const auto parsed = halcyon::parseRenderOptions (args, juce::File::getCurrentWorkingDirectory());
    if (parsed.error.isNotEmpty())
    {
        std::fprintf (stderr, "halcyon-render: %s\n", parsed.error.toRawUTF8());
        return 2;
    }

    const auto& options = parsed.options;
    if (options.showHelp)
        halcyon::printToStandardOutput (halcyon::renderUsage());
    else if (options.listPresets)
        halcyon::printToStandardOutput (halcyon::describeAvailablePresets());
    else
        return options.isMerge() ? printed (mergeReports (options)) : render (options);
    return printed (0);
}
