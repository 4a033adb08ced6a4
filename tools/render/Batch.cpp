#include "Batch.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace halcyon
{
namespace
{
    /** A folder's audio files, by name; other files are left alone. */
    std::vector<juce::File> audioFilesIn (const juce::File& folder)
    {
        auto files = folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no);
        files.sort();

        std::vector<juce::File> audio;
        for (const auto& f : files)
            if (! f.isHidden() && f.hasFileExtension ("wav;wave;aif;aiff;aifc;flac;ogg;oga;opus;mp3"))
                audio.push_back (f);
        return audio;
    }

    juce::Result makeFolder (const juce::File& folder, const char* what)
    {
        if (folder.isDirectory())
            return juce::Result::ok();
        if (folder.existsAsFile())
            return juce::Result::fail (juce::String (what) + " '" + folder.getFullPathName() + "' is a file, not a folder");
        if (auto made = folder.createDirectory(); made.failed())
            return juce::Result::fail ("cannot create " + juce::String (what) + " '" + folder.getFullPathName() + "': " + made.getErrorMessage());
        return juce::Result::ok();
    }
} // namespace

juce::Result planJobs (const RenderOptions& options, std::vector<JobOutcome>& jobs)
{
    jobs.clear();

    if (! options.isBatch())
    {
        JobOutcome single;
        single.job.input = options.inputs.front();
        single.job.output = options.output;
        single.job.format = options.format.value_or (outputFormatFor (options.output));
        single.job.plot = options.plot;
        if (options.plotDir != juce::File())
            single.job.plot = options.plotDir.getChildFile (single.job.input.getFileNameWithoutExtension() + ".png");
        jobs.push_back (single);
    }
    else
    {
        const auto format = options.format.value_or (OutputFormat::wavFloat);
        for (const auto& input : options.inputs)
        {
            const auto files = input.isDirectory() ? audioFilesIn (input) : std::vector<juce::File> { input };
            if (input.isDirectory() && files.empty())
                return juce::Result::fail ("folder '" + input.getFullPathName() + "' holds no audio files");

            for (const auto& file : files)
            {
                JobOutcome j;
                j.job.input = file;
                j.job.format = format;
                j.job.output = options.outDir.getChildFile (file.getFileNameWithoutExtension() + extensionOf (format));
                if (options.plotDir != juce::File())
                    j.job.plot = options.plotDir.getChildFile (file.getFileNameWithoutExtension() + ".png");
                jobs.push_back (j);
            }
        }
    }

    std::map<juce::String, const RenderJob*> byOutput;
    for (const auto& j : jobs)
    {
        const auto key = j.job.output.getFullPathName();
        if (const auto found = byOutput.find (key); found != byOutput.end())
            return juce::Result::fail ("two inputs would both be written to '" + key + "': '" + found->second->input.getFullPathName()
                                       + "' and '" + j.job.input.getFullPathName() + "'; render them into different folders");
        byOutput[key] = &j.job;

        for (const auto& other : jobs)
            if (isSameFile (j.job.output, other.job.input) || (j.job.plot != juce::File() && isSameFile (j.job.plot, other.job.input)))
                return juce::Result::fail ("output '" + key + "' would overwrite the input '" + other.job.input.getFullPathName()
                                           + "'; choose another output folder or name");
    }

    if (options.isBatch())
        if (auto made = makeFolder (options.outDir, "output folder"); made.failed())
            return made;
    if (options.plotDir != juce::File())
        if (auto made = makeFolder (options.plotDir, "plot folder"); made.failed())
            return made;
    return juce::Result::ok();
}

void runJobs (const RenderOptions& options, std::vector<JobOutcome>& jobs, int threads, const std::function<void (const JobOutcome&)>& onFinished, const std::function<void (double)>& onProgress)
{
    // Progress is weighed by file size, so a long file counts for about what it costs, without
    // opening (for MP3, scanning) every input once more before the work.
    std::vector<double> weights;
    double totalWeight = 0.0;
    for (const auto& j : jobs)
    {
        weights.push_back (1.0 + (double) juce::jmax ((juce::int64) 0, j.job.input.getSize()));
        totalWeight += weights.back();
    }

    const auto count = jobs.size();
    std::unique_ptr<std::atomic<double>[]> fractions (new std::atomic<double>[count]);
    for (size_t i = 0; i < count; ++i)
        fractions[i] = 0.0;

    std::atomic<size_t> next { 0 };
    std::mutex lock;
    std::condition_variable allDone;
    size_t finished = 0;

    const auto work = [&]
    {
        for (size_t i; (i = next++) < count;)
        {
            auto& j = jobs[i];
            const auto result = Renderer().render (options, j.job, j.summary, [&fractions, i] (double f)
                                                   { fractions[i] = f; });
            fractions[i] = 1.0;
            if (result.failed())
                j.error = result.getErrorMessage();

            std::scoped_lock guard (lock);
            if (onFinished)
                onFinished (j);
            if (++finished == count)
                allDone.notify_all();
        }
    };

    const auto numThreads = (size_t) juce::jlimit (1, (int) juce::jmax ((size_t) 1, count), threads);
    std::vector<std::thread> pool;
    for (size_t t = 0; t < numThreads; ++t)
        pool.emplace_back (work);

    {
        std::unique_lock guard (lock);
        while (! allDone.wait_for (guard, std::chrono::milliseconds (100), [&]
                                   { return finished == count; }))
        {
            if (! onProgress)
                continue;
            double done = 0.0;
            for (size_t i = 0; i < count; ++i)
                done += fractions[i] * weights[i];
            onProgress (done / totalWeight);
        }
    }

    for (auto& t : pool)
        t.join();
}
} // namespace halcyon
