// A session of many instances in one process: 64 processors at once, each run,
// saved and restored on threads of their own, must each give exactly what one
// instance alone gives, and go away in any order.

#include "EditorTestSupport.h"
#include "TestSupport.h"
#include "processor/HalcyonC480Processor.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

using namespace halcyon::test;

namespace
{
constexpr int instances = 64, threads = 4, blocks = 40, blockSize = 256;

float inputFor (int instance) { return -40.0f + 0.6f * (float) instance; }

juce::AudioBuffer<float> signalBlock (int n)
{
    juce::AudioBuffer<float> block (2, blockSize);
    for (int i = 0; i < blockSize; ++i)
        for (int c = 0; c < 2; ++c)
            block.setSample (c, i, 0.7f * std::sin ((float) (n * blockSize + i) * (0.05f + 0.01f * (float) c)));
    return block;
}

/** Runs the blocks, saving and restoring the state halfway as a host may; returns the output. */
std::vector<float> runInstance (HalcyonC480Processor& processor)
{
    FakePlayHead head;
    head.playing = true;
    processor.setPlayHead (&head);
    processor.prepareToPlay (48000.0, blockSize);

    std::vector<float> out;
    juce::MidiBuffer midi;
    for (int n = 0; n < blocks; ++n)
    {
        auto block = signalBlock (n);
        processor.processBlock (block, midi);
        for (int c = 0; c < 2; ++c)
            out.insert (out.end(), block.getReadPointer (c), block.getReadPointer (c) + blockSize);

        if (n == blocks / 2)
        {
            juce::MemoryBlock state;
            processor.getStateInformation (state);
            processor.setStateInformation (state.getData(), (int) state.getSize());
        }
    }
    processor.setPlayHead (nullptr);
    return out;
}

TEST (ManyInstances, SixtyFourAtOnceShareNothingAndGoAwayInAnyOrder)
{
    std::vector<std::unique_ptr<HalcyonC480Processor>> processors;
    for (int i = 0; i < instances; ++i)
    {
        processors.push_back (std::make_unique<HalcyonC480Processor>());
        setParameter (*processors.back(), "INPUT", inputFor (i));
    }

    std::vector<std::vector<float>> outputs ((size_t) instances);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back ([&, t]
                              {
                                  for (int i = t; i < instances; i += threads)
                                      outputs[(size_t) i] = runInstance (*processors[(size_t) i]); });
    for (auto& worker : workers)
        worker.join();

    // Each one alone, one after another: exactly the same.
    for (int i = 0; i < instances; i += 7)
    {
        HalcyonC480Processor alone;
        setParameter (alone, "INPUT", inputFor (i));
        EXPECT_EQ (runInstance (alone), outputs[(size_t) i]) << "instance " << i;
    }
    EXPECT_NE (outputs[0], outputs[(size_t) instances - 1]) << "different settings, different sound";

    std::shuffle (processors.begin(), processors.end(), std::mt19937 (480));
    while (! processors.empty())
        processors.pop_back();
    pumpMessages (50);
}
} // namespace
