/*
 * Turns the outcomes of a run into readable text and into a JSON report for scripts. The batch
 * lines and the JSON entries sort out skipped, interrupted and failed files before they use a
 * summary's figures. A skipped file can take its entry over from the report being replaced,
 * matched by input and output path. Peaks, loudness and gain reduction pass through one helper
 * that turns infinities into null. The finished report is handed over for writing in one piece.
 */
#include "RenderReport.h"

#include "OutputFile.h"
#include "RenderPlot.h"
#include "common/SystemNames.h"

#include <map>

namespace halcyon
{
namespace
{
    /** "6.1 dB" for one channel; "6.1 dB (L 6.1, R 0.4)" for two. */
    juce::String perChannelText (float deeper, const std::vector<float>& channels)
    {
        auto text = juce::String (deeper, 1) + " dB";
        if (channels.size() == 2)
            text << " (L " << juce::String (channels[0], 1) << ", R " << juce::String (channels[1], 1) << ")";
        return text;
    }

    /** A finite number, or null: JSON has no infinities. */
    juce::var number (double v)
    {
        // A void var is written as null. NaN takes the same path, as isfinite rejects it too.
        return std::isfinite (v) ? juce::var (v) : juce::var();
    }

    // integratedLufs is dereferenced only in the measured state, so that state must imply it holds
    // a value. The true peak is written in any state and becomes null if it is not finite.
    juce::var loudnessJson (const LoudnessFigures& f)
    {
        // The object is reference counted: the var made from it on return takes it over, so
        // nothing deletes it here.
        auto* o = new juce::DynamicObject();
        const auto measured = f.state == LoudnessState::measured;
        o->setProperty ("state", describe (f.state));
        o->setProperty ("silent", f.isSilent());
        o->setProperty ("integratedLufs", measured ? number (*f.integratedLufs) : juce::var());
        o->setProperty ("rangeLu", measured ? number (f.rangeLu) : juce::var());
        o->setProperty ("truePeakDbtp", number (f.truePeakDbtp));
        return o;
    }

    juce::String nonFiniteText (juce::int64 count)
    {
        return juce::String (count) + (count == 1 ? " non-finite sample" : " non-finite samples");
    }

