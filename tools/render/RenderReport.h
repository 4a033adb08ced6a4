#pragma once

#include "Batch.h"

namespace halcyon
{
/** The single-file form's summary: one figure per line. */
juce::String describeRender (const JobOutcome& outcome);

/** One line for a file of a batch: its figures, or why it failed. */
juce::String describeRenderLine (const JobOutcome& outcome);

/** The batch's last line: how many files, how many failed, how much audio in how long. */
juce::String describeTotals (const std::vector<JobOutcome>& outcomes, double wallSeconds);

/** What a batch's report says of the run as a whole: its shard, and the code path it ran. */
struct ReportContext
{
    Shard shard;
    int jobFiles = 0; // files of the whole batch, every shard's
    juce::String codePath; // "avx512", "avx2" or "baseline"
    juce::var previous; // the report this one replaces: a skipped file keeps its entry
};

/** Every file's settings, preset, peaks, loudness, gain reduction, speed or error, for scripts. */
juce::var reportAsJson (const std::vector<JobOutcome>& outcomes, double wallSeconds, const ReportContext& context = {});

/** Writes the JSON report whole or not at all (see writeOutputFile). */
juce::Result writeJsonReport (const juce::var& report, const juce::File& file);
} // namespace halcyon
