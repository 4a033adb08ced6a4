#pragma once

#include "editor/controls/FilmStripController.h"
#include "editor/meters/MeterDisplay.h"

class HalcyonC480Processor;

/** The front panel: the 3000 × 600 area between header and footer. It paints
    the background of the active skin, places the nine controls and the three
    meters at the skin's design coordinates and feeds the meters every 60 ms.

    The skin is never stored: it is read from MODE at every layout, and every
    paint lays the panel out again, so a MODE change from the host or a preset
    shows at the next repaint. */
class HalcyonEditor : public juce::Component
    , private juce::Timer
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

private:
    /** Decodes the artwork before the first child asks for a picture. */
    struct DecodedArtwork
    {
        DecodedArtwork();
    } decodedArtwork;

public:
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
    std::array<FilmStripController*, 9> controls();
    std::array<MeterDisplay*, 3> displays();
    std::array<juce::Component*, 12> children();

    HalcyonC480Processor& processor;
    juce::Image vintageBackground, modernBackground;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HalcyonEditor)
};
