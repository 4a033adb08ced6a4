// halcyon-render as one task of a cluster job: shards of a batch, runs that resume, and
// one merged report for the whole job.

#include "RenderToolSupport.h"
#include "Sharding.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sys/stat.h>

namespace
{
using namespace halcyon::test;

// Calls parseShard directly with a made-up environment, so the cluster variables can be tested
// without a cluster and without touching the process's own environment.
TEST (RenderShards, ShardNamesAndTheClustersTaskVariables)
{
    struct Case
    {
        // The text given to `--shard`: "index/count" with the index counted from 0, or "auto",
        // optionally with its own count.
        const char* spec;
        std::map<std::string, std::string> environment;
        int index, count; // -1: refused
    };
    // For plain "auto" the index is the task ID less the lowest ID: 5 - 4 = 1 of 3. An array with
    // gaps is refused, since ID 7 of 4 tasks would give index 7, outside 0 to 3. With "auto/N" the
    // count comes from the text, so the ID alone is enough.
    const Case cases[] = {
        { "0/1", {}, 0, 1 },
        { "3/4", {}, 3, 4 },
        { "4/4", {}, -1, 0 },
        { "-1/4", {}, -1, 0 },
        { "1/0", {}, -1, 0 },
        { "two/4", {}, -1, 0 },
        { "3", {}, -1, 0 },
        { "", {}, -1, 0 },
        { "auto", {}, -1, 0 }, // outside any job
        { "auto", { { "SLURM_ARRAY_TASK_ID", "2" }, { "SLURM_ARRAY_TASK_MIN", "0" }, { "SLURM_ARRAY_TASK_COUNT", "4" } }, 2, 4 },
        { "auto", { { "SLURM_ARRAY_TASK_ID", "5" }, { "SLURM_ARRAY_TASK_MIN", "4" }, { "SLURM_ARRAY_TASK_COUNT", "3" } }, 1, 3 }, // --array=4-6
        { "auto", { { "SLURM_ARRAY_TASK_ID", "7" }, { "SLURM_ARRAY_TASK_MIN", "0" }, { "SLURM_ARRAY_TASK_COUNT", "4" } }, -1, 0 }, // --array=0,7
        { "auto", { { "SLURM_ARRAY_TASK_ID", "1" } }, -1, 0 }, // no count
        { "auto/8", { { "JOB_COMPLETION_INDEX", "7" } }, 7, 8 },
        { "auto/8", { { "JOB_COMPLETION_INDEX", "8" } }, -1, 0 },
        { "auto/3", { { "SLURM_ARRAY_TASK_ID", "2" } }, 2, 3 },
        { "auto/x", { { "JOB_COMPLETION_INDEX", "1" } }, -1, 0 },
    };
    for (const auto& c : cases)
    {
        // Stands in for the environment lookup. A variable that the row does not list comes back
        // as an empty string.
        const auto environment = [&c] (const char* name)
        {
            const auto found = c.environment.find (name);
            return found != c.environment.end() ? juce::String (found->second) : juce::String();
        };
        halcyon::Shard shard;
        const auto result = halcyon::parseShard (c.spec, environment, shard);
        // A refused row carries -1 as its index, and its count is never compared.
        EXPECT_EQ (result.wasOk(), c.index >= 0) << c.spec << ": " << result.getErrorMessage();
        if (result.wasOk())
            EXPECT_EQ (std::pair (shard.index, shard.count), std::pair (c.index, c.count)) << c.spec;
        else
            EXPECT_FALSE (result.getErrorMessage().containsChar ('\n')) << "one line";
    }
}

// Covers the two things a cluster job relies on: a name gives the same shard everywhere, and the
// shards are of similar size.
TEST (RenderShards, AFilesShardIsFixedByItsNameAlone)
{
    // Pinned: every node, build and run must agree, so the hash may never change.
    EXPECT_EQ (halcyon::shardOf ("a.wav", 4), 0);
    EXPECT_EQ (halcyon::shardOf ("Take 12 (final).flac", 7), 6);
    // A name with non-ASCII letters, built from explicit UTF-8 bytes so that the source file's
    // encoding cannot alter what is hashed.
    EXPECT_EQ (halcyon::shardOf (juce::String::fromUTF8 ("\xc3\xa9t\xc3\xa9.wav"), 1000), 867);

    // Adding files moves none of the others, and the shards split evenly enough.
    std::map<int, int> sizes;
    // Each name is hashed without knowledge of the others, which is why adding files cannot move
    // one that is already placed.
    for (int i = 0; i < 4000; ++i)
        ++sizes[halcyon::shardOf ("file " + juce::String (i) + ".wav", 4)];
    // 4000 files over 4 shards should give 1000 each, and 880 to 1120 is accepted. A shard with no
    // files would be missing from the map, but the other three would then average 1333 and fail.
    for (auto [shard, size] : sizes)
        EXPECT_NEAR (size, 1000, 120) << shard;
}

// Builds a small report in memory with just the fields the merge test needs. `jobFiles` is the
// number planned for the whole job, while the shard's own `files` is counted from the list, so a
// dropped file shows only against `jobFiles`.
juce::var shardReport (int index, int count, int jobFiles, std::initializer_list<std::pair<const char*, bool>> files)
{
    juce::Array<juce::var> list;
    for (auto [input, ok] : files)
    {
        // DynamicObject is reference counted: the juce::var made from the pointer takes ownership,
        // so nothing here is deleted by hand.
        auto* f = new juce::DynamicObject();
        f->setProperty ("input", input);
        f->setProperty ("ok", ok);
        f->setProperty ("seconds", 1.0);
        if (! ok)
            f->setProperty ("error", "cannot read input");
        list.add (f);
    }
    auto* shard = new juce::DynamicObject();
    shard->setProperty ("index", index);
    shard->setProperty ("count", count);
    shard->setProperty ("files", (int) files.size());
    shard->setProperty ("jobFiles", jobFiles);
    auto* report = new juce::DynamicObject();
    report->setProperty ("files", list);
    report->setProperty ("shard", shard);
    return report;
}

// Each incomplete row departs from the same sound job of two shards and three files, so the
// expected problem can be traced to that one change.
TEST (RenderShards, AMergedReportNamesEveryReasonTheJobIsIncomplete)
{
    // Two files here and one in the next report make up the 3 planned.
    const auto zero = shardReport (0, 2, 3, { { "/in/a.wav", true }, { "/in/b.wav", true } });
    const auto one = shardReport (1, 2, 3, { { "/in/c.wav", true } });
    struct Case
    {
        const char* name;
        juce::Array<juce::var> reports;
        const char* problem; // nullptr: complete
    };
    // The row short of its files, for example, has shard 1 present but empty: 2 + 0 files against
    // 3 planned. The row from another job differs only in its count, 3 where shard 0 says 2.
    const Case cases[] = {
        { "complete", { zero, one }, nullptr },
        { "a shard never reported", { zero }, "shard 1 of 2 has no report" },
        { "a shard twice", { zero, one, one }, "shard 1 is reported twice" },
        { "a file in two shards", { zero, shardReport (1, 2, 3, { { "/in/a.wav", true } }) }, "'/in/a.wav' is reported twice" },
        { "a file failed", { zero, shardReport (1, 2, 3, { { "/in/c.wav", false } }) }, "'/in/c.wav' failed: cannot read input" },
        { "a shard short of its files", { zero, shardReport (1, 2, 3, {}) }, "the job planned 3 files but its shards report 2" },
        { "another job's shard", { zero, shardReport (1, 3, 3, { { "/in/c.wav", true } }) }, "belongs to another job" },
    };
    for (const auto& c : cases)
    {
        // One name per report, in the same order, since the two lists are passed side by side.
        juce::StringArray names;
        for (int i = 0; i < c.reports.size(); ++i)
            names.add ("shard" + juce::String (i) + ".json");
        const auto merged = halcyon::mergeShardReports (c.reports, names);
        if (c.problem == nullptr)
        {
            EXPECT_TRUE (merged.problems.isEmpty()) << c.name << ": " << merged.problems.joinIntoString ("|");
            EXPECT_EQ ((int) merged.report["totals"]["files"], 3);
            EXPECT_TRUE ((bool) merged.report["complete"]);
        }
        else
        {
            // Looks for the expected text among all the problems and does not ask for it alone,
            // because one slip may be reported in more than one way.
            EXPECT_TRUE (merged.problems.joinIntoString ("|").contains (c.problem)) << c.name << ": " << merged.problems.joinIntoString ("|");
            EXPECT_FALSE ((bool) merged.report["complete"]);
        }
    }
}

// A batch of nine short takes, for tests that run the real tool. Each test gets its own scratch
// folder, so reports and outputs never carry over.
class RenderShardTest : public testing::Test
{
protected:
    // Must stay declared before `in` and `out`, whose initialisers use it: members are initialised
    // in the order of their declaration.
    juce::File folder = makeScratchFolder ("shards");
    juce::File in = folder.getChildFile ("in");
    // Only named here and never created, so its existence later shows that the tool made it.
    juce::File out = folder.getChildFile ("out");

