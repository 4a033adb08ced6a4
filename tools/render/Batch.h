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
    bool succeeded() const { return error.isEmpty(); }
};

/** The jobs the options ask for: the single IN OUT, or every input (a folder gives
    its audio files) into the output folder under its own name. Refuses, before any
    work, two inputs that would write the same output and an output that would
    replace an input; creates the output and plot folders. */
juce::Result planJobs (const RenderOptions& options, std::vector<JobOutcome>& jobs);

/** Renders every job, at most `threads` at once, each with its own processor.
    onFinished is called for each job as it ends, one call at a time; onProgress
    (on the calling thread, about ten times a second) gets the whole run's fraction done. */
void runJobs (const RenderOptions& options, std::vector<JobOutcome>& jobs, int threads, const std::function<void (const JobOutcome&)>& onFinished, const std::function<void (double)>& onProgress);
} // namespace halcyon
