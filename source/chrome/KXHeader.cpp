/*
 * Lays out and paints the editor's top and bottom bars. In the top bar, getSwitchLayout derives
 * the switch's labels and body from the invisible button's bounds; paint and the click handler
 * both use it, so the areas that react are the ones drawn. The skin itself lives in the processor:
 * a click writes it there and paint reads it back. A change of the update notice runs resized,
 * which shows or hides the icon. In the bottom bar, placeValue sets the value behind the help text
 * and runs again whenever a text or the size changes.
 */
#include "chrome/KXHeader.h"

#include "common/KXFonts.h"
#include "artwork/EditorArtwork.h"
#include "processor/HalcyonC480Processor.h"
#include "update/UpdateStatus.h"

#include <ArtworkData.h>

namespace
{
const juce::Colour barColour (0xff222222);
const juce::Colour switchColour (0xffbcbcbc);
const juce::Colour helpTextColour (0xfffaf3e3);
constexpr float kerning = 0.15f;
} // namespace

KXLogo::KXLogo (const juce::String& name)
    : KXFadingButton (HALCYON_ARTWORK (KXHeaderLogo_png))
{
    setName (name);
}

KXAdvancedButton::KXAdvancedButton()
    : juce::ImageButton (juce::String())
{
    setToggleable (true);
    // The button flips its own toggle before onClick runs, so the header's handler decides from
    // the processor's state and not from the toggle.
    setClickingTogglesState (true);
    setToggleState (false, juce::dontSendNotification);
}

//==============================================================================
KXHeader::KXHeader (HalcyonC480Processor& p, std::unique_ptr<juce::Component> presetBar, double barWidthOverHeight)
    : font (juce::Font (KXFonts::interMedium()).withExtraKerningFactor (kerning))
    , updateIcon (HALCYON_ARTWORK (KXHeaderUpdateNotification_png))
    , presetBarWidthOverHeight (barWidthOverHeight)
    , processor (p)
{
    // Without a parent this is the process-wide default look-and-feel, which
    // every popup menu of the plug-in uses. Its typeface is Inter Medium, which the
    // dialogs choose as well: changing it empties JUCE's typeface cache, which every
    // editor of the process would then fill again.
    auto& defaults = getLookAndFeel();
    defaults.setDefaultSansSerifTypeface (KXFonts::interMedium());
    defaults.setColour (juce::PopupMenu::backgroundColourId, barColour);
    defaults.setColour (juce::PopupMenu::textColourId, switchColour);
    defaults.setColour (juce::PopupMenu::headerTextColourId, switchColour);
    defaults.setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff111111));
    defaults.setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::white);

    logo = std::make_unique<KXLogo> (juce::String());
    addAndMakeVisible (*logo);

    // A click on the switch always flips the skin, whatever set MODE since the last click
    // (automation, a preset): the toggle is re-read from MODE each time. A click on the
    // word VINTAGE or MODERN chooses that skin, and changes nothing when it is on show.
    advancedButton = std::make_unique<KXAdvancedButton>();
    advancedButton->setToggleState (processor.getGuiState(), juce::dontSendNotification);
    advancedButton->onClick = [this]
    {
        const auto layout = getSwitchLayout();
        auto vintage = ! processor.getGuiState();
        // Taking the position also clears it, so a later click made without the mouse finds none
        // and simply flips the skin. The press is in the button's coordinates and the layout in
        // the header's; adding the button's position brings them together. A press on the body,
        // between the labels, keeps the flip.
        if (const auto pressed = advancedButton->takePressPosition())
        {
            const auto at = *pressed + advancedButton->getPosition();
            if (layout.vintageLabel.contains (at))
                vintage = true;
            else if (layout.modernLabel.contains (at))
                vintage = false;
        }
        if (vintage == processor.getGuiState())
            return;

        processor.setGuiState (vintage);
        advancedButton->setToggleState (processor.getGuiState(), juce::dontSendNotification);
        if (auto* parent = getParentComponent())
            parent->repaint();
        repaint();
    };
    addAndMakeVisible (*advancedButton);

    updateButton = std::make_unique<KXPictureButton> (updateIcon, Artwork(), KXPictureButton::Opacities { 0.8f, 0.8f, 0.8f });
    // Added without being shown; resized makes it visible once a newer version is known.
    addChildComponent (*updateButton);

    presetPanel = std::move (presetBar);
    addAndMakeVisible (*presetPanel);

    // Linked last, because a change calls resized, which uses every child made above.
    updateStatus.referTo (processor.updateNoticeValue);
    updateStatus.addListener (this);
}

