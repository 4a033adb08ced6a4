#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace halcyon::test
{
/** The private temporary home the test main set up for this process. */
juce::File testHome();

/** A fresh, empty folder below the test home, unique per call. */
juce::File makeScratchFolder (const juce::String& prefix);

/** True when windows can be opened (an X display, e.g. under xvfb-run). */
bool hasDisplay();

/** Runs the message loop for a while, so posted messages and timers are delivered. */
void pumpMessages (int milliseconds);

/** A play head that reports a fixed transport state. */
class FakePlayHead : public juce::AudioPlayHead
{
public:
    bool playing = false;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        return info;
    }
};
} // namespace halcyon::test
