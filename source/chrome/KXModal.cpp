/*
 * Provides the shared frame of the dialogs and the about dialog built on it. A subclass supplies
 * the panel's width, height and fit factor; getPanelBounds() and getUnit() turn them into
 * geometry, which painting, layout and the test for outside clicks all use. Closing by button, Esc
 * or outside click hides the component rather than deleting it, so visibilityChanged() is the
 * common hook for all three. A subclass's paint() calls KXModal::paint() first and then draws on
 * top of the panel.
 */
#include "chrome/KXModal.h"

#include "common/KXFonts.h"
#include "artwork/EditorArtwork.h"
#include "processor/HalcyonC480Processor.h"

#include <ArtworkData.h>

namespace
{
// One height, about 27.7, shared by the dialog's text buttons, combo boxes and popup menus.
constexpr float dialogFontHeight = 36.0f / 1.3f;
} // namespace

// Builds the children but places nothing: the panel's size comes from pure virtual methods, which
// cannot be called until the subclass exists. The close button must be created here, because
// resized() uses it without a null check.
KXModal::KXModal()
    : logo (HALCYON_ARTWORK (KXHeaderLogo_png))
{
    // Component has a setColour() too, so the calls are qualified; they fill the look-and-feel's
    // own table, where popup menus using this look find their colours.
    juce::LookAndFeel::setColour (juce::PopupMenu::backgroundColourId, menuColour);
    juce::LookAndFeel::setColour (juce::PopupMenu::textColourId, textColour);
    juce::LookAndFeel::setColour (juce::PopupMenu::highlightedBackgroundColourId, menuColour.brighter (0.1f));
    juce::LookAndFeel::setColour (juce::PopupMenu::highlightedTextColourId, textColour);

    // Without a parent this is still the process-wide default look-and-feel.
    getLookAndFeel().setDefaultSansSerifTypeface (KXFonts::interMedium());

    setLookAndFeel (this);

    // The component keeps a bare pointer to the effect, so the shadow is held as a member and
    // detached in the destructor.
    shadow = std::make_unique<juce::DropShadowEffect>();
    setComponentEffect (shadow.get());

    // The three opacities are equal, so the button does not change strength under the mouse.
    closeButton = std::make_unique<KXPictureButton> (HALCYON_ARTWORK (KXIconX_png), Artwork(), KXPictureButton::Opacities { 1.0f, 1.0f, 1.0f });
    closeButton->onClick = [this]
    { setVisible (false); };
    addAndMakeVisible (*closeButton);
    setWantsKeyboardFocus (true);
}

void KXModal::mouseDown (const juce::MouseEvent& event)
{
    // Both the panel and the event position are in the dialog's own coordinates. A press inside
    // the panel does nothing here.
    if (! getPanelBounds().contains (event.getPosition()))
        setVisible (false);
}

bool KXModal::keyPressed (const juce::KeyPress& key)
{
    // Returning false lets other keys travel on to the parent component.
    if (key != juce::KeyPress::escapeKey)
        return false;
    setVisible (false);
    return true;
}

void KXModal::visibilityChanged()
{
    // This also runs when the dialog is hidden, and focus can be taken only by a component that is
    // really on screen, hence isShowing() and not isVisible().
    if (isShowing())
        grabKeyboardFocus();
}

// The shadow member and the look-and-feel base are both destroyed before the Component base, so
// the component must let go of its pointers to them first.
KXModal::~KXModal()
{
    setLookAndFeel (nullptr);
    setComponentEffect (nullptr);
}

// Scales with the longer side: a 1200 x 800 dialog with a fit of 0.5 gives 1200 * 0.03 * 0.5 = 18
// pixels.
double KXModal::getUnit()
{
    return juce::jmax (getWidth(), getHeight()) * 0.03 * getImplicitFit();
}

juce::Rectangle<int> KXModal::getPanelBounds()
{
    // For the about dialog, 1200 x 800 gives a panel of 300 x 520 with its top left corner at
    // (450, 140).
    return getLocalBounds().withSizeKeepingCentre ((int) getImplicitWidth(), (int) getImplicitHeight());
}

// The order matters: the dimming covers the whole component, then the panel goes over it, then the
// logo. The logo's box starts one unit below the panel's top and is 1.5 units high.
void KXModal::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (0.4f));

    const auto panel = getPanelBounds();
    const auto unit = (float) juce::jmax (getWidth(), getHeight()) * 0.03f * (float) getImplicitFit();
    g.setColour (panelColour.withAlpha (0.8f));
    g.fillRoundedRectangle (panel.toFloat(), unit);

    // Drawn with the panel colour's opacity, 0.8.
    EditorArtwork::drawWithin (g, logo, juce::Rectangle<int> (0, (int) (panel.getY() + unit), getWidth(), (int) (1.5f * unit)).toFloat(), juce::RectanglePlacement::centred, 0.8f);
}

