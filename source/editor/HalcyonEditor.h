#pragma once

#include "editor/controls/FilmStripController.h"
#include "editor/meters/MeterDisplay.h"

class HalcyonC480Processor;

/** The front panel: the 3000 × 600 area between header and footer. It paints
    the background of the active skin, places the nine controls and the three
    meters at the skin's design coordinates and feeds the meters every 60 ms.

    The skin is read from MODE at every layout, and everything the panel draws
    follows the skin of the last layout. A MODE change made on the message thread
    (the switch, a preset) lays the panel out again as soon as the message loop
    runs; one made on another thread (host automation on the audio thread) is
    found by the timer, as are the controls' values: nothing the panel does posts
    a message, allocates or locks on the thread that changed a parameter. */
class HalcyonEditor : public juce::Component
    , private juce::Timer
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

    /** The arrows and Page Up / Down move the control under the pointer, or else the one
        with the keyboard focus (the last one clicked or reached with Tab); any other key,
        and any key while neither exists, is left to the host. */
    bool keyPressed (const juce::KeyPress& key) override;

    /** The control bound to a parameter, nullptr for any other ID. */
    FilmStripController* controlFor (const juce::String& parameterID);

    /** Where every control shows its value and takes a typed one (nullptr: nowhere). */
    void setValueDisplay (ControlValueDisplay* display);

    /** Shows the values the parameters took elsewhere, then reads the meters and repaints
        them, as the timer does. */
    void timerCallback() override;

    /** Called on the message thread after a MODE change has been laid out and repainted. */
    std::function<void()> onSkinChange;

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
    void handleAsyncUpdate() override;
    std::array<FilmStripController*, 9> controls();
    std::array<MeterDisplay*, 3> displays();
    std::array<juce::Component*, 12> children();

    HalcyonC480Processor& processor;
    bool vintageShown = false; // the skin of the last layout
    ParameterPoller modePoller;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HalcyonEditor)
};
