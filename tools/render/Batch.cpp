/*
 * Plans a render run and then carries it out. planJobs turns the options into a list of jobs and
 * refuses the whole run when an input is unusable or two paths clash; it creates folders only
 * after those checks. runJobs takes the planned list and lets a pool of threads claim jobs through
 * a shared atomic index, each thread writing only to the entry it claimed, while the calling
 * thread waits and reports progress. One mutex covers the finished count and both callbacks.
 */
#include "Batch.h"

#include "StopSignals.h"
#include "SystemNames.h"
#include "common/TextChecks.h"

#include <algorithm>
#include <dirent.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <sys/stat.h>
#include <thread>

namespace halcyon
{
namespace
{
    /** A regular file, also through a link: never a FIFO, device or socket, which
        would block or never end when read. */
    bool isRegular (const juce::File& file)
    {
        struct stat status
        {
        };
        return stat (systemPath (file).c_str(), &status) == 0 && S_ISREG (status.st_mode);
    }

    bool hasAudioExtension (const juce::String& name)
    {
        // The slash makes the bare name an absolute path, as juce::File expects. The extension
        // comparison ignores case, so TAKE.WAV counts too.
        return juce::File::createFileWithoutCheckingPath ("/" + name).hasFileExtension ("wav;wave;aif;aiff;aifc;flac;ogg;oga;opus;mp3");
    }

