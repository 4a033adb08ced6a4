#pragma once

#include "chrome/KXFadingButton.h"
#include "chrome/KXScrollableLabel.h"
#include "presets/KXPresetManager.h"

/** Steps to the previous preset. */
class ArrowUp : public KXFadingButton
{
public:
    ArrowUp();
};

/** Steps to the next preset. */
class ArrowDown : public KXFadingButton
{
public:
    ArrowDown();
};

/** The heart: solid while the current preset is a favourite. A click toggles it. Disabled
    while no preset is loaded, as there is nothing to mark. */
class FavouriteButton : public KXFadingButton
{
public:
    FavouriteButton();

    /** The hover help, which says why while the heart is disabled. */
    juce::String getHoverHelp() const;

    static const char* const helpText;
    static const char* const disabledHelpText;
};

/** The current preset's name, with a leading "*" while the parameters differ
    from the stored preset; a click opens the preset menu. */
class PresetLabel : public KXScrollableLabel
    , private juce::ValueTree::Listener
{
public:
    /** Menu item IDs of the commands (presets use the others). */
    enum CommandID
    {
        loadFromID = -1,
        saveID = -2,
        saveAsID = -3
    };

    explicit PresetLabel (KXPresetManager& manager);
    ~PresetLabel() override;

    void updatePresetLabel();
    void nextPreset();
    void prevPreset();
    void getLoadFile();
    void getSaveFile();
    /** Where the save chooser starts: the user folder, with the loaded preset's name (or
        "New Preset") proposed. */
    juce::File proposedSaveFile();

    /** The preset menu as it is built for a click, afresh each time. */
    juce::PopupMenu buildMenu();
    /** Carries out a menu result (0: dismissed, nothing happens). */
    void handleMenuResult (int result);

    /** Told once when the arrows start to step through the favourites only. */
    std::function<void (const juce::String&)> onNotice;
    static const char* const favouritesNotice;

    /** Where and how the menu opens: below the preset bar, at the desktop's own scale. */
    juce::PopupMenu::Options menuOptions();

    /** The flags the two file choosers are launched with. */
    static constexpr int loadFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    static constexpr int saveFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles | juce::FileBrowserComponent::warnAboutOverwriting;

    void mouseDown (const juce::MouseEvent&) override;
    void resized() override;

    bool isInFavouriteMode() const noexcept { return favouriteMode; }
    bool showsModifiedMarker() const noexcept { return modifiedMarker.isNotEmpty(); }

private:
    /** Follows the manager's current preset name. */
    class LabelListener : public juce::Value::Listener
    {
    public:
        explicit LabelListener (PresetLabel& l)
            : label (l)
        {
        }
        void valueChanged (juce::Value&) override { label.updatePresetLabel(); }

    private:
        PresetLabel& label;
    };

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { updatePresetLabel(); }

    juce::Font savedFont, italicFont;
    KXPresetManager& presetManager;
    KXFactoryPresets factoryPresets;
    LabelListener labelListener { *this };
    /** Follows a menu choice: the arrows step through the favourites or through every preset. */
    void setFavouriteMode (bool favourites);
    /** The ID of the loaded preset's menu item, 0 when it has none. */
    int loadedPresetItem();

    juce::String modifiedMarker;
    bool favouriteMode = false;
    std::unique_ptr<juce::FileChooser> saveChooser, loadChooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetLabel)
};

/** The preset bar in the header: heart, name with the preset menu, and the
    two arrows that step through the presets (or the favourites). */
class KXPresetPanel : public juce::Component
{
public:
    explicit KXPresetPanel (KXPresetManager& manager);
    ~KXPresetPanel() override;

    /** The background picture's shape, 750 / 74, which the header gives the panel. */
    double getWidthOverHeight() const;

    void paint (juce::Graphics&) override;
    void resized() override;
    void parentHierarchyChanged() override;

    Artwork backgroundImage;
    ArrowUp arrowUp;
    ArrowDown arrowDown;
    FavouriteButton favouriteButton;
    PresetLabel presetLabel;

private:
    /** The heart: solid for a favourite, disabled while no preset is loaded. */
    void showFavouriteState();

    KXPresetManager& presetManager;
    bool folderProblemShown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KXPresetPanel)
};