void KXModal::resized()
{
    const auto panel = getPanelBounds();
    const auto unit = getUnit();
    // A square of one unit, one unit in from the panel's top and right edges. With the panel's
    // right edge at 750, its top at 140 and a unit of 18, it lands at (714, 158).
    closeButton->setBounds ((int) (panel.getRight() - 2 * unit), (int) (panel.getY() + unit), (int) unit, (int) unit);
}

juce::Font KXModal::getTextButtonFont (juce::TextButton&, int)
{
    return KXFonts::medium (dialogFontHeight);
}

juce::Font KXModal::getComboBoxFont (juce::ComboBox&)
{
    return KXFonts::medium (dialogFontHeight);
}

juce::Font KXModal::getPopupMenuFont()
{
    return KXFonts::medium (dialogFontHeight);
}

// Replaces whatever the pointer held before; the caller owns the button, the dialog merely shows
// it. The fonts and background come from this object through setLookAndFeel().
void KXModal::initTextButton (std::unique_ptr<juce::TextButton>& button, const juce::String& text, const KX_ButtonColour& style)
{
    button = std::make_unique<juce::TextButton> (text);
    button->setButtonText (text);

    struct Style
    {
        juce::Colour background, backgroundOn, text, outline;
    };
    // Clear is the fallback for a style that is neither Light nor Alert: it has no fill until the
    // button is on, just text and a faint outline.
    const auto chosen = style == Light   ? Style { textColour, textColour.darker (0.5f), panelColour, panelColour }
                        : style == Alert ? Style { alertColour.darker (0.5f), alertColour.darker (0.5f), panelColour, panelColour }
                                         : Style { clearColour, textColour, textColour, textColour.withAlpha (0.7f) };
    button->setColour (juce::TextButton::buttonColourId, chosen.background);
    button->setColour (juce::TextButton::buttonOnColourId, chosen.backgroundOn);
    button->setColour (juce::TextButton::textColourOffId, chosen.text);
    button->setColour (juce::TextButton::textColourOnId, chosen.text);
    button->setColour (juce::ComboBox::outlineColourId, chosen.outline);

    button->setLookAndFeel (this);
    button->toFront (true);
    button->setAlwaysOnTop (true);
    addAndMakeVisible (*button);
}

void KXModal::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour, bool highlighted, bool down)
{
    // The corner is 1.25 % of the panel's width, 3.75 pixels on a panel 300 wide.
    const auto corner = (float) (getImplicitWidth() * 0.012500000186264515);
    const auto bounds = button.getLocalBounds().toFloat().reduced (0.5f);

    auto colour = backgroundColour.withMultipliedSaturation (button.hasKeyboardFocus (true) ? 1.3f : 0.9f)
                      .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);
    // A press wins over hovering and shifts the colour further, 0.2 against 0.05.
    if (down || highlighted)
        colour = colour.contrasting (down ? 0.2f : 0.05f);

    g.setColour (colour);
    g.fillRoundedRectangle (bounds, corner);
    // initTextButton() stores the outline under this combo box ID, so both places must use the
    // same one.
    g.setColour (button.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (bounds.reduced (1.1f), corner, 4.0f);
}

//==============================================================================
const char* const KXAboutModal::tagline = "Designed and built by Kaleidobox in Berlin";

KXAboutModal::KXAboutModal()
    : productLogo (HALCYON_ARTWORK (halcyon_logo_png))
{
}

juce::String KXAboutModal::getTitle()
{
    // The argument is a set of characters, not a prefix: leading K, X and space characters go, in
    // any order, up to the first other character.
    return juce::String (HalcyonC480Processor::pluginName).trimCharactersAtStart ("KX ") + " v" + HalcyonC480Processor::versionString;
}

void KXAboutModal::paint (juce::Graphics& g)
{
    KXModal::paint (g);

    // The panel is 0.65 of the dialog's height, so dividing by 0.65 makes the font 3.5 % of the
    // whole height: 28 for 800.
    g.setFont (KXFonts::medium ((float) (getImplicitHeight() * 0.035 / 0.65)));
    g.setColour (textColour);

    const auto size = EditorArtwork::pictureSize (productLogo);
    const auto w = size.x, h = size.y;
    // The box is an eighth of the picture's width and a third of its height; moving it left by
    // half its own width centres it.
    EditorArtwork::drawWithin (g, productLogo, juce::Rectangle<int> ((int) (getLocalBounds().getCentreX() + (w / 8) * -0.5), 225, w / 8, h / 3).toFloat(), juce::RectanglePlacement::centred, 1.0f);

    g.drawText (getTitle(), 0, 450, getWidth(), 36, juce::Justification::centred, true);
    g.drawText (tagline, 0, 505, getWidth(), 36, juce::Justification::centred, true);
}
