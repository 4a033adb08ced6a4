#include "Batch.h"

#include "OutputFile.h"
#include "StopSignals.h"
#include "common/AtomicFile.h"
#include "common/SystemNames.h"
#include "common/TextChecks.h"

#include <algorithm>
#include <dirent.h>
#include <numeric>
#include <optional>
#include <set>
#include <tuple>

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

    juce::Result overwrites (const NamedPath& written, const NamedPath& read)
    {
        return juce::Result::fail (written.what + " '" + shownName (written.file.getFullPathName()) + "' would overwrite the " + read.what
                                   + " '" + shownName (read.file.getFullPathName()) + "'; choose another output folder or name");
    }

    juce::Result writtenTwice (const NamedPath& first, const NamedPath& second)
    {
        return juce::Result::fail (first.what == second.what && second.what == "output"
                                       ? "two inputs would both be written to '" + shownName (second.file.getFullPathName()) + "'; render them into different folders"
                                       : "the " + first.what + " and the " + second.what + " would both be written to '"
                                             + shownName (second.file.getFullPathName()) + "'; give them different names");
    }

    /** Refuses a written path that is any read path or any other written path. The paths are
        sorted by identity, so a batch of many files is checked in n log n. */
    juce::Result checkCollisions (const std::vector<NamedPath>& reads, const std::vector<NamedPath>& writes)
    {
        // Reads first, then writes, each in command-line order.
        const auto count = reads.size() + writes.size();
        const auto path = [&] (size_t i) -> const NamedPath&
        { return i < reads.size() ? reads[i] : writes[i - reads.size()]; };
        const auto key = [&] (size_t i)
        { return std::tie (path (i).identity.path, path (i).identity.device, path (i).identity.inode); };

        std::vector<size_t> sorted (count);
        std::iota (sorted.begin(), sorted.end(), (size_t) 0);
        std::stable_sort (sorted.begin(), sorted.end(), [&key] (size_t l, size_t r)
                          { return key (l) < key (r); });

        // In a group of paths to one file, the first written one that is not the group's first
        // path overwrites that path; of all groups, the one whose writer comes first is told.
        std::optional<std::pair<size_t, size_t>> collision;
        for (size_t start = 0, end = 0; start < count; start = end)
        {
            for (end = start + 1; end < count && path (sorted[end]).identity == path (sorted[start]).identity;)
                ++end;
            const auto writer = std::find_if (sorted.begin() + (std::ptrdiff_t) start + 1, sorted.begin() + (std::ptrdiff_t) end, [&] (size_t i)
                                              { return i >= reads.size(); });
            if (writer != sorted.begin() + (std::ptrdiff_t) end && (! collision || *writer < collision->second))
                collision = std::pair { sorted[start], *writer };
        }
        if (! collision)
            return juce::Result::ok();

        const auto& earlier = path (collision->first);
        const auto& later = path (collision->second);
        return collision->first < reads.size() ? overwrites (later, earlier) : writtenTwice (earlier, later);
    }
} // namespace

