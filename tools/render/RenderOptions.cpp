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
    return "usage: halcyon-render IN OUT [--set ID=VALUE ...] [--preset NAME|FILE] [--mode vintage|modern]\n"
           "                      [--layout mono|mono-stereo|stereo] [--block N]\n"
           "       halcyon-render --list-presets\n"
           "\n"
           "Runs KX Halcyon 480 Levelkeeper over IN (WAV, AIFF or FLAC) and writes OUT as a 32-bit float WAV.\n"
           "  --set ID=VALUE   set a parameter in its own units, e.g. --set INPUT=-10 (repeatable)\n"
           "  --preset P       start from a factory preset name or a .preset file\n"
           "  --mode M         vintage (MODE on) or modern (MODE off)\n"
           "  --layout L       mono, mono-stereo (mono in, stereo out) or stereo; default follows IN\n"
           "  --block N        block size in samples, 1 to 65536 (default 512)\n"
           "Parameters: INPUT SLOPE RELEASE HPF OUTPUT MIX METER PAD OUTTRIM MODE\n";
}

ParsedOptions parseRenderOptions (const juce::StringArray& args, const juce::File& workingDirectory)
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
            if (! takeValue (value) || ! value.containsOnly ("0123456789") || value.isEmpty()
                || value.getLargeIntValue() < 1 || value.getLargeIntValue() > 65536)
                return fail ("--block must be a whole number from 1 to 65536");
            options.blockSize = value.getIntValue();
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

    if (positional.size() != 2)
        return fail ("expected an input and an output file (see --help)");

    options.input = workingDirectory.getChildFile (positional[0]);
    options.output = workingDirectory.getChildFile (positional[1]);
    return result;
}
} // namespace halcyon