    // Puts a null in place of a non-finite value rather than dropping it, so an index still names
    // the same channel.
    juce::var arrayOf (const std::vector<float>& values)
    {
        juce::Array<juce::var> a;
        for (auto v : values)
            a.add (number (v));
        return a;
    }
} // namespace

// Reads the summary without asking whether the job failed or was skipped, so it needs an outcome
// that was rendered.
juce::String describeRender (const JobOutcome& outcome)
{
    const auto& s = outcome.summary;
    juce::String text;
    text << "Rendered " << shownName (outcome.job.input.getFileName()) << " -> " << shownName (outcome.job.output.getFileName()) << "\n";
    text << "  length          " << juce::String (s.seconds(), 2) << " s at " << juce::String (std::lround (s.sampleRate)) << " Hz, "
         << s.inputChannels << " in / " << s.outputChannels << " out channels\n";
    text << "  formats         " << s.inputFormat << " -> " << s.outputFormat << "\n";
    if (s.presetName.isNotEmpty())
        text << "  preset          " << s.presetName << "\n";
    text << "  settings        " << s.parameterValues.joinIntoString (", ") << "\n";
    text << "  oversampling    " << (s.oversampling > 1 ? juce::String (s.oversampling) + "x, latency " + juce::String (s.latencySamples) + " samples (removed)" : juce::String ("off")) << "\n";
    if (s.nonFiniteSamples > 0)
        text << "  input           " << nonFiniteText (s.nonFiniteSamples) << ", processed as silence\n";
    text << "  input peak      " << formatDb (s.inputPeakDb, "dBFS") << "\n";
    text << "  output peak     " << formatDb (s.outputPeakDb, "dBFS") << "\n";
    text << "  input loudness  " << describeLoudness (s.inputLoudness) << "\n";
    text << "  output loudness " << describeLoudness (s.outputLoudness) << "\n";
    if (s.gainReduction)
    {
        text << "  deepest GR      " << perChannelText (s.gainReduction->deepest(), s.gainReduction->deepestDb) << " (meter)\n";
        text << "  mean GR         " << perChannelText (s.gainReduction->mean(), s.gainReduction->meanDb) << "\n";
    }
    else
    {
        text << "  deepest GR      n/a (the meter shows output level)\n";
    }
    text << "  real-time factor " << juce::String (std::lround (s.realTimeFactor)) << "x\n";
    return text;
}

// The tests come before the summary is read, and their order counts: a skipped or interrupted file
// returns before failed() is asked.
juce::String describeRenderLine (const JobOutcome& outcome)
{
    const auto name = shownName (outcome.job.input.getFileName());
    if (outcome.skipped)
        return "skipped " + name + ": '" + shownName (outcome.job.output.getFileName()) + "' exists";
    if (outcome.interrupted)
        return "INTERRUPTED " + name;
    if (outcome.failed())
        return "FAILED " + name + ": " + outcome.error;

    const auto& s = outcome.summary;
    juce::String line;
    line << "ok " << name << " -> " << shownName (outcome.job.output.getFileName()) << "  " << juce::String (s.seconds(), 1) << " s, "
         << s.inputFormat << " -> " << s.outputFormat << "  in " << describeLoudness (s.inputLoudness)
         << "  out " << describeLoudness (s.outputLoudness);
    if (s.gainReduction)
        line << "  GR deepest " << juce::String (s.gainReduction->deepest(), 1) << " dB, mean " << juce::String (s.gainReduction->mean(), 1) << " dB";
    line << "  " << juce::String (std::lround (s.realTimeFactor)) << "x";
    if (s.nonFiniteSamples > 0)
        line << "  " << nonFiniteText (s.nonFiniteSamples);
    return line;
}

juce::String describeTotals (const std::vector<JobOutcome>& outcomes, double wallSeconds)
{
    int rendered = 0, skipped = 0, failed = 0, interrupted = 0;
    double audio = 0.0;
    for (const auto& o : outcomes)
    {
        skipped += o.skipped ? 1 : 0;
        // The explicit test for skipped keeps such a file from being counted as rendered as well.
        rendered += o.succeeded() && ! o.skipped ? 1 : 0;
        failed += o.failed() ? 1 : 0;
        interrupted += o.interrupted ? 1 : 0;
        audio += o.succeeded() ? o.summary.seconds() : 0.0;
    }

    // Skipped and interrupted counts appear only when above zero, as in "3 files: 2 rendered, 1
    // failed; 95.0 s of audio in 4.2 s".
    juce::String line;
    line << (int) outcomes.size() << (outcomes.size() == 1 ? " file: " : " files: ") << rendered << " rendered, ";
    if (skipped > 0)
        line << skipped << " skipped, ";
    line << failed << " failed";
    if (interrupted > 0)
        line << ", " << interrupted << " interrupted";
    line << "; " << juce::String (audio, 1) << " s of audio in " << juce::String (wallSeconds, 1) << " s";
    return line;
}

namespace
{
    /** A rendered file's figures (the entry's input, output and ok are set already). */
    void addFigures (juce::DynamicObject& f, const JobOutcome& o)
    {
        const auto& s = o.summary;
        if (o.job.plot != juce::File())
            f.setProperty ("plot", shownName (o.job.plot.getFullPathName()));
        f.setProperty ("inputFormat", s.inputFormat);
        f.setProperty ("outputFormat", s.outputFormat);
        f.setProperty ("sampleRate", s.sampleRate);
        f.setProperty ("seconds", s.seconds());
        f.setProperty ("inputChannels", s.inputChannels);
        f.setProperty ("outputChannels", s.outputChannels);
        f.setProperty ("preset", s.presetName.isNotEmpty() ? juce::var (s.presetName) : juce::var());
        f.setProperty ("oversampling", s.oversampling);
        f.setProperty ("latencySamples", s.latencySamples);

        auto* settings = new juce::DynamicObject();
        for (const auto& [id, value] : s.parameters)
            settings->setProperty (id, value);
        f.setProperty ("settings", settings);
        f.setProperty ("nonFiniteSamples", s.nonFiniteSamples);

        auto* peaks = new juce::DynamicObject();
        peaks->setProperty ("inputDbfs", number (s.inputPeakDb));
        peaks->setProperty ("outputDbfs", number (s.outputPeakDb));
        f.setProperty ("peak", peaks);

        auto* loudness = new juce::DynamicObject();
        loudness->setProperty ("input", loudnessJson (s.inputLoudness));
        loudness->setProperty ("output", loudnessJson (s.outputLoudness));
        f.setProperty ("loudness", loudness);

        // Starts as void, so the key is still written, with null, when there are no readings; a
        // script can tell that from a measured 0 dB.
        juce::var gainReduction; // none when the meter showed output level
        if (s.gainReduction)
        {
            auto* gr = new juce::DynamicObject();
            gr->setProperty ("deepestDb", number (s.gainReduction->deepest()));
            gr->setProperty ("meanDb", number (s.gainReduction->mean()));
            gr->setProperty ("deepestDbPerChannel", arrayOf (s.gainReduction->deepestDb));
            gr->setProperty ("meanDbPerChannel", arrayOf (s.gainReduction->meanDb));
            gainReduction = gr;
        }
        f.setProperty ("gainReduction", gainReduction);
        f.setProperty ("realTimeFactor", number (s.realTimeFactor));
    }

