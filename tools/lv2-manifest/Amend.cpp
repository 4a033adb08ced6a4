// Amends an LV2 bundle's dsp.ttl after JUCE has written it (see TtlAmendment.h):
//   halcyon-lv2-amend BUNDLE CLASS [PARAMETER=UNIT ...]

#include "TtlAmendment.h"
#include "common/AtomicFile.h"

#include <cstdio>

// Returns 2 for wrong arguments and 1 when the description cannot be read, amended or written. All
// arguments are parsed before the file is touched.
int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf (stderr, "usage: halcyon-lv2-amend BUNDLE CLASS [PARAMETER=UNIT ...]\n");
        return 2;
    }

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]).getChildFile ("dsp.ttl");
    halcyon::lv2::Amendment amendment { argv[2], {} };
    for (int i = 3; i < argc; ++i)
    {
        const std::string pair (argv[i]);
        // Splits at the first equals sign, so `a=b=c` gives parameter `a` and unit `b=c`.
        const auto equals = pair.find ('=');
        if (equals == std::string::npos)
        {
            std::fprintf (stderr, "halcyon-lv2-amend: %s is no PARAMETER=UNIT\n", argv[i]);
            return 2;
        }
        amendment.units.emplace_back (pair.substr (0, equals), pair.substr (equals + 1));
    }

    if (! file.existsAsFile())
    {
        std::fprintf (stderr, "halcyon-lv2-amend: no file %s\n", file.getFullPathName().toRawUTF8());
        return 1;
    }

    std::string error;
    // An empty result is the sign of failure, with the reason left in error.
    const auto amended = halcyon::lv2::amendDescription (file.loadFileAsString().toStdString(), amendment, error);
    if (amended.empty())
    {
        std::fprintf (stderr, "halcyon-lv2-amend: %s: %s\n", file.getFullPathName().toRawUTF8(), error.c_str());
        return 1;
    }

    // Reached only with the complete amended text in memory, so a failed amendment leaves dsp.ttl
    // as it was.
    if (const auto written = halcyon::AtomicFileWriter::write (file, amended.data(), amended.size()); written.failed())
    {
        std::fprintf (stderr, "halcyon-lv2-amend: %s\n", written.getErrorMessage().toRawUTF8());
        return 1;
    }
    return 0;
}
