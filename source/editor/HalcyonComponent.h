#pragma once

#include "artwork/PictureSchedule.h"
#include "chrome/KXHeader.h"
#include "chrome/KXMenu.h"
#include "chrome/KXModal.h"
#include "chrome/KXUpdateModal.h"
#include "editor/HalcyonEditor.h"
#include "editor/HoverHelp.h"
#include "editor/controls/ValueOverlay.h"
#include "editor/presets/KXPresetPanel.h"

class HalcyonC480Processor;

/** Everything the window shows, in design pixels of 3000 × 740: the header,
    the front panel and the footer, the logo's menu and the two dialogs. It
    relays the controls' help texts to the footer, shows the update dialog
    once when a new version was announced, and repaints whenever the front
    panel has laid out a MODE change (the front panel learns of it without a
    message from the thread that made it). */
class HalcyonComponent : public juce::Component
    , public juce::ActionListener
    , public juce::Value::Listener
    , private juce::ChangeListener
{
public:
    static constexpr int width = 3000;
    static constexpr int height = 740;
    static constexpr int headerHeight = 80;
    static constexpr int footerHeight = 60;
    static const char* const skinSwitchHelp;

    explicit HalcyonComponent (HalcyonC480Processor& processor);
    ~HalcyonComponent() override;

    /** Draws nothing; notices when the device scale is not the one prepared for (a display
        with its own scale), and has the pictures prepared for it. */
    void paint (juce::Graphics&) override;
    void resized() override;

    /** The device pixels per design pixel the window shows the panel at. The first call
        prepares the skin on show at once (the first paint must be complete) and the rest in
        the background; a later one (a resize) prepares in the background once the user lets
        go of the window's corner, and the last prepared pictures fill in meanwhile. */
    void setDeviceScale (double scale);
    double getDeviceScale() const noexcept { return pictureSchedule.getDeviceScale(); }

    void actionListenerCallback (const juce::String& message) override;
    void valueChanged (juce::Value& value) override;

    KXFooter& getFooter() noexcept { return footer; }
    KXHeader& getHeader() noexcept { return header; }
    KXPresetPanel& getPresetPanel() noexcept;
    HalcyonEditor& getFrontPanel() noexcept { return editorArea; }
    KXMenu& getMenu() noexcept { return *menu; }
    KXAboutModal& getAboutDialog() noexcept { return *aboutDialog; }
    KXUpdateModal& getUpdateDialog() noexcept { return *updateDialog; }
    ValueOverlay& getValueOverlay() noexcept { return *valueOverlay; }

private:
    /** The header's and the menu's buttons to their actions: the menu, the dialogs, the manual. */
    void connectActions();
    /** The help texts of the menu, the skin switch and the heart, and the preset bar's notices, to the footer. */
    void connectHelp();
    /** The front panel took the other skin: its pictures are prepared and all is repainted. */
    void skinChanged();
    void changeListenerCallback (juce::ChangeBroadcaster*) override { repaint(); }

    HalcyonC480Processor& processor;
    KXFooter footer;
    KXHeader header;
    HalcyonEditor editorArea;
    std::unique_ptr<KXMenu> menu;
    std::unique_ptr<KXAboutModal> aboutDialog;
    std::unique_ptr<KXUpdateModal> updateDialog;
    std::unique_ptr<ValueOverlay> valueOverlay;
    HoverHelp hoverHelp { footer };
    juce::Value updateStatus;
    PictureSchedule pictureSchedule; // the skins' pictures for the scale on show (vintage is the second look)

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HalcyonComponent)
};
