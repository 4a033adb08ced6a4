// Every input the fuzz targets keep (seeds and findings, in tests/fuzz/corpus)
// replayed as an ordinary test, through the same checks the fuzzers make.

#include "FuzzTargets.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace
{
using Target = void (*) (const std::uint8_t*, std::size_t);

void replay (const char* corpus, Target target)
{
    const auto folder = juce::File (HALCYON_SOURCE_DIR).getChildFile ("tests/fuzz/corpus").getChildFile (corpus);
    const auto inputs = folder.findChildFiles (juce::File::findFiles, false);
    ASSERT_FALSE (inputs.isEmpty()) << folder.getFullPathName();

    for (const auto& input : inputs)
    {
        SCOPED_TRACE (input.getFileName());
        juce::MemoryBlock data;
        ASSERT_TRUE (input.loadFileAsData (data));
        target (static_cast<const std::uint8_t*> (data.getData()), data.getSize());
    }
}

TEST (FuzzRegression, KeptInputsOfEveryTargetStillPassTheirChecks)
{
    replay ("hostState", halcyon::fuzz::hostState);
    replay ("presetFile", halcyon::fuzz::presetFile);
    replay ("favouritesFile", halcyon::fuzz::favouritesFile);
    replay ("settingsFile", halcyon::fuzz::settingsFile);
    halcyon::fuzz::shutdown();
}
} // namespace
