#include "RenderOptions.h"

namespace halcyon
{
namespace
{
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
           "Parameters: INPUT SLOPE RELEASE HPF OUTPUT MIX METER PAD OUTTRIM MODE\n"
           "Exit codes: 0 every file rendered, 1 a file failed (or standard output could not be\n"
           "written), 2 a bad option or a refusal before any work, 129, 130, 141 or 143 stopped by\n"
           "SIGHUP, SIGINT, SIGPIPE or SIGTERM (temporary files are removed).\n";
}

namespace
{
    bool parseWholeNumber (const juce::String& text, int low, int high, int& value)
    {
        if (text.isEmpty() || ! text.containsOnly ("0123456789") || text.length() > 9)
            return false;
        value = text.getIntValue();
        return value >= low && value <= high;
    }
} // namespace

ParsedOptions parseRenderOptions (const juce::StringArray& args, const juce::File& workingDirectory, const EnvironmentLookup& environment)
{
    ParsedOptions result;
    auto& options = result.options;
    juce::StringArray positional;

    auto fail = [&result] (const juce::String& message)
    {
        result.error = message;
        return result;
    };

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];

        auto takeValue = [&] (juce::String& value) -> bool
        {
            if (i + 1 >= args.size())
                return false;
            value = args[++i];
            return true;
        };

        juce::String value;

        if (arg == "-h" || arg == "--help")
        {
            options.showHelp = true;
        }
        else if (arg == "--list-presets")
        {
            options.listPresets = true;
        }
        else if (arg == "--set")
        {
            ParameterSetting setting;
            takeValue (value); // a missing value fails as an empty one
            if (const auto error = parseParameterSetting (value, setting); error.isNotEmpty())
                return fail (error);

            options.settings.push_back (setting);
        }
        else if (arg == "--preset")
        {
            if (! takeValue (value) || value.isEmpty())
                return fail ("--preset needs a factory preset name or a .preset file");
            options.preset = value;
        }
        else if (arg == "--mode")
        {
            if (! takeValue (value) || (value != "vintage" && value != "modern"))
                return fail ("--mode must be vintage or modern");
            options.vintage = (value == "vintage");
        }
        else if (arg == "--layout")
        {
            const auto layout = takeValue (value) ? layoutNamed (value) : std::nullopt;
            if (! layout)
                return fail ("--layout must be mono, mono-stereo or stereo");
            options.layout = *layout;
        }
        else if (arg == "--block")
        {
            if (! takeValue (value) || ! parseWholeNumber (value, 1, 65536, options.blockSize))
                return fail ("--block must be a whole number from 1 to 65536");
        }
        else if (arg == "--oversampling")
        {
            if (! takeValue (value) || (value != "off" && value != "2" && value != "4"))
                return fail ("--oversampling must be off, 2 or 4");
            options.oversampling = value == "off" ? 1 : value.getIntValue();
        }
        else if (arg == "--jobs")
        {
            if (! takeValue (value) || ! parseWholeNumber (value, 1, 1024, options.jobs))
                return fail ("--jobs must be a whole number from 1 to 1024");
        }
        else if (arg == "--format")
        {
            const auto format = takeValue (value) ? outputFormatNamed (value) : std::nullopt;
            if (! format)
                return fail ("--format must be wav, wav24, wav16, flac, aiff, ogg, opus or mp3");
            options.format = format;
        }
        else if (arg == "--out-dir" || arg == "--json" || arg == "--plot" || arg == "--plot-dir")
        {
            if (! takeValue (value) || value.isEmpty())
                return fail (arg + " needs a " + (arg.endsWith ("dir") ? "folder" : "file"));

            const auto file = workingDirectory.getChildFile (value);
            (arg == "--out-dir" ? options.outDir : arg == "--json" ? options.json
                                               : arg == "--plot"   ? options.plot
                                                                   : options.plotDir) = file;
        }
        else if (arg == "--shard")
        {
            if (! takeValue (value))
                return fail ("--shard needs K/N, auto or auto/N");
            if (const auto shard = parseShard (value, environment, options.shard); shard.failed())
                return fail (shard.getErrorMessage());
        }
        else if (arg == "--skip-existing" || arg == "--portable")
        {
            (arg == "--portable" ? options.portable : options.skipExisting) = true;
        }
        else if (arg == "--merge-reports")
        {
            if (! takeValue (value) || value.isEmpty())
                return fail ("--merge-reports needs the merged report's file, then the shards' reports");
            options.mergedReport = workingDirectory.getChildFile (value);
        }
        else if (arg == "--plot-size")
        {
            takeValue (value);
            const auto w = value.upToFirstOccurrenceOf ("x", false, false), h = value.fromFirstOccurrenceOf ("x", false, false);
            if (! parseWholeNumber (w, 320, 8192, options.plotWidth) || ! parseWholeNumber (h, 240, 8192, options.plotHeight))
                return fail ("--plot-size must be WIDTHxHEIGHT, from 320x240 to 8192x8192");
        }
        else if (arg.startsWith ("--"))
        {
            return fail ("unknown option " + arg + " (see --help)");
        }
        else
        {
            positional.add (arg);
        }
    }

    if (options.showHelp || options.listPresets)
        return result;

    if (options.isMerge())
    {
        if (positional.isEmpty())
            return fail ("--merge-reports needs at least one shard report after the merged report's file");
        for (const auto& input : positional)
            options.inputs.push_back (workingDirectory.getChildFile (input));
        return result;
    }
    if (! options.shard.isWhole() && ! options.isBatch())
        return fail ("--shard splits a batch: give the inputs with --out-dir DIR");

    if (options.isBatch())
    {
        if (positional.isEmpty())
            return fail ("--out-dir needs at least one input (see --help)");
        if (options.plot != juce::File())
            return fail ("--plot draws one input; use --plot-dir DIR for a batch");
    }
    else
    {
        if (positional.size() != 2)
            return fail ("expected an input and an output file, or inputs and --out-dir DIR (see --help)");
        options.output = workingDirectory.getChildFile (positional.strings.removeAndReturn (1));
    }

    for (const auto& input : positional)
        options.inputs.push_back (workingDirectory.getChildFile (input));
    return result;
}
} // namespace halcyon
