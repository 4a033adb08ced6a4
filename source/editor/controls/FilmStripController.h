#pragma once

#include "artwork/Artwork.h"
#include "editor/controls/KXSliderWidget.h"
#include "editor/controls/PolledSliderAttachment.h"

#include <array>

/** Everything that tells one front-panel control from another. */
struct ControllerArt
{
    enum class Rule
    {
        knob, // 100 frames in 10 × 10
        selector // 3 frames stacked, rows per value in the tables below
    };

    const char* parameterID;
    Rule rule;
    Artwork vintage, modern; // each with its frame grid and, where the skin has one, its clip mask
    /** Help text shown on hover; nullptr shows the parameter's name (at most 20 characters). */
    const char* helpText;
    /** Selector only: the strip row that shows the values 0, 1 and 2, per skin. */
    std::array<int, 3> vintageRows { 0, 1, 2 }, modernRows { 0, 1, 2 };
};

/** A front-panel control: a rotary slider bound to one parameter and drawn as
    one frame of a pre-rendered film strip, in the artwork of either skin. The
    nine controls differ only in their `ControllerArt`. */
class FilmStripController : public KXSliderWidget
{
public:
    /** Draws the frame for the slider's position, from the skin `imageState` selects. */
    class SliderLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        explicit SliderLookAndFeel (const ControllerArt& art);

        void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float position, float, float, juce::Slider&) override;

        /** The frame of a skin's strip that shows a slider position. */
        int frameFor (float position, bool vintage) const;

        bool imageState = false; // true: vintage

    private:
        const ControllerArt& art;
    };

    ~FilmStripController() override;

    /** Chooses the skin (true: vintage). Neither repaints nor resizes: the editor
        sets the matching bounds and repaints. */
    void setImageState (bool vintage) { lookAndFeel.imageState = vintage; }
    bool getImageState() const noexcept { return lookAndFeel.imageState; }

    /** The control's artwork in a skin (true: vintage). */
    const Artwork& getArtwork (bool vintage) const noexcept { return vintage ? art.vintage : art.modern; }

    /** The frame it shows for its value in a skin. */
    int getShownFrame (bool vintage);

    /** A click that moves less than `clickTolerance` steps a three-position selector to its
        next position (after the last, the first), in the gesture the click makes. */
    void mouseUp (const juce::MouseEvent&) override;

    bool isSelector() const override { return art.rule == ControllerArt::Rule::selector; }

    /** The frame, and the focus ring while the control was reached with the Tab key. */
    void paint (juce::Graphics&) override;

    /** Message thread: shows a value the parameter took elsewhere (the editor's timer calls it). */
    void pollParameter() { attachment->poll(); }

protected:
    FilmStripController (juce::AudioProcessorValueTreeState& tree, juce::ActionListener& listener, const ControllerArt& art);

private:
    const ControllerArt& art;
    SliderLookAndFeel lookAndFeel;
    std::unique_ptr<PolledSliderAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilmStripController)
};

#define HALCYON_FILM_STRIP_CONTROLLER(Name)                                             \
    class Name : public FilmStripController                                             \
    {                                                                                   \
    public:                                                                             \
        static const ControllerArt art;                                                 \
        Name (juce::AudioProcessorValueTreeState& tree, juce::ActionListener& listener) \
            : FilmStripController (tree, listener, art)                                 \
        {                                                                               \
        }                                                                               \
    };

HALCYON_FILM_STRIP_CONTROLLER (HPFController)
HALCYON_FILM_STRIP_CONTROLLER (InputController)
HALCYON_FILM_STRIP_CONTROLLER (MeterController)
HALCYON_FILM_STRIP_CONTROLLER (MixController)
HALCYON_FILM_STRIP_CONTROLLER (OutputController)
HALCYON_FILM_STRIP_CONTROLLER (PadController)
HALCYON_FILM_STRIP_CONTROLLER (ReleaseController)
HALCYON_FILM_STRIP_CONTROLLER (SlopeController)
HALCYON_FILM_STRIP_CONTROLLER (OutTrimController)

#undef HALCYON_FILM_STRIP_CONTROLLER