namespace
{
    /** The jobs of the command line: the single IN OUT, or every input of the batch. */
    juce::Result listJobs (const RenderOptions& options, std::vector<JobOutcome>& jobs)
    {
        if (! options.isBatch())
        {
            if (auto named = checkNamedInput (options.inputs.front()); named.failed())
                return named;
            JobOutcome single;
            single.job.input = options.inputs.front();
            single.job.output = options.output;
            single.job.format = options.format.value_or (outputFormatFor (options.output));
            single.job.plot = options.plot;
            if (options.plotDir != juce::File())
                single.job.plot = options.plotDir.getChildFile (single.job.input.getFileNameWithoutExtension() + ".png");
            jobs.push_back (single);
            return juce::Result::ok();
        }

        const auto format = options.format.value_or (OutputFormat::wavFloat);
        for (const auto& input : options.inputs)
        {
            if (! input.isDirectory())
                if (auto named = checkNamedInput (input); named.failed())
                    return named;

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
        return juce::Result::ok();
    }

    /** Every path the jobs read and write, refused when a write would land on another path. */
    juce::Result checkPaths (const RenderOptions& options, const std::vector<JobOutcome>& jobs)
    {
        std::vector<NamedPath> reads, writes;
        const auto add = [] (std::vector<NamedPath>& paths, const juce::File& file, const char* what)
        { paths.push_back ({ file, what, identityOf (file) }); };

        for (const auto& j : jobs)
            add (reads, j.job.input, "input");
        if (const auto preset = presetFileNamed (options.preset); preset != juce::File())
            add (reads, preset, "preset");
        for (const auto& j : jobs)
            add (writes, j.job.output, "output");
        for (const auto& j : jobs)
            if (j.job.plot != juce::File())
                add (writes, j.job.plot, "plot");
        if (options.json != juce::File())
            add (writes, options.json, "JSON report");

        if (auto collision = checkCollisions (reads, writes); collision.failed())
            return collision;

        // A device or FIFO is never replaced; a sound file needs to seek back to fill in its
        // header, which a device or a pipe cannot do (a JSON report or a picture can go there).
        for (const auto& j : jobs)
            if (isSpecialFile (j.job.output))
                return juce::Result::fail ("cannot write output '" + shownName (j.job.output.getFullPathName())
                                           + "': it is not a regular file, and a sound file must be one (its header is written last)");

        if (! options.isBatch())
            if (auto writable = checkWritable (options.output, "output"); writable.failed())
                return writable;
        if (options.json != juce::File())
            if (auto writable = checkWritable (options.json, "JSON report"); writable.failed())
                return writable;
        if (! options.isBatch() && options.plot != juce::File())
            if (auto writable = checkWritable (options.plot, "plot"); writable.failed())
                return writable;
        return juce::Result::ok();
    }

    /** The output and plot folders, made when missing and cleared of what a killed run left. */
    juce::Result prepareFolders (const RenderOptions& options)
    {
        if (options.isBatch())
            if (auto made = makeFolder (options.outDir, "output folder"); made.failed())
                return made;
        if (options.plotDir != juce::File())
            if (auto made = makeFolder (options.plotDir, "plot folder"); made.failed())
                return made;

        std::set<juce::File> folders { options.isBatch() ? options.outDir : options.output.getParentDirectory() };
        if (options.plotDir != juce::File())
            folders.insert (options.plotDir);
        for (const auto& file : { options.plot, options.json })
            if (file != juce::File() && ! isSpecialFile (file))
                folders.insert (file.getParentDirectory());
        for (const auto& folder : folders)
            AtomicFileWriter::removeStale (folder, partialExtension);
        return juce::Result::ok();
    }
} // namespace

juce::Result planJobs (const RenderOptions& options, std::vector<JobOutcome>& jobs)
{
    jobs.clear();
    if (auto listed = listJobs (options, jobs); listed.failed())
        return listed;
    if (auto checked = checkPaths (options, jobs); checked.failed())
        return checked;
    return prepareFolders (options);
}

int keepShard (std::vector<JobOutcome>& jobs, const Shard& shard)
{
    // The split is made after the whole batch was checked, so that every shard refuses the
    // same collisions and no two shards ever write one output.
    const auto total = (int) jobs.size();
    if (! shard.isWhole())
        jobs.erase (std::remove_if (jobs.begin(), jobs.end(), [&shard] (const JobOutcome& j)
                                    { return shardOf (j.job.input.getFileName(), shard.count) != shard.index; }),
                    jobs.end());
    return total;
}

namespace
{
    /** Each job's weight in the run's progress: its file size, so a long file counts for about
        what it costs, without opening (for MP3, scanning) every input once more first. */
    std::vector<double> progressWeights (const std::vector<JobOutcome>& jobs)
    {
        std::vector<double> weights;
        for (const auto& j : jobs)
        {
            struct stat status
            {
            };
            weights.push_back (1.0 + (stat (systemPath (j.job.input).c_str(), &status) == 0 ? (double) status.st_size : 0.0));
        }
        return weights;
    }