    /** A folder's audio files, by name as the file system holds it (UTF-8 or not); hidden
        files (a temporary file of an earlier run among them) and anything that is not a
        regular file are left alone. */
    std::vector<juce::File> audioFilesIn (const juce::File& folder)
    {
        std::vector<juce::File> audio;
        auto* listing = opendir (systemPath (folder).c_str());
        if (listing == nullptr)
            return audio;

        while (const auto* entry = readdir (listing))
        {
            const std::string bytes (entry->d_name);
            // This also drops the entries for the folder itself and its parent.
            if (bytes.empty() || bytes[0] == '.')
                continue;
            const auto file = folder.getChildFile (nameFromBytes (bytes));
            // The name is tested first, which saves a stat call for files that are no candidates.
            // Subfolders fail isRegular, so a folder is listed one level deep.
            if (hasAudioExtension (file.getFileName()) && isRegular (file))
                audio.push_back (file);
        }
        closedir (listing);

        // readdir returns entries in no particular order; sorting gives the same job order on each
        // run.
        std::sort (audio.begin(), audio.end());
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

    /** An input named on the command line that the render could not even start on. */
    juce::Result checkNamedInput (const juce::File& input)
    {
        struct stat status
        {
        };
        juce::String why;
        // stat follows links, so a link to a missing file is reported as no such file. errno has
        // to be read before another call can change it.
        if (stat (input.getFullPathName().toRawUTF8(), &status) != 0)
            why = errno == ENOENT ? juce::String ("no such file") : systemReason (errno);
        else if (S_ISDIR (status.st_mode))
            why = "it is a folder; render a folder with --out-dir DIR";
        else if (! S_ISREG (status.st_mode))
            why = "not a regular file";
        return why.isEmpty() ? juce::Result::ok() : juce::Result::fail ("cannot read input '" + input.getFullPathName() + "': " + why);
    }

    /** A file the run will write into a folder that is already there. */
    juce::Result checkWritable (const juce::File& file, const char* what)
    {
        // A null reason means the path can be written. An existing ordinary file passes, so it may
        // be overwritten.
        const auto why = file.isDirectory()                          ? "it is a folder"
                         : ! file.getParentDirectory().isDirectory() ? "folder does not exist"
                                                                     : nullptr;
        return why == nullptr ? juce::Result::ok() : juce::Result::fail ("cannot write " + juce::String (what) + " '" + file.getFullPathName() + "': " + why);
    }

    /** A path the run reads or writes, with what it is for messages. */
    struct NamedPath
    {
        juce::File file;
        juce::String what; // "input", "preset", "output", "plot", "JSON report"
        // Determined once when the path is listed, so the pairwise comparisons do not have to work
        // it out again. Comparing identities, not path texts, is what decides a clash.
        FileIdentity identity;
    };

    /** Refuses a written path that is any read path or any other written path. */
    juce::Result checkCollisions (const std::vector<NamedPath>& reads, const std::vector<NamedPath>& writes)
    {
        for (size_t w = 0; w < writes.size(); ++w)
        {
            const auto& written = writes[w];
            for (const auto& read : reads)
                if (written.identity == read.identity)
                    return juce::Result::fail (written.what + " '" + shownName (written.file.getFullPathName()) + "' would overwrite the " + read.what
                                               + " '" + shownName (read.file.getFullPathName()) + "'; choose another output folder or name");

            // Looking only at earlier entries compares each pair once and never a path with
            // itself.
            for (size_t o = 0; o < w; ++o)
                if (written.identity == writes[o].identity)
                    return juce::Result::fail (writes[o].what == written.what && written.what == "output"
                                                   ? "two inputs would both be written to '" + shownName (written.file.getFullPathName()) + "'; render them into different folders"
                                                   : "the " + writes[o].what + " and the " + written.what + " would both be written to '"
                                                         + shownName (written.file.getFullPathName()) + "'; give them different names");
        }
        return juce::Result::ok();
    }
} // namespace

// Stops at the first problem. The list may be partly filled by then, so it is fit for runJobs only
// when the result is ok.
juce::Result planJobs (const RenderOptions& options, std::vector<JobOutcome>& jobs)
{
    jobs.clear();

    // Both branches take the inputs as given; a single render reads inputs.front() and so needs at
    // least one.
    if (! options.isBatch())
    {
        if (auto named = checkNamedInput (options.inputs.front()); named.failed())
            return named;

        JobOutcome single;
        single.job.input = options.inputs.front();
        single.job.output = options.output;
        single.job.format = options.format.value_or (outputFormatFor (options.output));
        single.job.plot = options.plot;
        // A plot folder takes precedence over a single plot path: take.wav is then plotted to
        // take.png in that folder.
        if (options.plotDir != juce::File())
            single.job.plot = options.plotDir.getChildFile (single.job.input.getFileNameWithoutExtension() + ".png");
        jobs.push_back (single);
    }
    else
    {
        const auto format = options.format.value_or (OutputFormat::wavFloat);
        for (const auto& input : options.inputs)
        {
            if (! input.isDirectory())
                if (auto named = checkNamedInput (input); named.failed())
                    return named;

            const auto files = input.isDirectory() ? audioFilesIn (input) : std::vector<juce::File> { input };
            // One folder without audio refuses the whole run, even if other inputs are fine.
            if (input.isDirectory() && files.empty())
                return juce::Result::fail ("folder '" + input.getFullPathName() + "' holds no audio files");

            for (const auto& file : files)
            {
                JobOutcome j;
                j.job.input = file;
                j.job.format = format;
                // Only the bare name is kept, so take.wav and take.flac, or two files called
                // take.wav from different folders, get the same output path. checkCollisions turns
                // that into an error before anything is rendered.
                j.job.output = options.outDir.getChildFile (file.getFileNameWithoutExtension() + extensionOf (format));
                if (options.plotDir != juce::File())
                    j.job.plot = options.plotDir.getChildFile (file.getFileNameWithoutExtension() + ".png");
                jobs.push_back (j);
            }
        }
    }

    std::vector<NamedPath> reads, writes;
    const auto add = [] (std::vector<NamedPath>& paths, const juce::File& file, const char* what)
    { paths.push_back ({ file, what, identityOf (file) }); };

    for (const auto& j : jobs)
        if (! j.failed())
            add (reads, j.job.input, "input");
    if (const auto preset = presetFileNamed (options.preset); preset != juce::File())
        add (reads, preset, "preset");

    // Outputs are listed before plots and the report. checkCollisions names the earlier entry
    // first, so this order shapes its messages.
    for (const auto& j : jobs)
        if (! j.failed())
            add (writes, j.job.output, "output");
    for (const auto& j : jobs)
        if (! j.failed() && j.job.plot != juce::File())
            add (writes, j.job.plot, "plot");
    if (options.json != juce::File())
        add (writes, options.json, "JSON report");

    if (auto collision = checkCollisions (reads, writes); collision.failed())
        return collision;

    // Only a single render needs its output folder to exist already; a batch creates its own
    // below.
    if (! options.isBatch())
        if (auto writable = checkWritable (options.output, "output"); writable.failed())
            return writable;
    if (options.json != juce::File())
        if (auto writable = checkWritable (options.json, "JSON report"); writable.failed())
            return writable;
    if (! options.isBatch() && options.plot != juce::File())
        if (auto writable = checkWritable (options.plot, "plot"); writable.failed())
            return writable;

    // Folders are made last, so a plan refused by the checks above leaves no new folder behind.
    if (options.isBatch())
        if (auto made = makeFolder (options.outDir, "output folder"); made.failed())
            return made;
    if (options.plotDir != juce::File())
        if (auto made = makeFolder (options.plotDir, "plot folder"); made.failed())
            return made;
    return juce::Result::ok();
}

// Returns once each job is finished, failed or skipped. onFinished is called on the worker threads
// and onProgress on the calling thread, both with the mutex held: they never overlap, but a slow
// callback delays the workers. The list must not be resized meanwhile, because workers hold
// references into it.
void runJobs (const RenderOptions& options, std::vector<JobOutcome>& jobs, int threads, const std::function<void (const JobOutcome&)>& onFinished, const std::function<void (double)>& onProgress)
{
    // Progress is weighed by file size, so a long file counts for about what it costs, without
    // opening (for MP3, scanning) every input once more before the work.
    std::vector<double> weights;
    double totalWeight = 0.0;
    for (const auto& j : jobs)
    {
        struct stat status
        {
        };
        const auto size = stat (systemPath (j.job.input).c_str(), &status) == 0 ? (double) status.st_size : 0.0;
        // The extra 1 gives an empty or unreadable file some weight and keeps the total above
        // zero. Files of 999 and 2999 bytes weigh 1000 and 3000; with the first done and the
        // second halfway, progress is 2500 / 4000 = 0.625.
        weights.push_back (1.0 + size);
        totalWeight += weights.back();
    }

    const auto count = jobs.size();
    // Atomics can be neither copied nor moved, hence a plain array. Workers store into it without
    // the mutex while the calling thread reads it.
    std::unique_ptr<std::atomic<double>[]> fractions (new std::atomic<double>[count]);
    for (size_t i = 0; i < count; ++i)
        fractions[i] = 0.0;

    std::atomic<size_t> next { 0 };
    std::mutex lock;
    std::condition_variable allDone;
    size_t finished = 0;

    const auto work = [&]
    {
        // The increment hands each index to exactly one thread. A thread that draws an index past
        // the end leaves the loop.
        for (size_t i; (i = next++) < count;)
        {
            auto& j = jobs[i];
            // After a stop signal the remaining jobs are still claimed and counted, only not
            // rendered. Without that the finished count would never reach the total and the wait
            // below would not end.
            if (j.failed() || stopSignal() != 0)
            {
                // Failed in planning, or never started for a stop (counted as interrupted,
                // not reported one by one).
                j.interrupted = ! j.failed();
                fractions[i] = 1.0;
                std::scoped_lock guard (lock);
                if (onFinished && j.failed())
                    onFinished (j);
                if (++finished == count)
                    allDone.notify_all();
                continue;
            }

            // Each job gets its own Renderer, so threads share none. The index is captured by
            // value because the loop variable changes.
            const auto result = Renderer().render (options, j.job, j.summary, [&fractions, i] (double f)
                                                   { fractions[i] = f; });
            fractions[i] = 1.0;
            // An interruption is told from a real error by its message text alone, so Renderer has
            // to return exactly this constant.
            if (result.failed() && result.getErrorMessage() == Renderer::interruptedMessage)
                j.interrupted = true;
            else if (result.failed())
                j.error = result.getErrorMessage();

            std::scoped_lock guard (lock);
            if (onFinished)
                onFinished (j);
            // Counting under the mutex that the waiting thread uses for its test means the last
            // notification cannot be missed.
            if (++finished == count)
                allDone.notify_all();
        }
    };

    // Eight threads for three jobs become three, and zero or less becomes one. With no jobs a
    // single thread starts and leaves at once, and the wait below ends before any progress is
    // computed.
    const auto numThreads = (size_t) juce::jlimit (1, (int) juce::jmax ((size_t) 1, count), threads);
    std::vector<std::thread> pool;
    for (size_t t = 0; t < numThreads; ++t)
        pool.emplace_back (work);

    {
        std::unique_lock guard (lock);
        // wait_for releases the mutex while waiting and returns false after 100 ms with jobs still
        // open, which is the moment to report. Nothing is reported after the last job, so a caller
        // cannot count on seeing 1.0.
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

    // The workers use this function's local variables by reference, so they must have ended before
    // it returns.
    for (auto& t : pool)
        t.join();
}
} // namespace halcyon
