#pragma once

#include "editor/HalcyonEditor.h"

#include <juce_audio_processors/juce_audio_processors.h>

class HalcyonC480Processor;

/** The plug-in's window: the front panel drawn at its design size and scaled
    with one transform into a resizable window of the design's aspect ratio. */
class HalcyonAudioProcessorEditor : public juce::AudioProcessorEditor
    , private juce::ActionListener
{
public:
    static constexpr int minimumWidth = 600;
    static constexpr int maximumWidth = 2000;
    static constexpr float defaultScale = 0.4f;

    explicit HalcyonAudioProcessorEditor (HalcyonC480Processor&);
    ~HalcyonAudioProcessorEditor() override;

    void resized() override;

    HalcyonEditor& getFrontPanel() noexcept { return frontPanel; }

private:
    void actionListenerCallback (const juce::String&) override {}

    HalcyonEditor frontPanel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HalcyonAudioProcessorEditor)
};
