/*
 * Turns the command line into a RenderOptions, or into one error line. Each argument that looks
 * like an option is offered to three readers in turn, for sound, paths and the run, until one
 * knows it; that reader also takes the option's value from the shared ArgumentReader. Other
 * arguments are collected and given their roles only at the end, because these depend on options
 * that may come after them. The first error ends the parsing, and the options may then be half
 * filled, so the caller must look at the error first.
 */
#include "RenderOptions.h"

#include "processor/ParameterTable.h"

namespace halcyon
{
namespace
{
    // Gives nothing for an unknown name, which the caller turns into its error message.
    std::optional<RenderLayout> layoutNamed (const juce::String& name)
    {
        if (name == "mono")
            return RenderLayout::mono;
        if (name == "mono-stereo")
            return RenderLayout::monoToStereo;
        if (name == "stereo")
            return RenderLayout::stereo;
        return std::nullopt;
    }
} // namespace

// The option names, formats and the limit 65536 are written out here and again in the readers'
// checks and messages below, so a change to one needs the other. The parameter IDs come from the
// table and follow it by themselves.
juce::String renderUsage()
{
    return "usage: halcyon-render IN OUT [options] [--plot FILE.png]\n"
           "       halcyon-render IN... --out-dir DIR [options] [--plot-dir DIR] [--jobs N]\n"
           "       halcyon-render IN... --out-dir DIR --shard K/N|auto [--skip-existing] --json SHARD.json ...\n"
           "       halcyon-render --merge-reports OUT.json SHARD.json...\n"
           "       halcyon-render --list-presets\n"
           "\n"
           "Runs KX Halcyon 480 Levelkeeper over IN (WAV, AIFF, FLAC, Ogg Vorbis, Opus or MP3) and writes OUT;\n"
           "with --out-dir, every IN (a folder gives its audio files) goes to DIR under its own name.\n"
           "  --set ID=VALUE   set a parameter in its own units, e.g. --set INPUT=-10 (repeatable)\n"
           "  --preset P       start from a factory or user preset name or a .preset file\n"
           "  --mode M         vintage (MODE on) or modern (MODE off)\n"
           "  --layout L       mono, mono-stereo (mono in, stereo out) or stereo; default follows IN\n"
           "  --block N        block size in samples, 1 to 65536 (default 512)\n"
           "  --oversampling F off, 2 or 4: run the compressor at F times the rate (default off);\n"
           "                   the output stays aligned with IN and as long\n"
           "  --format F       wav (32-bit float), wav24, wav16 (dithered), flac or aiff (24-bit),\n"
           "                   ogg (Vorbis), opus or mp3;\n"
           "                   default: OUT's extension, or wav for a batch\n"
           "  --jobs N         render at most N files at once (default: every core)\n"
           "  --json FILE      also write the summary as JSON\n"
           "  --plot FILE.png  draw levels and gain reduction over time (single file; .jpg for a JPEG)\n"
           "  --plot-dir DIR   one such picture per input, named after it\n"
           "  --plot-size WxH  picture size in pixels (default 1600x900)\n"
           "  --shard K/N      render only shard K (0 to N-1) of the batch's files, split by name;\n"
           "                   auto: the Slurm array task's; auto/N: the Kubernetes Indexed Job's\n"
           "  --skip-existing  keep an output that exists (outputs are only ever written whole)\n"
           "  --portable       the baseline code path: the same bits on every CPU\n"
           "  --merge-reports OUT.json SHARD.json...  one report for a sharded job; exit 1 when a\n"
           "                   file failed, or one is missing or doubled\n"
           "Parameters: "
           + ParameterTable::idList() + "\n"
                                        "Exit codes: 0 every file rendered, 1 a file failed (or standard output could not be\n"
                                        "written), 2 a bad option or a refusal before any work, 129, 130, 141 or 143 stopped by\n"
                                        "SIGHUP, SIGINT, SIGPIPE or SIGTERM (temporary files are removed).\n";
}

namespace
{
    // Takes digits only, so a sign, a space or a point is refused, while leading zeros pass:
    // "0512" gives 512.
    bool parseWholeNumber (const juce::String& text, int low, int high, int& value)
    {
        // Nine digits reach at most 999999999, which fits a 32-bit int, so the conversion below
        // cannot overflow.
        if (text.isEmpty() || ! text.containsOnly ("0123456789") || text.length() > 9)
            return false;
        // The target is written before the range is checked: "70000" for a limit of 65536 returns
        // false but leaves 70000 in it. Callers must report the error and not use the value.
        value = text.getIntValue();
        return value >= low && value <= high;
    }
} // namespace

namespace
{
    /** The command line's arguments, one after the other, with the value an option takes. */
    struct ArgumentReader
    {
        // Held by reference, so the list must outlive the reader.
        const juce::StringArray& args;
        int next = 0;

