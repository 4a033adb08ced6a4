#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace halcyon
{
/** Which part of a batch one task of a cluster job renders: shard `index` of `count`. */
struct Shard
{
    int index = 0, count = 1;
    bool isWhole() const { return count == 1; }
};

/** Reads an environment variable; empty when it is not set. */
using EnvironmentLookup = std::function<juce::String (const char* name)>;
juce::String processEnvironment (const char* name);

/** The shard that `--shard` names: "K/N" (0 <= K < N), "auto" (the Slurm array task:
    SLURM_ARRAY_TASK_ID less SLURM_ARRAY_TASK_MIN, of SLURM_ARRAY_TASK_COUNT), or "auto/N"
    (the index of a Kubernetes Indexed Job, JOB_COMPLETION_INDEX, or else the Slurm array
    task, of N). The one-line reason when it names none. */
juce::Result parseShard (const juce::String& spec, const EnvironmentLookup& environment, Shard& shard);

/** The shard a file belongs to, from its name within the folder it was found in (or its own
    name, for a named file): the same on every node and for every run, and unchanged for
    every other file when files are added. */
int shardOf (const juce::String& nameInItsFolder, int count);

/** One report for a whole job from its shards' JSON reports, and every reason the job is not
    complete: a shard without a report or with two, a file of the job reported by no shard or
    by two, a file that failed. */
struct MergedReport
{
    juce::var report;
    juce::StringArray problems;
};
MergedReport mergeShardReports (const juce::Array<juce::var>& shardReports, const juce::StringArray& names);
} // namespace halcyon
