#pragma once

// One processed block of a stereo sine, for the tests and fuzz targets that check what a
// processor gives after it has taken some input.

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace halcyon::test
{
/** Runs one block of a 0.5-amplitude sine (`step` radians per sample) on both channels
    through the processor and returns it. */
inline juce::AudioBuffer<float> processSineBlock (juce::AudioProcessor& processor, int length, float step)
{
    juce::AudioBuffer<float> block (2, length);
    for (int i = 0; i < length; ++i)
        for (int c = 0; c < 2; ++c)
            block.setSample (c, i, 0.5f * std::sin ((float) i * step));
    juce::MidiBuffer midi;
    processor.processBlock (block, midi);
    return block;
}

/** Whether every sample of the buffer is finite. */
inline bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;
    return true;
}
} // namespace halcyon::test
