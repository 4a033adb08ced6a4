#pragma once

#include "editor/HalcyonComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

class HalcyonC480Processor;

/** The plug-in's window: the main panel drawn at its design size, 3000 × 740,
    and scaled with one transform into a resizable window of the same shape.
    The scale is remembered in the shared settings file, so every new window
    of any instance opens at the size last chosen. */
class HalcyonAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    static constexpr int minimumWidth = 600, minimumHeight = 185;
    static constexpr int maximumWidth = 2000, maximumHeight = 493;
    static constexpr float defaultScale = 0.4f;
    static constexpr const char* sizeRatioKey = "sizeRatio";

    explicit HalcyonAudioProcessorEditor (HalcyonC480Processor&);
    ~HalcyonAudioProcessorEditor() override;

    void resized() override;
    /** Once on screen, the first paint is not left to wait for the window's repaint timer. */
    void parentHierarchyChanged() override;

    HalcyonComponent& getMainPanel() noexcept { return mainPanel; }
    HalcyonEditor& getFrontPanel() noexcept { return mainPanel.getFrontPanel(); }

    /** A stored scale made safe: within what the window allows, 0.4 when it is no number. */
    static float limitScale (double stored);

private:
    HalcyonComponent mainPanel;
    juce::ApplicationProperties* settings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HalcyonAudioProcessorEditor)
};
