#pragma once

#include "editor/controls/FilmStripController.h"
#include "editor/meters/MeterDisplay.h"

class HalcyonC480Processor;

/** The front panel: the 3000 × 600 area between header and footer. It paints
    the background of the active skin, places the nine controls and the three
    meters at the skin's design coordinates and feeds the meters every 60 ms.

    The skin is never stored: it is read from MODE at every layout, and the panel
    lays itself out again whenever MODE changes (from the host, a preset or the
    switch, on any thread), before it next paints. */
class HalcyonEditor : public juce::Component
    , private juce::Timer
    , private juce::AudioProcessorParameter::Listener
    , private juce::AsyncUpdater
{
public:
    static constexpr int width = 3000;
    static constexpr int height = 600;
    static constexpr int meterIntervalMs = 60;

    HalcyonEditor (HalcyonC480Processor& processor, juce::ActionListener& helpListener);
    ~HalcyonEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Reads the meters and repaints them, as the timer does. */
    void timerCallback() override;

    /** Every picture the front panel draws in a skin (true: vintage), where it draws it;
        with `shownFrames`, each asks first for the frame it shows now. */
    std::vector<PlacedArtwork> pictures (bool vintage, bool shownFrames);

    static const Artwork vintageBackground, modernBackground;

    /** The children, in construction and stacking order. */
    HPFController hpf;
    InputController input;
    MeterController meter;
    MixController mix;
    OutputController output;
    PadController pad;
    ReleaseController release;
    SlopeController slope;
    OutTrimController outTrim;
    AttackIndicator thresholdLamp;
    OLIndicator overloadLamp;
    VUMeter vuMeter;

private:
    /** Reads the meter getters and MODE into the three displays. */
    void feedMeters();
    void parameterValueChanged (int, float) override { triggerAsyncUpdate(); }
    void parameterGestureChanged (int, bool) override {}
    void handleAsyncUpdate() override;
    std::array<FilmStripController*, 9> controls();
    std::array<MeterDisplay*, 3> displays();
    std::array<juce::Component*, 12> children();

    HalcyonC480Processor& processor;
    juce::AudioProcessorParameter& modeParameter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HalcyonEditor)
};
