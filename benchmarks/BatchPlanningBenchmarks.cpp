// What planning a batch costs before the first render: listing a folder of many audio
// files, naming every output and checking that no written path is read or written twice.
// It has to grow as n log n; 100,000 files plan in well under a second.

#include "Batch.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

namespace
{
/** A folder of `count` empty .wav files in memory (/dev/shm), made once per size. */
juce::File folderOfFiles (int count)
{
    const auto folder = juce::File ("/dev/shm").getNonexistentChildFile ("halcyon-batch-plan", "");
    folder.createDirectory();
    for (int i = 0; i < count; ++i)
    {
        const auto name = folder.getChildFile ("take " + juce::String (i) + ".wav").getFullPathName();
        ::close (::open (name.toRawUTF8(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    }
    return folder;
}

void BM_PlanBatch (benchmark::State& state)
{
    const auto count = (int) state.range (0);
    const auto inputs = folderOfFiles (count);
    const auto outputs = inputs.getSiblingFile (inputs.getFileName() + "-out");

    halcyon::RenderOptions options;
    options.inputs = { inputs };
    options.outDir = outputs;
    options.json = inputs.getSiblingFile (inputs.getFileName() + ".json");

    std::vector<halcyon::JobOutcome> jobs;
    for (auto _ : state)
    {
        const auto planned = halcyon::planJobs (options, jobs);
        if (planned.failed() || (int) jobs.size() != count)
            state.SkipWithError (planned.getErrorMessage().toRawUTF8());
    }
    state.SetComplexityN (count);

    inputs.deleteRecursively();
    outputs.deleteRecursively();
}
BENCHMARK (BM_PlanBatch)->RangeMultiplier (10)->Range (1000, 100000)->Unit (benchmark::kMillisecond)->Complexity (benchmark::oNLogN)->Iterations (3);
} // namespace