    /** A run's jobs between the workers that render them and the thread that reports them.
        Workers only queue what finished; the calling thread reports it, so a report that blocks
        (standard output on a stalled pipe) never holds up a worker. */
    class JobQueue
    {
    public:
        JobQueue (const RenderOptions& o, std::vector<JobOutcome>& j)
            : options (o)
            , jobs (j)
            , fractions (new std::atomic<double>[j.size()])
            , weights (progressWeights (j))
        {
            for (size_t i = 0; i < jobs.size(); ++i)
                fractions[i] = 0.0;
        }

        /** A worker: takes the next job until none is left. */
        void work()
        {
            for (size_t i; (i = next++) < jobs.size();)
                finish (i, runOne (jobs[i], i));
        }

        /** Reports finished jobs and the progress until every job is done. */
        void report (const std::function<void (const JobOutcome&)>& onFinished, const std::function<void (double)>& onProgress)
        {
            for (auto allDone = jobs.empty(); ! allDone;)
            {
                std::vector<size_t> reporting;
                {
                    std::unique_lock guard (lock);
                    changed.wait_for (guard, std::chrono::milliseconds (100), [this]
                                      { return ! toReport.empty() || finished == jobs.size(); });
                    std::swap (reporting, toReport);
                    allDone = finished == jobs.size();
                }
                if (onFinished)
                    for (const auto i : reporting)
                        onFinished (jobs[i]);
                if (onProgress && ! allDone)
                    onProgress (fractionDone());
            }
        }

    private:
        /** Renders, skips or passes over one job; whether it is reported one by one. */
        bool runOne (JobOutcome& j, size_t i)
        {
            const juce::ScopeGuard done { [this, i]
                                          { fractions[i] = 1.0; } };
            if (options.skipExisting && ! j.failed() && isRegular (j.job.output))
            {
                // Outputs only ever appear whole, by rename: one that exists is complete.
                j.skipped = true;
                return true;
            }
            if (j.failed() || stopSignal() != 0)
            {
                // Failed in planning, or never started for a stop (counted as interrupted,
                // not reported one by one).
                j.interrupted = ! j.failed();
                return j.failed();
            }
            const auto result = Renderer().render (options, j.job, j.summary, [this, i] (double f)
                                                   { fractions[i] = f; });
            if (result.failed() && result.getErrorMessage() == Renderer::interruptedMessage)
                j.interrupted = true;
            else if (result.failed())
                j.error = result.getErrorMessage();
            return true;
        }

        void finish (size_t i, bool reported)
        {
            std::scoped_lock guard (lock);
            if (reported)
                toReport.push_back (i);
            ++finished;
            changed.notify_all();
        }

        double fractionDone() const
        {
            double done = 0.0, total = 0.0;
            for (size_t i = 0; i < jobs.size(); ++i)
            {
                done += fractions[i] * weights[i];
                total += weights[i];
            }
            return done / total;
        }

        const RenderOptions& options;
        std::vector<JobOutcome>& jobs;
        std::unique_ptr<std::atomic<double>[]> fractions;
        const std::vector<double> weights;
        std::atomic<size_t> next { 0 };
        std::mutex lock;
        std::condition_variable changed;
        std::vector<size_t> toReport;
        size_t finished = 0;
    };
} // namespace

void runJobs (const RenderOptions& options, std::vector<JobOutcome>& jobs, int threads, const std::function<void (const JobOutcome&)>& onFinished, const std::function<void (double)>& onProgress)
{
    JobQueue queue (options, jobs);
    const auto numThreads = (size_t) juce::jlimit (1, (int) juce::jmax ((size_t) 1, jobs.size()), threads);
    std::vector<std::thread> pool;
    for (size_t t = 0; t < numThreads; ++t)
        pool.emplace_back ([&queue]
                           { queue.work(); });
    queue.report (onFinished, onProgress);
    for (auto& t : pool)
        t.join();
}
} // namespace halcyon
