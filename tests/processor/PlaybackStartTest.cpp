// What a user hears when playback starts: the first block plays at the set
// levels, with no fade-in from the parameter smoothers, in both voicings, mono
// and stereo; switching bypass during playback never counts as a start; and a
// bypassed mono-to-stereo instance gives the input on both outputs.

#include "TestSupport.h"
#include "processor/HalcyonC480Processor.h"

#include <gtest/gtest.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 480;
constexpr int oneMs = 48;

struct Player
{
    Player (bool vintage, bool stereo)
    {
        const auto set = stereo ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::mono();
        processor.setBusesLayout ({ { set }, { set } });
        processor.setGuiState (vintage);
        processor.setPlayHead (&head);
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    ~Player() { processor.setPlayHead (nullptr); }

    /** Plays `seconds` of a 1 kHz sine at `peakDbfs`, continuing its phase, and returns channel 0. */
    std::vector<float> play (float peakDbfs, double seconds, bool bypassed = false)
    {
        const auto gain = juce::Decibels::decibelsToGain (peakDbfs);
        std::vector<float> out;
        juce::AudioBuffer<float> block (processor.getTotalNumOutputChannels(), blockSize);
        juce::MidiBuffer midi;
        for (int n = 0; n < (int) (seconds * sampleRate) / blockSize; ++n)
        {
            for (int i = 0; i < blockSize; ++i)
                for (int c = 0; c < block.getNumChannels(); ++c)
                    block.setSample (c, i, gain * std::sin (juce::MathConstants<float>::twoPi * 1000.0f * (float) (position + i) / (float) sampleRate));
            position += blockSize;
            if (bypassed)
                processor.processBlockBypassed (block, midi);
            else
                processor.processBlock (block, midi);
            out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);
        }
        return out;
    }

    halcyon::test::FakePlayHead head;
    HalcyonC480Processor processor;
    juce::int64 position = 0;
};

double rmsDb (const std::vector<float>& x, size_t start, size_t length)
{
    double sum = 0.0;
    for (size_t i = start; i < start + length; ++i)
        sum += (double) x[i] * x[i];
    return 10.0 * std::log10 (sum / (double) length + 1.0e-30);
}

TEST (PlaybackStart, TheFirstBlockPlaysAtTheSetLevels)
{
    for (bool vintage : { true, false })
        for (bool stereo : { true, false })
        {
            SCOPED_TRACE (juce::String (vintage ? "vintage " : "modern ") + (stereo ? "stereo" : "mono"));

            for (float level : { -40.0f, -12.0f })
            {
                Player player (vintage, stereo);
                player.play (level, 0.2); // stopped: the transport has not started
                player.head.playing = true;
                const auto out = player.play (level, 0.5);
                const auto steady = rmsDb (out, out.size() - 4800, 4800);

                if (level == -40.0f)
                {
                    // Below the threshold nothing but the levels acts: the first 10 ms are the steady level.
                    EXPECT_NEAR (rmsDb (out, 0, 10 * oneMs), steady, 0.1);
                }
                else
                {
                    // Compressed, only the detectors' own attack from their cleared state remains.
                    for (size_t ms = 0; ms < 50; ++ms)
                        EXPECT_NEAR (rmsDb (out, ms * oneMs, oneMs), steady, 2.0) << "millisecond " << ms;
                }
            }
        }
}

TEST (PlaybackStart, SwitchingBypassDuringPlaybackIsNoStart)
{
    // Bypassed for a moment in mid-song: the state carries on, as a reset would
    // clear the meter and the detectors and drop the needle.
    Player toggled (true, true);
    toggled.head.playing = true;
    toggled.play (-12.0f, 0.5);
    const auto before = toggled.processor.getMeterValue();
    toggled.play (-12.0f, 0.1, true);
    toggled.play (-12.0f, 0.01);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (toggled.processor.getMeterValue()), juce::Decibels::gainToDecibels (before), 0.5);

    // Started while bypassed, then enabled: the start was heard while bypassed,
    // and enabling plays on from it exactly as an enabled start would.
    Player enabledLater (true, true);
    enabledLater.head.playing = true;
    enabledLater.play (-12.0f, 0.2, true);
    const auto out = enabledLater.play (-12.0f, 0.5);
    Player startedEnabled (true, true);
    startedEnabled.head.playing = true;
    const auto expected = startedEnabled.play (-12.0f, 0.5);
    EXPECT_NEAR (rmsDb (out, 0, 10 * oneMs), rmsDb (expected, 0, 10 * oneMs), 0.01);
}

TEST (PlaybackStart, BypassedMonoToStereoGivesTheInputOnBothOutputs)
{
    HalcyonC480Processor processor;
    ASSERT_TRUE (processor.setBusesLayout ({ { juce::AudioChannelSet::mono() }, { juce::AudioChannelSet::stereo() } }));
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> block (2, blockSize);
    for (int i = 0; i < blockSize; ++i)
    {
        block.setSample (0, i, 0.25f * std::sin ((float) i * 0.1f));
        block.setSample (1, i, 123.0f); // whatever the host left there
    }
    const auto input = block;
    juce::MidiBuffer midi;
    processor.processBlockBypassed (block, midi);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (block.getSample (c, i), input.getSample (0, i)) << "channel " << c << " sample " << i;
}
} // namespace