        bool atEnd() const { return next >= args.size(); }
        // Does not check for the end itself; call atEnd() first. The reference points into the
        // list and stays valid as long as the list is not changed.
        const juce::String& take() { return args.getReference (next++); }
        /** The option's value; false when the command line ends first. */
        bool takeValue (juce::String& value)
        {
            // The value is taken whatever it looks like, even when it starts with dashes. On
            // failure the caller's string keeps what it held, which is empty in the readers below.
            if (atEnd())
                return false;
            value = take();
            return true;
        }
    };

    /** An option of the sound: the settings, the preset, the voicing, the layout, the block
        size, the oversampling, the output format. The error, or empty; `known` false when
        `arg` is none of them. */
    juce::String readSoundOption (const juce::String& arg, ArgumentReader& reader, RenderOptions& options, bool& known)
    {
        juce::String value;
        known = true;
        if (arg == "--set")
        {
            ParameterSetting setting;
            reader.takeValue (value); // a missing value fails as an empty one
            if (auto error = parseParameterSetting (value, setting); error.isNotEmpty())
                return error;
            // Settings are kept in the order given, and a repeated ID is added again rather than
            // merged.
            options.settings.push_back (setting);
        }
        else if (arg == "--preset")
        {
            if (! reader.takeValue (value) || value.isEmpty())
                return "--preset needs a factory preset name or a .preset file";
            // Only stored here; whether such a preset exists is checked after parsing, before the
            // render starts.
            options.preset = value;
        }
        else if (arg == "--mode")
        {
            if (! reader.takeValue (value) || (value != "vintage" && value != "modern"))
                return "--mode must be vintage or modern";
            options.vintage = (value == "vintage");
        }
        else if (arg == "--layout")
        {
            // A missing value and an unknown name both end as nothing, so one message covers the
            // two.
            const auto layout = reader.takeValue (value) ? layoutNamed (value) : std::nullopt;
            if (! layout)
                return "--layout must be mono, mono-stereo or stereo";
            options.layout = *layout;
        }
        else if (arg == "--block")
        {
            if (! reader.takeValue (value) || ! parseWholeNumber (value, 1, 65536, options.blockSize))
                return "--block must be a whole number from 1 to 65536";
        }
        else if (arg == "--oversampling")
        {
            if (! reader.takeValue (value) || (value != "off" && value != "2" && value != "4"))
                return "--oversampling must be off, 2 or 4";
            // Stored as a factor of the sample rate, so "off" becomes 1 and not 0.
            options.oversampling = value == "off" ? 1 : value.getIntValue();
        }
        else if (arg == "--format")
        {
            const auto format = reader.takeValue (value) ? outputFormatNamed (value) : std::nullopt;
            if (! format)
                return "--format must be wav, wav24, wav16, flac, aiff, ogg, opus or mp3";
            options.format = format;
        }
        else
        {
            known = false;
        }
        return {};
    }

    /** A file or folder option: --out-dir, --json, --plot, --plot-dir, --merge-reports. */
    juce::String readPathOption (const juce::String& arg, ArgumentReader& reader, const juce::File& workingDirectory, RenderOptions& options, bool& known)
    {
        // Picks the field that the option fills; a null pointer means the option is none of these,
        // and nothing is taken from the reader.
        juce::File* target = arg == "--out-dir"         ? &options.outDir
                             : arg == "--json"          ? &options.json
                             : arg == "--plot"          ? &options.plot
                             : arg == "--plot-dir"      ? &options.plotDir
                             : arg == "--merge-reports" ? &options.mergedReport
                                                        : nullptr;
        known = target != nullptr;
        juce::String value;
        // The noun follows the option's ending: "--plot-dir" asks for a folder, "--json" for a
        // file.
        if (known && (! reader.takeValue (value) || value.isEmpty()))
            return arg == "--merge-reports" ? "--merge-reports needs the merged report's file, then the shards' reports"
                                            : arg + " needs a " + (arg.endsWith ("dir") ? "folder" : "file");
        // A relative path is resolved against the given working directory; an absolute one is used
        // as it stands.
        if (known)
            *target = workingDirectory.getChildFile (value);
        return {};
    }

