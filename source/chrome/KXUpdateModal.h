#pragma once

#include "chrome/KXModal.h"

class KXUpdateManager;

/** The update dialog: the published and the installed version, and a button
    that opens the download page. Closing it marks the notice as seen. */
class KXUpdateModal : public KXModal
{
public:
    explicit KXUpdateModal (KXUpdateManager& manager);

    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    double getImplicitWidth() override { return getWidth() * 0.25; }
    double getImplicitHeight() override { return getHeight() * 0.65; }
    double getImplicitFit() override { return 0.5; }

    /** The dialog's text, version lines included. */
    juce::String getText() const;
    juce::TextButton& getUpdateButton() noexcept { return *updateButton; }

private:
    KXUpdateManager& updateManager;
    juce::Font font;
    std::unique_ptr<juce::TextButton> updateButton;
};