    void SetUp() override
    {
        in.createDirectory();
        // Takes 0, 3 and 6 are 16-bit FLAC and the other six are float WAV, so the batch mixes
        // formats.
        for (int i = 0; i < 9; ++i)
            ASSERT_TRUE (writeSound (in.getChildFile ("take" + juce::String (i) + (i % 3 == 0 ? ".flac" : ".wav")), drums (2, 0.5), i % 3 == 0 ? SF_FORMAT_FLAC | SF_FORMAT_PCM_16 : SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    }

    // Runs one of three shards. All of them share the input and output folders, as tasks of one
    // job would, but each has its own report, shard0.json to shard2.json. `more` adds further
    // options at the end.
    RunResult shard (int index, const juce::StringArray& more = {})
    {
        juce::StringArray args { in.getFullPathName(), "--out-dir", out.getFullPathName(), "--portable", "--shard", juce::String (index) + "/3", "--json", folder.getChildFile ("shard" + juce::String (index) + ".json").getFullPathName() };
        args.addArray (more);
        return runTool (args);
    }

    // Uses EXPECT because an ASSERT can only return from a void function. A broken report is
    // recorded as a failure and the caller goes on.
    static juce::var read (const juce::File& file)
    {
        juce::var report;
        EXPECT_TRUE (juce::JSON::parse (file.loadFileAsString(), report).wasOk()) << file.getFullPathName();
        return report;
    }
};

TEST_F (RenderShardTest, ShardsRenderTheBatchOnceBitForBitAndMergeIntoOneReport)
{
    // Outputs seen so far, over all shards. An insert that reports no new element means that two
    // shards wrote the same file.
    std::set<juce::String> rendered;
    for (int k = 0; k < 3; ++k)
    {
        const auto run = shard (k);
        ASSERT_EQ (run.exitCode, 0) << run.output;
        const auto report = read (folder.getChildFile ("shard" + juce::String (k) + ".json"));
        for (const auto& f : *report["files"].getArray())
        {
            EXPECT_TRUE (rendered.insert (f["output"].toString()).second) << "written by two shards: " << f["output"].toString();
            // Every shard was run with `--portable`, which must put all machines on the same code
            // path whatever their processor offers.
            EXPECT_EQ (f["codePath"].toString(), "baseline");
        }
    }
    // With no duplicates above, nine distinct outputs mean that no take was left out.
    EXPECT_EQ (rendered.size(), 9u);

    // The reference: the same folder in one run without `--shard`. It needs `--portable` as well,
    // or the two sides could take different code paths.
    const auto whole = folder.getChildFile ("whole");
    ASSERT_EQ (runTool ({ in.getFullPathName(), "--out-dir", whole.getFullPathName(), "--portable" }).exitCode, 0);
    for (const auto& file : whole.findChildFiles (juce::File::findFiles, false))
        EXPECT_EQ (file.loadFileAsString().hashCode64(), out.getChildFile (file.getFileName()).loadFileAsString().hashCode64()) << file.getFileName();

    const auto merged = folder.getChildFile ("merged.json");
    // The merged file comes first, then the reports to read.
    const auto merge = runTool ({ "--merge-reports", merged.getFullPathName(), folder.getChildFile ("shard0.json").getFullPathName(), folder.getChildFile ("shard1.json").getFullPathName(), folder.getChildFile ("shard2.json").getFullPathName() });
    EXPECT_EQ (merge.exitCode, 0) << merge.output;
    const auto report = read (merged);
    EXPECT_EQ ((int) report["totals"]["files"], 9);
    EXPECT_EQ ((int) report["totals"]["rendered"], 9);
    EXPECT_EQ (report["files"][0]["loudness"]["output"]["state"].toString(), "measured") << "the loudness figures are kept";

    // Two of the three shards are missing. That is an incomplete job and gives exit code 1, unlike
    // the bad arguments in the tests below, which give 2.
    const auto partial = runTool ({ "--merge-reports", merged.getFullPathName(), folder.getChildFile ("shard0.json").getFullPathName() });
    EXPECT_EQ (partial.exitCode, 1) << partial.output;
}

TEST_F (RenderShardTest, ARerunWithSkipExistingRendersOnlyWhatIsMissingAndKeepsTheFigures)
{
    ASSERT_EQ (shard (1).exitCode, 0);
    // Read before the rerun, which writes its report to the same path.
    const auto before = read (folder.getChildFile ("shard1.json"));
    const auto count = before["files"].getArray()->size();
    // At least two files are needed, so that one can be lost and another is left to be skipped.
    // How many shard 1 gets depends on the hash of the names.
    ASSERT_GT (count, 1);
    // A node failure took one output.
    const juce::File lost (before["files"][0]["output"].toString());
    ASSERT_TRUE (lost.deleteFile());

    const auto run = shard (1, { "--skip-existing" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    // If the shard has 3 files, this reads "3 files: 1 rendered, 2 skipped, 0 failed".
    EXPECT_TRUE (run.output.contains (juce::String (count) + " files: 1 rendered, " + juce::String (count - 1) + " skipped, 0 failed")) << run.output;
    EXPECT_TRUE (lost.existsAsFile());

    const auto after = read (folder.getChildFile ("shard1.json"));
    // The entries must keep their order between the runs, so index 0 is still the file that was
    // deleted and the only one not marked as skipped.
    for (int i = 0; i < count; ++i)
    {
        const auto& entry = after["files"][i];
        EXPECT_EQ (entry["input"], before["files"][i]["input"]);
        // Holds for both kinds of entry: a skipped file still has its earlier loudness, and the
        // one rendered again measures the same.
        EXPECT_EQ (entry["loudness"]["output"]["integratedLufs"], before["files"][i]["loudness"]["output"]["integratedLufs"]) << "figures kept or made again";
        EXPECT_EQ ((bool) entry["skipped"], i != 0);
    }
}

TEST_F (RenderShardTest, AShardReportThatIsAFifoIsRefusedNotWaitedOn)
{
    const auto fifo = folder.getChildFile ("shard0.json");
    // Nothing ever opens the other end, so a tool that simply opened this for reading would wait
    // forever.
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto run = runTool ({ "--merge-reports", folder.getChildFile ("merged.json").getFullPathName(), fifo.getFullPathName() });
    EXPECT_EQ (run.exitCode, 2) << run.output;
    EXPECT_TRUE (run.output.contains ("not a JSON report")) << run.output;
    // The refusal has to come before any output is created.
    EXPECT_FALSE (folder.getChildFile ("merged.json").exists());
}

TEST_F (RenderShardTest, TheMergedReportNeverReplacesAShardReport)
{
    ASSERT_EQ (shard (0).exitCode, 0);
    const auto report = folder.getChildFile ("shard0.json");
    const auto before = report.loadFileAsString();
    // The same file by another spelling of its path, too.
    const auto spelled = folder.getChildFile ("in/../shard0.json").getFullPathName();
    // `out` here is the path of the merged report and hides the fixture's folder of the same name.
    for (const auto& out : { report.getFullPathName(), spelled })
    {
        const auto run = runTool ({ "--merge-reports", out, report.getFullPathName() });
        EXPECT_EQ (run.exitCode, 2) << run.output;
        EXPECT_TRUE (run.output.contains ("would overwrite a shard report")) << run.output;
    }
    // Checked after both attempts, so the message alone is not enough: the report must still have
    // its old content.
    EXPECT_EQ (report.loadFileAsString(), before);
}

TEST_F (RenderShardTest, ABadShardIsRefusedWithOneLine)
{
    // The rows are an index past the end (3 shards are numbered 0 to 2), "auto" with no cluster
    // job to ask, and a shard of a single file. The second row expects the tests to run without
    // the cluster's task variables set.
    for (const auto& args : { juce::StringArray { in.getFullPathName(), "--out-dir", out.getFullPathName(), "--shard", "3/3" },
                              juce::StringArray { in.getFullPathName(), "--out-dir", out.getFullPathName(), "--shard", "auto" },
                              juce::StringArray { in.getChildFile ("take1.wav").getFullPathName(), folder.getChildFile ("one.wav").getFullPathName(), "--shard", "0/2" } })
    {
        const auto run = runTool (args);
        EXPECT_EQ (run.exitCode, 2) << args.joinIntoString (" ");
        // Trimmed first, so that the newline ending the message does not count as a second line.
        EXPECT_EQ (juce::StringArray::fromLines (run.output.trim()).size(), 1) << run.output;
        EXPECT_FALSE (out.exists()) << "nothing written";
    }
}
} // namespace
