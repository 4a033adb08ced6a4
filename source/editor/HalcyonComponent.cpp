#include "editor/HalcyonComponent.h"

#include "chrome/KXPlatform.h"
#include "processor/HalcyonC480Processor.h"

namespace
{
constexpr int modeParameterIndex = 9;
constexpr float menuScale = 1.2f;

bool updateNoticeArmed (juce::ApplicationProperties& properties)
{
    auto* settings = properties.getCommonSettings (true);
    return settings != nullptr && settings->getBoolValue (KXUpdateManager::settingsKey, false);
}
} // namespace

HalcyonComponent::HalcyonComponent (HalcyonC480Processor& p)
    : processor (p)
    , footer (p)
    , header (p)
    , editorArea (p, *this)
    , modeParameter (*p.getParameters()[modeParameterIndex])
{
    addAndMakeVisible (editorArea);
    addAndMakeVisible (footer);
    addAndMakeVisible (header);

    aboutDialog = std::make_unique<KXAboutModal>();
    addChildComponent (*aboutDialog);

    updateDialog = std::make_unique<KXUpdateModal> (processor.getUpdateManager());
    addChildComponent (*updateDialog);

    menu = std::make_unique<KXMenu> (processor);
    addChildComponent (*menu);
    menu->setAlwaysOnTop (true);

    header.toFront (false);
    header.setAlwaysOnTop (true);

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

    aboutDialog->setAlwaysOnTop (true);
    updateDialog->setAlwaysOnTop (true);
    updateDialog->setVisible (false);

    updateStatus.referTo (processor.updateNoticeValue);
    updateStatus.addListener (this);
    valueChanged (updateStatus);

    // An armed notice shows the dialog; it never hides one already shown.
    if (updateNoticeArmed (*processor.getProperties()))
        updateDialog->setVisible (true);

    modeParameter.addListener (this);
    setSize (1, 1);
}

HalcyonComponent::~HalcyonComponent()
{
    // Once removed, no notification can be running or start: both hold the parameter's lock.
    modeParameter.removeListener (this);
    updateStatus.removeListener (this);
    cancelPendingUpdate();
}

void HalcyonComponent::resized()
{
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
    footer.setHelpText (message);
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
    settings->setValue (KXUpdateManager::settingsKey, false);
    settings->setNeedsToBeSaved (true);
}

