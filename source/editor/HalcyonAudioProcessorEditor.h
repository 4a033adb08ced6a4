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

    /** The widest window of the design's shape that fits a screen's work area (in the
        desktop's logical pixels, which at a desktop scale of 2 are two physical pixels),
        leaving room for a host's window frame; never more than `maximumWidth`. */
    static int widthToFit (juce::Rectangle<int> workArea);

    /** Makes the window's limits those of a screen's work area and, if the window is larger,
        shrinks it to the largest size that fits. The size remembered for the next window is
        left as it was: a window opened on a larger screen opens larger again. */
    void fitToScreen (juce::Rectangle<int> workArea);

private:
    /** The work area of the screen the window is on (or, before it is on one, of the screen
        under the pointer, where a host opens it); empty without a display. */
    juce::Rectangle<int> currentWorkArea() const;

    HalcyonComponent mainPanel;
    juce::ApplicationProperties* settings;
    bool fitting = false; // a size change made to fit the screen, not chosen by the user
    int widthCap = maximumWidth; // the widest window the screen it is on takes

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HalcyonAudioProcessorEditor)
};
