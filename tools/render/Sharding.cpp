/*
 * Splits a render job over several machines and joins their reports again. parseShard turns a
 * --shard text, with the help of environment variables for the auto forms, into an index and a
 * count, and shardOf assigns a file name to one of that many shards by hash, so the nodes need not
 * talk to each other. Afterwards mergeShardReports feeds the shards' reports one by one into a
 * ShardMerge, whose finish step looks for gaps and builds the totals. Problems are collected
 * rather than ending the merge, so one pass names them all.
 */
#include "Sharding.h"

#include <cstdint>
#include <map>

namespace halcyon
{
namespace
{
    // Accepts plain digits only: no sign, space or empty text. Nine digits at most keep the number
    // inside an int. The value is written even if it then proves out of range, so callers must go
    // by the result.
    bool parseCount (const juce::String& text, int low, int high, int& value)
    {
        if (text.isEmpty() || text.length() > 9 || ! text.containsOnly ("0123456789"))
            return false;
        value = text.getIntValue();
        return value >= low && value <= high;
    }

    constexpr int largestCount = 1000000;
    const char* const shardForms = "--shard must be K/N with 0 <= K < N, auto (in a Slurm array job) or auto/N";
} // namespace

// An unset variable and an empty one both come back as an empty string, and parseShard treats the
// two alike.
juce::String processEnvironment (const char* name)
{
    const auto* value = std::getenv (name);
    return value != nullptr ? juce::String::fromUTF8 (value) : juce::String();
}

juce::Result parseShard (const juce::String& spec, const EnvironmentLookup& environment, Shard& shard)
{
    // Without a slash, first is the whole text and second is empty, so a bare "auto" passes the
    // test below.
    const auto first = spec.upToFirstOccurrenceOf ("/", false, false);
    const auto second = spec.fromFirstOccurrenceOf ("/", false, false);
    const auto hasCount = spec.containsChar ('/');

    if (first != "auto")
    {
        // The count has to be parsed first because it bounds the index: 3/8 is accepted, 8/8 is
        // not, as indexes run from 0 to 7.
        if (! hasCount || ! parseCount (second, 1, largestCount, shard.count) || ! parseCount (first, 0, shard.count - 1, shard.index))
            return juce::Result::fail (shardForms);
        return juce::Result::ok();
    }

    if (hasCount && ! parseCount (second, 1, largestCount, shard.count))
        return juce::Result::fail (shardForms);

    // A Kubernetes Indexed Job gives its index alone; a Slurm array task its id and the array's.
    const auto kubernetesIndex = environment ("JOB_COMPLETION_INDEX");
    const auto slurmTask = environment ("SLURM_ARRAY_TASK_ID");
    // Needs auto/N, because this index comes without a total. With a count given, it also takes
    // precedence over a Slurm task ID.
    if (hasCount && kubernetesIndex.isNotEmpty())
    {
        if (! parseCount (kubernetesIndex, 0, shard.count - 1, shard.index))
            return juce::Result::fail ("--shard auto/" + second + ": JOB_COMPLETION_INDEX is '" + kubernetesIndex + "', not a shard from 0 to " + juce::String (shard.count - 1));
        return juce::Result::ok();
    }
    if (slurmTask.isEmpty())
        return juce::Result::fail ("--shard auto needs a Slurm array task (SLURM_ARRAY_TASK_ID) or, with auto/N, a Kubernetes Indexed Job (JOB_COMPLETION_INDEX); neither is set");

    int task = 0, lowest = 0;
    const auto minimum = environment ("SLURM_ARRAY_TASK_MIN");
    // The minimum is optional and counts as 0 when absent. If present, it can't be above the
    // task's own ID, so the subtraction below never goes negative.
    if (! parseCount (slurmTask, 0, largestCount, task) || (minimum.isNotEmpty() && ! parseCount (minimum, 0, task, lowest)))
        return juce::Result::fail ("--shard auto: SLURM_ARRAY_TASK_ID '" + slurmTask + "' is no array task of SLURM_ARRAY_TASK_MIN '" + minimum + "'");
    if (! hasCount)
    {
        const auto count = environment ("SLURM_ARRAY_TASK_COUNT");
        if (! parseCount (count, 1, largestCount, shard.count))
            return juce::Result::fail ("--shard auto: SLURM_ARRAY_TASK_COUNT is '" + count + "', not a number of tasks");
    }
    // Arrays need not start at 0: task 4 of an array 1-4 becomes index 3 of 4. IDs with gaps don't
    // fit this: tasks 0, 5 and 10 have a count of 3, so task 5 gives index 5 and is refused.
    shard.index = task - lowest;
    if (shard.index >= shard.count)
        return juce::Result::fail ("--shard auto: array task " + slurmTask + " is beyond the " + juce::String (shard.count) + " shards (give the array as 0-" + juce::String (shard.count - 1) + ")");
    return juce::Result::ok();
}

int shardOf (const juce::String& nameInItsFolder, int count)
{
    // FNV-1a over the name's UTF-8 bytes: fixed by its definition, so every build, node and
    // run agrees.
    std::uint64_t hash = 14695981039346656037ull;
    for (const auto* p = nameInItsFolder.toRawUTF8(); *p != 0; ++p)
    {
        // The cast to an unsigned byte matters for names beyond ASCII: a negative char would be
        // sign-extended and flip the upper bits of the hash, giving different shards on platforms
        // where char is signed.
        hash ^= (std::uint8_t) *p;
        hash *= 1099511628211ull;
    }
    // The remainder lies between 0 and count - 1. A count below 1 is treated as 1, which puts
    // every name in shard 0 and avoids dividing by zero.
    return (int) (hash % (std::uint64_t) juce::jmax (1, count));
}

namespace
{
    /** The merge of a job's shard reports, one report at a time. */
    class ShardMerge
    {
    public:
        void add (const juce::var& report, const juce::String& name)
        {
            const auto shard = report["shard"];
            const int index = shard["index"], shardCount = shard["count"], total = shard["jobFiles"];
            // A report rejected here or in the next check isn't recorded for its shard, so finish
            // may also list that shard as missing.
            if (! shard.isObject() || shardCount < 1 || index < 0 || index >= shardCount)
                return problems.add (name + ": not a shard's report (no \"shard\" with its index and count)");
            // The first valid report sets the count and file total of the job, and later ones must
            // match both.
            if (count >= 0 && (shardCount != count || total != jobFiles))
                return problems.add (name + ": shard " + juce::String (index) + " of " + juce::String (shardCount) + " belongs to another job than the reports before it");
            count = shardCount;
            jobFiles = total;
            if (const auto [it, added] = reportOfShard.emplace (index, name); ! added)
                return problems.add ("shard " + juce::String (index) + " is reported twice: " + it->second + " and " + name);

            const auto* list = report["files"].getArray();
            // A wrong number of files is noted, but the files that are present are still merged,
            // so the totals show what was done.
            if (list == nullptr || list->size() != (int) shard["files"])
                problems.add (name + ": shard " + juce::String (index) + " planned " + shard["files"].toString() + " files but reports " + juce::String (list != nullptr ? list->size() : 0));
            if (list != nullptr)
                for (const auto& file : *list)
                    addFile (file, name);
            // Takes the maximum, not the sum, as shards may run side by side.
            longestShardSeconds = juce::jmax (longestShardSeconds, (double) report["totals"]["wallSeconds"]);
        }

