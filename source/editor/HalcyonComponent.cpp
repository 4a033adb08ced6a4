/*
 * Assembles the window's layers, wires their callbacks to each other and lays them out on a fixed
 * canvas of 3000 × 740 design pixels. Help texts arrive as action messages or through callbacks
 * and end in the footer. The update status comes through a juce::Value and, together with a flag
 * in the settings file, decides whether the update dialog opens. Changes of scale and skin go to
 * the picture schedule, which asks the front panel for its pictures.
 */
#include "editor/HalcyonComponent.h"

#include "artwork/EditorArtwork.h"
#include "common/KXPlatform.h"
#include "processor/HalcyonC480Processor.h"

namespace
{
constexpr float menuScale = 1.2f;

bool updateNoticeArmed (juce::ApplicationProperties& properties)
{
    auto* settings = properties.getCommonSettings (true);
    return settings != nullptr && settings->getBoolValue (KXUpdateManager::settingsKey, false);
}

/** The header with the preset bar it centres; the chrome knows the bar only as a component. */
KXHeader makeHeader (HalcyonC480Processor& processor)
{
    // The ratio is read before the pointer is moved: inside the call's argument list the move
    // could come first and leave presetBar null.
    auto presetBar = std::make_unique<KXPresetPanel> (processor.getPresetManager());
    const auto widthOverHeight = presetBar->getWidthOverHeight();
    return KXHeader (processor, std::move (presetBar), widthOverHeight);
}
} // namespace

const char* const HalcyonComponent::skinSwitchHelp = "Mode: Vintage or Modern voicing (attack, knee, limiter and transients), each with its own skin.";

// pictureSchedule is declared last, so the front panel its callbacks read is built before it and
// destroyed after it.
HalcyonComponent::HalcyonComponent (HalcyonC480Processor& p)
    : processor (p)
    , footer (p)
    , header (makeHeader (p))
    , editorArea (p, *this)
    , pictureSchedule ([this] (bool vintage, bool shownFrames)
                       { return editorArea.pictures (vintage, shownFrames); },
                       [this]
                       { return processor.getGuiState(); })
{
    addAndMakeVisible (editorArea);
    addAndMakeVisible (footer);
    addAndMakeVisible (header);

    // Above the front panel and the footer, below the menu and the dialogs.
    valueOverlay = std::make_unique<ValueOverlay> (*this);
    editorArea.setValueDisplay (valueOverlay.get());

    aboutDialog = std::make_unique<KXAboutModal>();
    addChildComponent (*aboutDialog);

    updateDialog = std::make_unique<KXUpdateModal> (processor.getUpdateManager());
    addChildComponent (*updateDialog);

    menu = std::make_unique<KXMenu> (processor);
    addChildComponent (*menu);
    menu->setAlwaysOnTop (true);

    header.toFront (false);
    header.setAlwaysOnTop (true);

    connectActions();
    connectHelp();

    // setAlwaysOnTop (true) also brings a component to the front, so the order of these calls
    // stacks the layers: the menu, the header over it, then the two dialogs over both.
    aboutDialog->setAlwaysOnTop (true);
    updateDialog->setAlwaysOnTop (true);
    updateDialog->setVisible (false);

    updateStatus.referTo (processor.updateNoticeValue);
    updateStatus.addListener (this);
    // A listener hears of later changes, so a status that is already true is handled here by hand;
    // that also clears the flag read next.
    valueChanged (updateStatus);

    // An armed notice shows the dialog; it never hides one already shown.
    if (updateNoticeArmed (*processor.getProperties()))
        updateDialog->setVisible (true);

    editorArea.onSkinChange = [this]
    { skinChanged(); };
    PictureCache::getInstance().addChangeListener (this);
    setSize (1, 1);
}

void HalcyonComponent::connectActions()
{
    header.setLogoCallback ([this]
                            {
                                menu->show();
                                resized(); });
    const auto showUpdate = [this]
    { updateDialog->setVisible (true); };
    header.setUpdateCallback (showUpdate);
    menu->setUpdateClickCallback (showUpdate);
    menu->setManualClickCallback ([]
                                  { KXPlatform::openWebPage (juce::URL (HALCYON_MANUAL_URL)); });
    menu->setAboutClickCallback ([this]
                                 { aboutDialog->setVisible (true); });
}