KXHeader::~KXHeader()
{
    // Comes first, since a change heard later would run resized on children that are gone.
    updateStatus.removeListener (this);
    updateButton.reset();
    presetPanel.reset();
    advancedButton.reset();
    logo.reset();
}

void KXHeader::setLogoCallback (const std::function<void()>& callback)
{
    logo->onClick = callback;
}

void KXHeader::setUpdateCallback (const std::function<void()>& callback)
{
    updateButton->onClick = callback;
}

void KXHeader::resized()
{
    // For a bar 66 high, t is 22: each side loses 22, top and bottom lose 11, and a height of 44
    // remains. The switch button is then 471 wide (10.711 * 44 = 471.3, cut).
    const auto t = getHeight() / 3;
    auto area = getLocalBounds().reduced (t, t / 2);

    // Centred in the area before the logo and the switch take their parts, so their widths do not
    // shift it.
    const auto panelWidth = (int) (presetBarWidthOverHeight * area.getHeight());
    presetPanel->setBounds (juce::Rectangle<int> (panelWidth, area.getHeight()).withCentre (area.getCentre()));

    const auto logoWidth = (int) (logo->getWidthOverHeight() * area.getHeight() + 4);
    // Four pixels taller than the area and moved down by 4: it starts 2 below the area's top and
    // ends 6 below its bottom.
    logo->setBounds (area.removeFromLeft (logoWidth).withSizeKeepingCentre (logoWidth, area.getHeight() + 4).translated (0, 4));

    advancedButton->setBounds (area.removeFromRight ((int) (KXAdvancedButton::getWidthOverHeight() * area.getHeight())));

    // Decided here because valueChanged also leads here, so the icon comes and goes without a
    // change of size.
    const auto newerVersionKnown = updateStatusOf (updateStatus.getValue()) == UpdateStatus::newerVersion;
    updateButton->setVisible (newerVersionKnown);
    if (newerVersionKnown)
    {
        area.removeFromLeft ((int) (t * 0.6666666666666666));
        const auto iconWidth = (int) (updateButton->getWidthOverHeight() * area.getHeight() * 0.6);
        updateButton->setBounds (area.removeFromLeft (iconWidth).translated (0, -2));
    }
}

// Splits the button's bounds, in the header's coordinates, into label, knob room and label. For a
// button 471 by 44 the knob room is 2 * 44 + 4 = 92, and the left label gets (471 - 92) / 2 =
// 189.5, cut to 189. The right one gets 282 - 92 = 190. The body, a fixed 55 by 33, sits in the
// middle of the 92 left over.
KXHeader::SwitchLayout KXHeader::getSwitchLayout() const
{
    auto r = advancedButton->getBounds();
    const auto knobRoom = 2.0 * r.getHeight() + 4.0;

    SwitchLayout layout;
    layout.vintageLabel = r.removeFromLeft ((int) ((r.getWidth() - knobRoom) / 2.0)).translated (-1, 0);
    // By now r has lost the left label, so all of its width beyond the knob room belongs to this
    // one and is not halved again.
    layout.modernLabel = r.removeFromRight ((int) (r.getWidth() - knobRoom)).translated (5, 0);
    layout.body = r.reduced (8).withSizeKeepingCentre (55, 33);
    return layout;
}

