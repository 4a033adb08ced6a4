// What a host or a desktop may throw at the processor: any announced block
// size, and the XDG base-directory rules for where the data folder lives.

#include "TestSupport.h"
#include "processor/HalcyonC480Processor.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
/** Sets an environment variable for the scope, then restores it. */
class ScopedEnvironment
{
public:
    ScopedEnvironment (const char* variableName, const char* value)
        : name (variableName)
    {
        if (const auto* old = std::getenv (name))
            previous = old;
        if (value != nullptr)
            setenv (name, value, 1);
        else
            unsetenv (name);
    }

    ~ScopedEnvironment()
    {
        if (previous)
            setenv (name, previous->c_str(), 1);
        else
            unsetenv (name);
    }

private:
    const char* name;
    std::optional<std::string> previous;
};

TEST (DataFolder, FollowsXdgConfigHomeWhenItIsAnAbsolutePath)
{
    const auto home = juce::File ("~").getFullPathName();
    const auto suffix = "/Kaleidobox/Halcyon 480 Levelkeeper";
    const std::pair<const char*, juce::String> cases[] = {
        { "/srv/configs/alice", "/srv/configs/alice" + juce::String (suffix) },
        { nullptr, home + "/.config" + suffix },
        { "", home + "/.config" + suffix },
        { "relative/config", home + "/.config" + suffix },
    };
    for (const auto& [value, expected] : cases)
    {
        ScopedEnvironment xdg ("XDG_CONFIG_HOME", value);
        EXPECT_EQ (HalcyonC480Processor::location().getFullPathName(), expected) << (value != nullptr ? value : "(unset)");
    }

    // The test main points it at the private home, and every file goes there.
    EXPECT_EQ (HalcyonC480Processor::location().getFullPathName(), juce::String (std::getenv ("XDG_CONFIG_HOME")) + suffix);
}

TEST (BlockSizes, AnyAnnouncedBlockSizeStillProcessesEveryLaterBlock)
{
    // The same signal through an instance prepared with a sensible size is the reference.
    auto run = [] (int announced)
    {
        HalcyonC480Processor processor;
        processor.setRateAndBufferSizeDetails (48000.0, announced);
        processor.prepareToPlay (48000.0, announced);
        processor.getParameterTree().getParameter ("INPUT")->setValueNotifyingHost (0.9f);

        juce::AudioBuffer<float> out (2, 0);
        juce::MidiBuffer midi;
        std::vector<float> result;
        for (int n = 0; n < 20; ++n)
        {
            juce::AudioBuffer<float> block (2, 512);
            for (int i = 0; i < 512; ++i)
                for (int c = 0; c < 2; ++c)
                    block.setSample (c, i, 0.8f * std::sin ((float) (n * 512 + i) * 0.05f));
            processor.processBlock (block, midi);
            result.insert (result.end(), block.getReadPointer (0), block.getReadPointer (0) + 512);
        }
        return result;
    };

    const auto reference = run (512);
    for (int announced : { 0, 1, 64, 4096 })
    {
        const auto out = run (announced);
        ASSERT_EQ (out.size(), reference.size());
        int different = 0;
        for (size_t i = 0; i < out.size(); ++i)
            different += out[i] != reference[i] ? 1 : 0;
        EXPECT_EQ (different, 0) << "announced " << announced;
    }
}
} // namespace
