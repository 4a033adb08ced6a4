/*
 * Shows the update notice on the shared dialog frame and reports back to the update manager once
 * it is hidden. The manager is held by reference and read at each paint, so it must outlive the
 * dialog.
 */
#include "chrome/KXUpdateModal.h"

#include "common/KXFonts.h"
#include "common/KXPlatform.h"
#include "update/KXUpdateManager.h"

KXUpdateModal::KXUpdateModal (KXUpdateManager& manager)
    : updateManager (manager)
    , font (KXFonts::medium (36.0f))
{
    initTextButton (updateButton, "Update Now", Light);
    updateButton->onClick = []
    { KXPlatform::openWebPage (juce::URL (HALCYON_DOWNLOAD_URL)); };
}

void KXUpdateModal::visibilityChanged()
{
    KXModal::visibilityChanged();
    // Hiding by any route ends up here, so the notice counts as seen even if the download page was
    // never opened.
    if (! isVisible())
        updateManager.setSeen();
}

juce::String KXUpdateModal::getText() const
{
    return "An update is available!\n\nLatest version: " + updateManager.latestVersion + "\nYour version: " + HALCYON_VERSION_STRING;
}

void KXUpdateModal::paint (juce::Graphics& g)
{
    KXModal::paint (g);

    g.setColour (textColour);
    g.setFont (font);
    g.drawMultiLineText (getText(), 0, (int) (getHeight() * 0.45), getWidth(), juce::Justification::centred, 0.0f);
}

void KXUpdateModal::resized()
{
    KXModal::resized();

    // At 1200 x 800 the panel is 300 x 520, so the button is 146 x 52 and its top is 52 * 1.5 +
    // 393.75 + 6, cut to 477.
    const auto w = getImplicitWidth(), h = getImplicitHeight();
    const auto gap = (int) (w * 0.02);
    const auto buttonWidth = (int) (w * 0.65 * 0.75);
    const auto buttonHeight = (int) (h * 0.1);
    updateButton->setBounds (getWidth() / 2 - buttonWidth / 2, (int) (buttonHeight * 1.5 + 393.75 + gap), buttonWidth, buttonHeight);
}