    /** An option of the run: what it does, how many jobs, which shard, the plot's size. */
    juce::String readRunOption (const juce::String& arg, ArgumentReader& reader, const EnvironmentLookup& environment, RenderOptions& options, bool& known)
    {
        juce::String value;
        known = true;
        // These take no value, so they share a branch: the nested choice below selects one flag
        // and sets it. Both spellings of help fall through to the last one.
        if (arg == "-h" || arg == "--help" || arg == "--list-presets" || arg == "--skip-existing" || arg == "--portable")
        {
            (arg == "--list-presets" ? options.listPresets : arg == "--skip-existing" ? options.skipExisting
                                                         : arg == "--portable"        ? options.portable
                                                                                      : options.showHelp) = true;
        }
        else if (arg == "--jobs")
        {
            // Starts at 1 because the render step reads a count of 0 as "use every core"; that is
            // reached by leaving the option out.
            if (! reader.takeValue (value) || ! parseWholeNumber (value, 1, 1024, options.jobs))
                return "--jobs must be a whole number from 1 to 1024";
        }
        else if (arg == "--shard")
        {
            if (! reader.takeValue (value))
                return "--shard needs K/N, auto or auto/N";
            // The environment is passed in rather than read here, so that the automatic forms can
            // be resolved from whatever lookup the caller supplies.
            if (const auto shard = parseShard (value, environment, options.shard); shard.failed())
                return shard.getErrorMessage();
        }
        else if (arg == "--plot-size")
        {
            reader.takeValue (value);
            // Splits at the first x: "1600x900" gives "1600" and "900". Without an x the height is
            // empty, and in "1600x900x2" it is "900x2"; the digit check refuses both. A missing
            // value leaves both parts empty and fails the same way.
            const auto w = value.upToFirstOccurrenceOf ("x", false, false), h = value.fromFirstOccurrenceOf ("x", false, false);
            if (! parseWholeNumber (w, 320, 8192, options.plotWidth) || ! parseWholeNumber (h, 240, 8192, options.plotHeight))
                return "--plot-size must be WIDTHxHEIGHT, from 320x240 to 8192x8192";
        }
        else
        {
            known = false;
        }
        return {};
    }

    /** The inputs (and the single form's output) from the arguments that are no options. */
    juce::String placeFiles (juce::StringArray positional, const juce::File& workingDirectory, RenderOptions& options)
    {
        // The order of these cases matters. A merge comes first, so the shard and batch rules do
        // not apply to it and its arguments are all reports. The shard rule comes before the
        // single form, so a shard without a batch gets its own message instead of a complaint
        // about the number of files.
        if (options.isMerge())
        {
            if (positional.isEmpty())
                return "--merge-reports needs at least one shard report after the merged report's file";
        }
        else if (! options.shard.isWhole() && ! options.isBatch())
        {
            return "--shard splits a batch: give the inputs with --out-dir DIR";
        }
        else if (options.isBatch())
        {
            if (positional.isEmpty())
                return "--out-dir needs at least one input (see --help)";
            // One picture file cannot serve several inputs, so this is refused even when the batch
            // has just one.
            if (options.plot != juce::File())
                return "--plot draws one input; use --plot-dir DIR for a batch";
        }
        else
        {
            if (positional.size() != 2)
                return "expected an input and an output file, or inputs and --out-dir DIR (see --help)";
            // Takes the second name out of the list, so that the loop below adds only the first as
            // an input. The list is a copy, and the caller's stays whole.
            options.output = workingDirectory.getChildFile (positional.strings.removeAndReturn (1));
        }

        // Shared by all three forms: the inputs are shard reports for a merge, files or folders
        // for a batch, and one file otherwise. Their order is kept.
        for (const auto& input : positional)
            options.inputs.push_back (workingDirectory.getChildFile (input));
        return {};
    }
} // namespace

ParsedOptions parseRenderOptions (const juce::StringArray& args, const juce::File& workingDirectory, const EnvironmentLookup& environment)
{
    ParsedOptions result;
    auto& options = result.options;
    juce::StringArray positional;

    // There is no step expression, because the readers advance by one argument or by two,
    // depending on the option.
    for (ArgumentReader reader { args }; ! reader.atEnd() && result.error.isEmpty();)
    {
        const auto& arg = reader.take();
        // Apart from -h, only a double dash marks an option, so "-take.wav" counts as a file name.
        if (! arg.startsWith ("--") && arg != "-h")
        {
            positional.add (arg);
            continue;
        }

        bool known = false;
        // A reader that does not know the option returns an empty error and takes no value, so the
        // next one starts from the same place. Once a reader knows it, the later ones are skipped
        // and cannot overwrite its error.
        result.error = readSoundOption (arg, reader, options, known);
        if (! known)
            result.error = readPathOption (arg, reader, workingDirectory, options, known);
        if (! known)
            result.error = readRunOption (arg, reader, environment, options, known);
        if (! known)
            result.error = "unknown option " + arg + " (see --help)";
    }

    // Help and the preset list need no files, so they work without any. An error found earlier
    // still stands, even beside --help.
    if (result.error.isEmpty() && ! options.showHelp && ! options.listPresets)
        result.error = placeFiles (positional, workingDirectory, options);
    return result;
}
} // namespace halcyon
