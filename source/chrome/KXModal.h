#pragma once

#include "chrome/KXPictureButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The base of the full-panel dialogs: dims the editor behind it, draws a
    rounded dark panel with the maker's logo and a close button, and is the
    look-and-feel of its own buttons. Subclasses give the panel's size. */
class KXModal : public juce::Component
    , public juce::LookAndFeel_V4
{
public:
    enum KX_ButtonColour
    {
        Clear = 0,
        Light = 1,
        Alert = 2
    };

    ~KXModal() override;

    virtual double getImplicitWidth() = 0;
    virtual double getImplicitHeight() = 0;
    virtual double getImplicitFit() = 0;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** A click on the dimmed editor outside the panel closes the dialog, as Esc does. */
    void mouseDown (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    /** Shown, the dialog takes the keyboard focus, so that Esc reaches it. */
    void visibilityChanged() override;

    juce::Font getTextButtonFont (juce::TextButton&, int) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Font getPopupMenuFont() override;
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool highlighted, bool down) override;

    /** The dialog's panel within its bounds. */
    juce::Rectangle<int> getPanelBounds();
    KXPictureButton& getCloseButton() noexcept { return *closeButton; }

protected:
    KXModal();

    /** Creates a text button in one of the three styles, as a child of the dialog. */
    void initTextButton (std::unique_ptr<juce::TextButton>& button, const juce::String& text, const KX_ButtonColour& style);

    /** The corner and margin unit of the panel. */
    double getUnit();

    juce::Colour textColour { 0xfffaf3e3 }, panelColour { 0xff222222 }, menuColour { 0xff222222 }, alertColour { 0xffff8677 };
    juce::Colour clearColour = juce::Colours::black.withAlpha (0.0f);

private:
    std::unique_ptr<KXPictureButton> closeButton;
    std::unique_ptr<juce::DropShadowEffect> shadow;
    Artwork logo;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KXModal)
};

/** The about dialog: the product's artwork, its name with the version, and the maker's line. */
class KXAboutModal : public KXModal
{
public:
    KXAboutModal();

    void paint (juce::Graphics&) override;
    void resized() override { KXModal::resized(); }

    double getImplicitWidth() override { return getWidth() * 0.25; }
    double getImplicitHeight() override { return getHeight() * 0.65; }
    double getImplicitFit() override { return 0.5; }

    /** "Halcyon 480 Levelkeeper v1.0.2". */
    static juce::String getTitle();
    static const char* const tagline;

private:
    Artwork productLogo;
};