void HalcyonComponent::connectHelp()
{
    menu->onHelp = [this] (const juce::String& help, const juce::String& value)
    {
        footer.setHelpText (help);
        footer.setValueText (value);
    };
    hoverHelp.add (header.getSkinSwitch(), []
                   { return juce::String (skinSwitchHelp); });
    auto& presetBar = getPresetPanel();
    hoverHelp.add (presetBar.favouriteButton, [&presetBar]
                   { return presetBar.favouriteButton.getHoverHelp(); });
    presetBar.presetLabel.onNotice = [this] (const juce::String& notice)
    {
        footer.setHelpText (notice);
        footer.setValueText ({});
    };
}

KXPresetPanel& HalcyonComponent::getPresetPanel() noexcept
{
    // The cast holds because makeHeader() gives the header a KXPresetPanel; with another kind of
    // bar there it would be undefined behaviour.
    return static_cast<KXPresetPanel&> (header.getPresetBar());
}

HalcyonComponent::~HalcyonComponent()
{
    editorArea.onSkinChange = nullptr;
    // valueOverlay is declared after editorArea and so destroyed before it; without this the
    // controls would still be set to use it while they are torn down.
    editorArea.setValueDisplay (nullptr);
    updateStatus.removeListener (this);
    PictureCache::getInstance().removeChangeListener (this);
}

void HalcyonComponent::paint (juce::Graphics& g)
{
    // Scales are compared by their cache keys, so a difference that leaves the key unchanged
    // prepares nothing.
    if (const auto shown = EditorArtwork::deviceScale (g); PictureCache::keyOf (shown) != PictureCache::keyOf (getDeviceScale()))
        setDeviceScale (shown);
}

void HalcyonComponent::setDeviceScale (double scale)
{
    pictureSchedule.setDeviceScale (scale, isShowing());
}

void HalcyonComponent::skinChanged()
{
    // A skin switch shows the other skin's pictures: what it shows first is ready (or is
    // finished now, so the next paint is complete), and the rest of its frames follow.
    pictureSchedule.lookChanged();
    repaint();
}

void HalcyonComponent::resized()
{
    // The header takes rows 0 to 79 and the footer starts at 740 - 60 = 680, which leaves the
    // front panel 600 rows from 80 on.
    header.setBounds (0, 0, width, headerHeight);
    footer.setBounds (0, height - footerHeight, width, footerHeight);
    editorArea.setBounds (0, headerHeight, width, height - headerHeight - footerHeight);

    if (menu != nullptr)
    {
        menu->setTransform (juce::AffineTransform::scale (menuScale));
        menu->setBoundsFromHeader (header.getBounds());
    }

    for (auto* dialog : { (juce::Component*) aboutDialog.get(), (juce::Component*) updateDialog.get() })
        if (dialog != nullptr)
            dialog->setBounds (getLocalBounds());
}

void HalcyonComponent::actionListenerCallback (const juce::String& message)
{
    // A control's help text, and its value after a tab when it sends one.
    const auto separator = juce::String::charToString (KXSliderWidget::valueSeparator);
    // Without a tab the first call returns the whole message and the second an empty string, which
    // clears the value left by the previous control.
    footer.setHelpText (message.upToFirstOccurrenceOf (separator, false, false));
    footer.setValueText (message.fromFirstOccurrenceOf (separator, false, false));
}

void HalcyonComponent::valueChanged (juce::Value& value)
{
    if (! value.refersToSameSourceAs (updateStatus) || ! (bool) updateStatus.getValue())
        return;

    auto* settings = processor.getProperties()->getCommonSettings (true);
    if (settings == nullptr)
        return;

    // The first status after the notice was armed shows the dialog once.
    if (settings->getBoolValue (KXUpdateManager::settingsKey, false))
        updateDialog->setVisible (true);
    // Cleared on a true status even if it was not set; a false status returned above and left it
    // armed.
    settings->setValue (KXUpdateManager::settingsKey, false);
    settings->setNeedsToBeSaved (true);
}
