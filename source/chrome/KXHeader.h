#pragma once

#include "chrome/KXFadingButton.h"
#include "chrome/KXPicture.h"

#include <optional>
#include <utility>

class HalcyonC480Processor;

/** The header's logo: opens the drop-down menu. */
class KXLogo : public KXFadingButton
{
public:
    explicit KXLogo (const juce::String& name);

    void resized() override {}
};

/** An invisible, clickable toggle lying over the skin switch the header paints, its
    two labels included. */
class KXAdvancedButton : public juce::ImageButton
{
public:
    KXAdvancedButton();

    static double getWidthOverHeight() { return 10.711225364181663; }

    /** Where the mouse pressed for the click being handled, in the button's coordinates;
        nothing for a click that no mouse made. Reading it forgets it. */
    std::optional<juce::Point<int>> takePressPosition() { return std::exchange (pressedAt, std::nullopt); }

    void mouseDown (const juce::MouseEvent& event) override
    {
        pressedAt = event.getPosition();
        juce::ImageButton::mouseDown (event);
    }

protected:
    void paintButton (juce::Graphics&, bool, bool) override {}

private:
    std::optional<juce::Point<int>> pressedAt;
};

/** The bar across the top: logo, update notice, preset bar and the skin switch.
    Creating it styles the default look-and-feel's popup menus and typeface.

    The preset bar is handed in by whoever builds the editor, with its width over
    height; the header owns it and centres it. */
class KXHeader : public juce::Component
    , private juce::Value::Listener
{
public:
    KXHeader (HalcyonC480Processor& processor, std::unique_ptr<juce::Component> presetBar, double presetBarWidthOverHeight);
    ~KXHeader() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    void setLogoCallback (const std::function<void()>& callback);
    void setUpdateCallback (const std::function<void()>& callback);

    KXLogo& getLogo() noexcept { return *logo; }
    KXAdvancedButton& getSkinSwitch() noexcept { return *advancedButton; }
    juce::Component& getPresetBar() noexcept { return *presetPanel; }
    juce::ImageButton& getUpdateButton() noexcept { return *updateButton; }

    /** Where the switch's two labels and its body are painted, for the current bounds. */
    struct SwitchLayout
    {
        juce::Rectangle<int> vintageLabel, modernLabel, body;
    };
    SwitchLayout getSwitchLayout() const;

private:
    void valueChanged (juce::Value&) override { resized(); }

    juce::Value updateStatus;
    juce::Font font;
    Artwork updateIcon;
    std::unique_ptr<KXLogo> logo;
    std::unique_ptr<KXAdvancedButton> advancedButton;
    std::unique_ptr<juce::Component> presetPanel;
    double presetBarWidthOverHeight;
    std::unique_ptr<KXPictureButton> updateButton;
    HalcyonC480Processor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KXHeader)
};

/** The bar across the bottom: the hovered control's help text and a small logo. */
class KXFooter : public juce::Component
{
public:
    explicit KXFooter (HalcyonC480Processor& processor);

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Shows a help text on the left (the empty text clears the line). */
    void setHelpText (const juce::String& text);

    /** Shows a control's value right after the help text (the empty text clears it). */
    void setValueText (const juce::String& text);

    juce::Label& getHelpLabel() noexcept { return *helpLabel; }
    juce::Label& getValueLabel() noexcept { return *valueLabel; }
    KXPicture& getLogo() noexcept { return *logoComponent; }

private:
    Artwork logoImage;
    std::unique_ptr<KXPicture> logoComponent;
    std::unique_ptr<juce::Label> helpLabel, valueLabel;
    juce::Font font;

    void placeValue();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KXFooter)
};