        /** The merged report; `problems` then lists every reason the job is not complete. */
        juce::var finish()
        {
            // Finds the gaps: with a count of 4 and reports from 0, 1 and 3, shard 2 is named.
            // Without a valid report the count is -1 and the loop doesn't run.
            for (int i = 0; i < count; ++i)
                if (reportOfShard.count (i) == 0)
                    problems.add ("shard " + juce::String (i) + " of " + juce::String (count) + " has no report: its files are missing");
            // Only checked when nothing else is wrong, since a missing shard or a dropped
            // duplicate would explain the difference already. It catches shards that each kept to
            // their plan but together don't cover the job.
            if (count > 0 && (int) reportOfShard.size() == count && files.size() != jobFiles && problems.isEmpty())
                problems.add ("the job planned " + juce::String (jobFiles) + " files but its shards report " + juce::String (files.size()));
            if (count < 0 && problems.isEmpty())
                problems.add ("no shard reports to merge");

            // Reference-counted: the var made from this pointer when it is set on the report takes
            // over its ownership.
            auto* totals = new juce::DynamicObject();
            totals->setProperty ("files", files.size());
            totals->setProperty ("rendered", rendered);
            totals->setProperty ("skipped", skipped);
            totals->setProperty ("failed", failures.size());
            totals->setProperty ("interrupted", interrupted);
            totals->setProperty ("audioSeconds", audioSeconds);
            totals->setProperty ("longestShardSeconds", longestShardSeconds);
            totals->setProperty ("shards", juce::jmax (0, count));
            totals->setProperty ("jobFiles", juce::jmax (0, jobFiles));

            juce::Array<juce::var> problemList;
            for (const auto& p : problems)
                problemList.add (p);

            auto* report = new juce::DynamicObject();
            report->setProperty ("files", files);
            report->setProperty ("totals", totals);
            report->setProperty ("failures", failures);
            report->setProperty ("problems", problemList);
            report->setProperty ("complete", problems.isEmpty());
            return report;
        }

        juce::StringArray problems;

    private:
        void addFile (const juce::var& file, const juce::String& name)
        {
            const auto input = file["input"].toString();
            // The first report of an input wins; a repeated one is named as a problem and stays
            // out of the list and the totals.
            if (const auto [it, added] = reportOfInput.emplace (input, name); ! added)
                return problems.add ("'" + input + "' is reported twice: in " + it->second + " and in " + name);
            files.add (file);
            // A failed file stays in the files list and is also copied to failures. Interrupted
            // files are a subset of the failed ones, not a group beside them.
            if (! (bool) file["ok"])
            {
                interrupted += (bool) file["interrupted"] ? 1 : 0;
                failures.add (file);
                return problems.add ("'" + input + "' failed: " + file["error"].toString());
            }
            // Skipped files add their duration too, so audioSeconds covers all files that are in
            // order, not just those rendered this time.
            ++((bool) file["skipped"] ? skipped : rendered);
            audioSeconds += (double) file["seconds"];
        }

        // -1 means that no valid report has been seen, which differs from a job of 0 files; finish
        // shows it as 0.
        int count = -1, jobFiles = -1;
        std::map<int, juce::String> reportOfShard;
        std::map<juce::String, juce::String> reportOfInput;
        juce::Array<juce::var> files, failures;
        int rendered = 0, skipped = 0, interrupted = 0;
        double longestShardSeconds = 0.0, audioSeconds = 0.0;
    };
} // namespace

MergedReport mergeShardReports (const juce::Array<juce::var>& shardReports, const juce::StringArray& names)
{
    ShardMerge merge;
    // Names run parallel to the reports and appear in the messages. The order decides which report
    // sets the job and which of two duplicates is kept.
    for (int r = 0; r < shardReports.size(); ++r)
        merge.add (shardReports.getReference (r), names[r]);
    MergedReport merged;
    // finish adds its own findings to problems, so the list must be copied after it.
    merged.report = merge.finish();
    merged.problems = merge.problems;
    return merged;
}
} // namespace halcyon
