#pragma once

#include "Renderer.h"

#include <functional>

namespace halcyon
{
/** One job of a run and what came of it. */
struct JobOutcome
{
    RenderJob job;
    RenderSummary summary;
    juce::String error; // empty when the render succeeded
    bool interrupted = false; // a stop signal came before the render ended (or began)
    bool skipped = false; // --skip-existing found its output written whole by an earlier run
    bool succeeded() const { return error.isEmpty() && ! interrupted; }
    bool failed() const { return error.isNotEmpty(); }
};

/** The jobs the options ask for: the single IN OUT, or every input (a folder gives
    its regular, visible audio files) into the output folder under its own name.
    Refuses, before any work, a named input that is missing or not a regular file, and
    any written path (output, plot, JSON report) that is an input, the preset file or
    another written path, by device and inode, and a sound file to be written over a
    device or FIFO; creates the output and plot folders and removes the temporary files a
    killed run left in the folders it writes to. */
juce::Result planJobs (const RenderOptions& options, std::vector<JobOutcome>& jobs);

/** Renders every job, at most `threads` at once, each with its own processor.
    onFinished is called for each job soon after it ends and onProgress (about ten times a
    second) gets the whole run's fraction done, both on the calling thread, so that neither
    ever holds up a render. */
/** Keeps the jobs of one shard of the batch (see shardOf); returns how many the whole batch has. */
int keepShard (std::vector<JobOutcome>& jobs, const Shard& shard);

void runJobs (const RenderOptions& options, std::vector<JobOutcome>& jobs, int threads, const std::function<void (const JobOutcome&)>& onFinished, const std::function<void (double)>& onProgress);
} // namespace halcyon