    /** One file's entry: its figures, why it failed, or, kept from an earlier run, the entry
        that run reported (when it named the same output). */
    juce::var fileEntry (const JobOutcome& o, const ReportContext& context, const std::map<juce::String, juce::var>& earlier)
    {
        // These are the same strings the entry stores below, so they can be compared as text with
        // those of an earlier report.
        const auto input = shownName (o.job.input.getFullPathName());
        const auto output = shownName (o.job.output.getFullPathName());
        const auto found = earlier.find (input);
        // The order of the conditions matters: found is dereferenced only once it is known not to
        // be the end. A file whose output path has changed does not match and starts with an empty
        // entry.
        const auto reuse = o.skipped && found != earlier.end() && found->second["output"].toString() == output;
        // Cloning leaves the earlier report's object untouched while this entry is changed. Only
        // entries with a true ok get into the map, so they are objects and the pointer is not
        // null.
        const juce::DynamicObject::Ptr f = reuse ? found->second.getDynamicObject()->clone() : new juce::DynamicObject();
        f->setProperty ("input", input);
        f->setProperty ("output", output);
        f->setProperty ("ok", o.succeeded());
        if (o.skipped)
        {
            // No figures are added here, as this run did not render the file; an entry taken over
            // keeps its earlier ones.
            f->setProperty ("skipped", true);
        }
        else if (! o.succeeded())
        {
            // An interrupted file gets the fixed message, whatever its own error text holds, and
            // the flag below tells it from a failure.
            f->setProperty ("error", o.interrupted ? juce::String (Renderer::interruptedMessage) : o.error);
            f->setProperty ("interrupted", o.interrupted);
        }
        else
        {
            addFigures (*f, o);
            // Kept per file as well as for the run, because an entry taken over comes from another
            // run, which may have used another code path.
            if (context.codePath.isNotEmpty())
                f->setProperty ("codePath", context.codePath);
        }
        // The var takes its own reference before f goes out of scope, which keeps the object
        // alive.
        return juce::var (f.get());
    }
} // namespace

juce::var reportAsJson (const std::vector<JobOutcome>& outcomes, double wallSeconds, const ReportContext& context)
{
    // The entries of the report this one replaces, by input, for the files kept as they were.
    std::map<juce::String, juce::var> earlier;
    // Without an earlier report previous is void, the array pointer is null and the map stays
    // empty. If an input occurs twice, the later entry wins.
    if (const auto* list = context.previous["files"].getArray())
        for (const auto& entry : *list)
            if ((bool) entry["ok"])
                earlier[entry["input"].toString()] = entry;

    juce::Array<juce::var> files;
    int failed = 0, interrupted = 0, skipped = 0;
    for (const auto& o : outcomes)
    {
        files.add (fileEntry (o, context, earlier));
        failed += o.failed() ? 1 : 0;
        interrupted += o.interrupted ? 1 : 0;
        skipped += o.skipped ? 1 : 0;
    }

    auto* totals = new juce::DynamicObject();
    totals->setProperty ("files", (int) outcomes.size());
    totals->setProperty ("failed", failed);
    totals->setProperty ("interrupted", interrupted);
    totals->setProperty ("skipped", skipped);
    totals->setProperty ("wallSeconds", wallSeconds);

    auto* report = new juce::DynamicObject();
    report->setProperty ("files", files);
    report->setProperty ("totals", totals);
    if (context.codePath.isNotEmpty())
        report->setProperty ("codePath", context.codePath);
    // With jobFiles left at 0 the report has no shard object. files counts this run's outcomes and
    // jobFiles the whole batch: 25 and 100 for one of four even shards.
    if (context.jobFiles > 0)
    {
        auto* shard = new juce::DynamicObject();
        shard->setProperty ("index", context.shard.index);
        shard->setProperty ("count", context.shard.count);
        shard->setProperty ("files", (int) outcomes.size());
        shard->setProperty ("jobFiles", context.jobFiles);
        report->setProperty ("shard", shard);
    }
    return report;
}

juce::Result writeJsonReport (const juce::var& report, const juce::File& file)
{
    // The named variable keeps the text alive while its raw UTF-8 pointer is in use. The byte
    // count leaves out the terminating zero, so the file ends with the newline.
    const auto text = juce::JSON::toString (report) + "\n";
    return writeOutputFile (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}
} // namespace halcyon