void KXHeader::paint (juce::Graphics& g)
{
    g.fillAll (barColour);

    const auto layout = getSwitchLayout();
    g.setFont (font.withHeight (38.0f));
    g.setColour (switchColour);

    auto body = layout.body.toFloat();
    g.drawRoundedRectangle (body, 2.0f, 2.0f);
    // Leaves a gap inside the outline: 51 by 29 for the 55 by 33 body, of which the knob fills
    // half the width, 25.5.
    body = body.reduced (2.0f);

    // The knob sits on the active side and that side's name is bright.
    const auto vintage = processor.getGuiState();
    g.fillRoundedRectangle (vintage ? body.removeFromLeft (body.getWidth() / 2.0f) : body.removeFromRight (body.getWidth() / 2.0f), 2.0f);

    auto drawLabel = [&g] (const juce::String& text, juce::Rectangle<int> area, juce::Justification justification, bool active)
    {
        g.setOpacity (active ? 1.0f : 0.5f);
        g.drawFittedText (text, area, justification, 1);
    };
    // Both names are justified towards the switch, so their distance from it does not depend on
    // their length.
    drawLabel (vintage ? "VINTAGE" : "MODERN", vintage ? layout.vintageLabel : layout.modernLabel, vintage ? juce::Justification::centredRight : juce::Justification::centredLeft, true);
    drawLabel (vintage ? "MODERN" : "VINTAGE", vintage ? layout.modernLabel : layout.vintageLabel, vintage ? juce::Justification::centredLeft : juce::Justification::centredRight, false);
}

//==============================================================================
KXFooter::KXFooter (HalcyonC480Processor&)
    : logoImage (HALCYON_ARTWORK (KXFooterLogo_png))
    , font (KXFonts::medium (38.0f))
{
    logoComponent = std::make_unique<KXPicture> (logoImage);
    logoComponent->setAlpha (0.8f);
    addAndMakeVisible (*logoComponent);

    helpLabel = std::make_unique<juce::Label>();
    helpLabel->setColour (juce::Label::textColourId, helpTextColour);
    helpLabel->setJustificationType (juce::Justification::centredLeft);
    helpLabel->setFont (font.withExtraKerningFactor (kerning));
    // Keeps the text from being squeezed: placeValue measures it at full width, and a narrower
    // drawing would end well before the value.
    helpLabel->setMinimumHorizontalScale (1.0f);
    addAndMakeVisible (*helpLabel);

    valueLabel = std::make_unique<juce::Label>();
    valueLabel->setColour (juce::Label::textColourId, helpTextColour.withAlpha (0.6f));
    valueLabel->setJustificationType (juce::Justification::centredLeft);
    valueLabel->setFont (font.withExtraKerningFactor (kerning));
    valueLabel->setMinimumHorizontalScale (1.0f);
    // This label lies over the help label, so it lets the mouse through.
    valueLabel->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (*valueLabel);
}

void KXFooter::paint (juce::Graphics& g)
{
    g.fillAll (barColour);
}

void KXFooter::resized()
{
    auto area = getLocalBounds().reduced (24, 2);

    const auto size = EditorArtwork::pictureSize (logoImage);
    const auto ratio = (double) size.x / (double) size.y;
    // Twice the width the picture needs at this height, and taken off first so that neither label
    // runs under the logo.
    logoComponent->setBounds (area.removeFromRight ((int) (ratio * (area.getHeight() * 2))));

    // For a footer 66 high this gives 38, the size the font was made with.
    helpLabel->setFont (font.withExtraKerningFactor (kerning).withHeight ((float) getHeight() * 0.57575756f));
    helpLabel->setBounds (area);
    valueLabel->setFont (helpLabel->getFont());
    // Comes last, as it measures with the font and bounds set just above.
    placeValue();
}

void KXFooter::setHelpText (const juce::String& text)
{
    helpLabel->setText (text, juce::dontSendNotification);
    placeValue();
}

void KXFooter::setValueText (const juce::String& text)
{
    valueLabel->setText (text, juce::dontSendNotification);
    placeValue();
}

void KXFooter::placeValue()
{
    // Two spaces' width after the help text's end, within the help line.
    const auto helpFont = helpLabel->getFont();
    const auto gap = helpFont.getStringWidthFloat ("  ");
    // With the label at 24, a border of 5, a text 200.3 wide and a gap of 20, the value's label
    // starts at 24 + 5 + 221 = 250. Its own left border comes on top of that.
    const auto left = helpLabel->getX() + helpLabel->getBorderSize().getLeft() + (int) std::ceil (helpFont.getStringWidthFloat (helpLabel->getText()) + gap);
    // A help text that fills the line leaves the value's label with no width, rather than pushing
    // it past the line's end.
    valueLabel->setBounds (helpLabel->getBounds().withLeft (juce::jmin (left, helpLabel->getRight())));
}
