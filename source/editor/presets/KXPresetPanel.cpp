#include "editor/presets/KXPresetPanel.h"

#include "common/KXFonts.h"
#include "common/KXPlatform.h"
#include "artwork/EditorArtwork.h"
#include "processor/HalcyonC480Processor.h"

#include <ArtworkData.h>

namespace
{
constexpr float kerning = 0.15f;
const juce::Colour labelTextColour (188, 188, 188);

juce::File userPresetFolder()
{
    return HalcyonC480Processor::location().getChildFile ("Presets").getChildFile ("User");
}

juce::String presetPattern()
{
    return "*" + KXPresetManager::extension;
}
} // namespace

ArrowUp::ArrowUp()
    : KXFadingButton (HALCYON_ARTWORK (KXIconArrowUp_png))
{
}

ArrowDown::ArrowDown()
    : KXFadingButton (HALCYON_ARTWORK (KXIconArrowDown_png))
{
}

const char* const FavouriteButton::helpText = "Favourite: Adds the loaded preset to the favourites, or takes it out.";
const char* const FavouriteButton::disabledHelpText = "Favourite: Load a preset first; the heart then marks it as a favourite.";
const char* const PresetLabel::favouritesNotice = "The arrows now step through the favourites; choose any other preset to step through all.";

FavouriteButton::FavouriteButton()
    : KXFadingButton (HALCYON_ARTWORK (KXHeaderIconHeartOutline_png), HALCYON_ARTWORK (KXHeaderIconHeartSolid_png))
{
    setToggleable (true);
    // The state flips before onClick runs, so the panel's handler reads the new state.
    setClickingTogglesState (true);
    setToggleState (false, juce::dontSendNotification);
}

juce::String FavouriteButton::getHoverHelp() const
{
    return isEnabled() ? helpText : disabledHelpText;
}

//==============================================================================
PresetLabel::PresetLabel (KXPresetManager& manager)
    : savedFont (KXFonts::medium (40.0f).withExtraKerningFactor (kerning))
    , italicFont (KXFonts::light (40.0f).withExtraKerningFactor (kerning))
    , presetManager (manager)
{
    setJustificationType (juce::Justification::centredLeft);
    setColour (juce::Label::textColourId, labelTextColour);
    setMinimumHorizontalScale (1.0f);

    presetManager.addValueListener (labelListener);
    presetManager.addValueTreeListener (*this);
    updatePresetLabel();
}

PresetLabel::~PresetLabel()
{
    // Undoes the two registrations made in the constructor. The manager is used here, so it has to
    // outlive the label.
    presetManager.removeValueTreeListener (*this);
    presetManager.removeValueListener (labelListener);
}

void PresetLabel::updatePresetLabel()
{
    // Font, slant and text are set together for each of the three states. The text is set with a
    // notification because the panel refreshes the heart when the text changes.
    const auto name = presetManager.getCurrentPresetName();

    // A changed or absent preset shows in the light face, slanted.
    if (name.isEmpty())
    {
        setFont (italicFont);
        setSlant (true);
        setText ("No Preset Loaded", juce::sendNotification);
    }
    else if (presetManager.isPresetSaved())
    {
        modifiedMarker = {};
        setFont (savedFont);
        setSlant (false);
        setText (name, juce::sendNotification);
    }
    else
    {
        modifiedMarker = "*";
        setFont (italicFont);
        setSlant (true);
        setText (modifiedMarker + name, juce::sendNotification);
    }
}

void PresetLabel::nextPreset()
{
    // True after a pick from the Favourites menu, false after one from the other preset menus.
    if (favouriteMode)
        presetManager.loadNextFavourite();
    else
        presetManager.loadNextPreset();
}

void PresetLabel::prevPreset()
{
    if (favouriteMode)
        presetManager.loadPrevFavourite();
    else
        presetManager.loadPreviousPreset();
}

void PresetLabel::getLoadFile()
{
    // A chooser that only opens (JUCE's own, on a desktop without a native one) lists
    // folders alone unless it may also select files.
    loadChooser = std::make_unique<juce::FileChooser> ("Please enter the name of the preset to load", userPresetFolder(), presetPattern());
    juce::Component::SafePointer<PresetLabel> label (this);
    KXPlatform::runFileChooser (*loadChooser, loadFlags, [label] (const juce::File& file)
                                {
                                    if (label != nullptr && file != juce::File())
                                        label->presetManager.loadPreset (file); });
}

void PresetLabel::getSaveFile()
{
    // The chooser lists the presets there are, and asks before it returns one of them.
    saveChooser = std::make_unique<juce::FileChooser> ("Please enter the name of the preset to save", proposedSaveFile(), presetPattern());
    juce::Component::SafePointer<PresetLabel> label (this);
    KXPlatform::runFileChooser (*saveChooser, saveFlags, [label] (const juce::File& chosen)
                                {
                                    if (label == nullptr || chosen == juce::File())
                                        return;

                                    // Choosers on Linux do not add the extension, and only
                                    // files that carry it are listed as presets.
                                    auto file = chosen;
                                    if (! file.hasFileExtension (KXPresetManager::extension))
                                        file = file.withFileExtension (KXPresetManager::extension);

                                    if (! file.isAChildOf (userPresetFolder()))
                                        KXPlatform::showMessageBox ("Warning", "Custom presets will not be available unless saved in the \"User\" directory: \"" + file.getFullPathName() + "\"");

                                    if (! file.exists())
                                        return label->presetManager.savePresetAs (file);

                                    // The chooser asked before it gave back a file that exists;
                                    // a name completed here with the extension it did not ask about.
                                    if (file == chosen)
                                        return label->presetManager.replacePreset (file);

                                    KXPlatform::askToReplace (file, [label, file] (bool replace)
                                                              {
                                                                  if (replace && label != nullptr)
                                                                      label->presetManager.replacePreset (file); }); });
}

namespace
{
/** Ticks the item with this ID and the sub-menus that hold it; true when it was found. */
bool tickItem (juce::PopupMenu& menu, int itemID)
{
    bool found = false;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        auto& item = it.getItem();
        if (item.subMenu != nullptr ? tickItem (*item.subMenu, itemID) : item.itemID == itemID)
            found = item.isTicked = true;
    }
    return found;
}
} // namespace

juce::File PresetLabel::proposedSaveFile()
{
    const auto name = presetManager.getCurrentPresetName();
    return userPresetFolder().getChildFile (juce::File::createLegalFileName (name.isNotEmpty() ? name : "New Preset") + KXPresetManager::extension);
}

juce::PopupMenu PresetLabel::buildMenu()
{
    const auto userMenu = presetManager.getPresetPopup();

    juce::PopupMenu menu;
    menu.addItem (1, factoryPresets.getFactoryPresetName (0));
    menu.addSubMenu ("Factory", factoryPresets.getFactoryMenu());
    menu.addSubMenu ("Talents", factoryPresets.getTalentMenu());
    menu.addSubMenu ("User", userMenu);

    const auto favourites = presetManager.getFavouritePresets();
    if (const auto n = favourites.size(); n > 0)
    {
        juce::PopupMenu favouritesMenu;
        for (int i = 0; i < n; ++i)
        {
            const auto& entry = favourites[i];
            const auto text = presetManager.isFactory (entry) ? factoryPresets.getFactoryName (entry)
                                                              : juce::File (entry).getFileNameWithoutExtension();
            favouritesMenu.addItem (i - n - 3, text);
        }
        menu.addSeparator();
        menu.addSubMenu ("Favourites", favouritesMenu);
    }

    menu.addSeparator();
    menu.addItem (loadFromID, "Load Preset From...");
    const auto canSave = modifiedMarker.isNotEmpty() && presetManager.canSavePreset();
    menu.addItem (saveID, "Save Preset", canSave);
    menu.addItem (saveAsID, "Save Preset As...");

    // The loaded preset is ticked, and so is every sub-menu on the way to it.
    if (const auto loaded = loadedPresetItem(); loaded != 0)
        tickItem (menu, loaded);
    return menu;
}

void PresetLabel::handleMenuResult (int result)
{
    const auto factoryCount = factoryPresets.getNumFactoryPresets();

    if (result >= 1 && result <= factoryCount)
    {
        presetManager.loadFactoryPreset (result - 1);
        setFavouriteMode (false);
    }
    else if (result > factoryCount)
    {
        const auto files = presetManager.getAvailablePresets();
        presetManager.loadPreset (files[result - factoryCount - 1]);
        setFavouriteMode (false);
    }
    else if (result < saveAsID)
    {
        const auto favourites = presetManager.getFavouritePresets();
        const auto entry = favourites[result + favourites.size() + 3];
        if (presetManager.isFactory (entry))
            presetManager.loadFactoryPreset (factoryPresets.getFactoryIndex (entry));
        else
            presetManager.loadPreset (juce::File::isAbsolutePath (entry) ? juce::File (entry) : juce::File());
        setFavouriteMode (true);
    }
    else if (result == loadFromID)
    {
        getLoadFile();
        setFavouriteMode (false);
    }
    else if (result == saveID)
    {
        // Only one of our own presets is saved over; anything else is saved as a new file.
        if (! presetManager.canSavePreset())
            return getSaveFile();
        presetManager.savePreset();
        updatePresetLabel();
    }
    else if (result == saveAsID)
    {
        getSaveFile();
    }
}

void PresetLabel::setFavouriteMode (bool favourites)
{
    if (favourites && ! favouriteMode && onNotice != nullptr)
        onNotice (favouritesNotice);
    favouriteMode = favourites;
}

int PresetLabel::loadedPresetItem()
{
    const auto path = presetManager.getCurrentPresetPath();
    if (path.isEmpty())
        return 0;
    if (presetManager.isFactory())
    {
        const auto index = factoryPresets.getFactoryIndex (path);
        return index >= 0 ? index + 1 : 0;
    }
    const auto index = presetManager.getAvailablePresets().indexOf (presetManager.getCurrentPreset());
    return index >= 0 ? factoryPresets.getNumFactoryPresets() + 1 + index : 0;
}

juce::PopupMenu::Options PresetLabel::menuOptions()
{
    // Placed by the preset bar's area on screen, not attached to it: attached, the menu
    // would be drawn at the scale of the panel, unreadably small below the design size.
    const auto* bar = getParentComponent() != nullptr ? getParentComponent() : this;
    const auto area = bar->getScreenBounds();
    return juce::PopupMenu::Options()
        .withTargetScreenArea (area)
        .withMinimumWidth (area.getWidth())
        .withPreferredPopupDirection (juce::PopupMenu::Options::PopupDirection::downwards);
}

void PresetLabel::mouseDown (const juce::MouseEvent&)
{
    // The menu may outlive the label (the editor can close while it is open). The open
    // menu takes the pointer, so the label never hears it leave: its text goes back to
    // its start when the menu closes.
    juce::Component::SafePointer<PresetLabel> label (this);
    buildMenu().showMenuAsync (menuOptions(), [label] (int result)
                               {
                                   if (label == nullptr)
                                       return;
                                   label->resetScroll();
                                   if (result != 0)
                                       label->handleMenuResult (result); });
}

void PresetLabel::resized()
{
    // A label 64 high gets a font height of 40, the size the fonts are created with. The update
    // below hands the resized font to the label.
    const auto height = 0.625f * (float) getHeight();
    savedFont.setHeight (height);
    italicFont.setHeight (height);
    updatePresetLabel();
}

//==============================================================================
KXPresetPanel::KXPresetPanel (KXPresetManager& manager)
    : backgroundImage (HALCYON_ARTWORK (KXHeaderPresetBG_png))
    , presetLabel (manager)
    , presetManager (manager)
{
    arrowUp.onClick = [this]
    { presetLabel.prevPreset(); };
    arrowDown.onClick = [this]
    { presetLabel.nextPreset(); };
    favouriteButton.onClick = [this]
    {
        if (favouriteButton.getToggleState())
            presetManager.addFavourite();
        else
            presetManager.removeFavourite();
        // A change that could not be stored leaves the heart as it was.
        favouriteButton.setToggleState (presetManager.isFavouritePreset(), juce::dontSendNotification);
    };
    presetLabel.onTextChange = [this]
    { showFavouriteState(); };
    showFavouriteState();

    for (auto* child : std::initializer_list<juce::Component*> { &favouriteButton, &arrowUp, &arrowDown, &presetLabel })
        addAndMakeVisible (child);
}

KXPresetPanel::~KXPresetPanel() = default;

void KXPresetPanel::showFavouriteState()
{
    // With no preset loaded there is nothing to mark: the heart is off and disabled.
    const auto loaded = presetManager.getCurrentPresetName().isNotEmpty();
    favouriteButton.setEnabled (loaded);
    favouriteButton.setToggleState (loaded && presetManager.isFavouritePreset(), juce::dontSendNotification);
}

void KXPresetPanel::parentHierarchyChanged()
{
    // A data folder that could not be created is told once, when the panel is first on a
    // screen (never while the window is only drawn off screen, as a tool does).
    if (folderProblemShown || getPeer() == nullptr)
        return;

    folderProblemShown = true;
    if (const auto& problem = presetManager.getFolderProblem(); problem.isNotEmpty())
        KXPlatform::showMessageBox (KXPresetManager::folderProblemTitle, problem);
}

double KXPresetPanel::getWidthOverHeight() const
{
    const auto size = EditorArtwork::pictureSize (backgroundImage);
    return (double) size.x / (double) size.y;
}

void KXPresetPanel::paint (juce::Graphics& g)
{
    // Stretching fills the bounds whatever their shape, so the picture keeps its proportions only
    // if the bounds follow getWidthOverHeight.
    EditorArtwork::drawWithin (g, backgroundImage, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}

void KXPresetPanel::resized()
{
    // The sizes follow from the height alone, so extra width goes to the label. At a height of 64,
    // side is 84, pad 14, bottomTrim 1 and arrowGap 3, which leaves the heart 56 × 36.
    const auto h = (double) getHeight();
    const auto side = (int) (1.09375 * h * 1.2);
    const auto pad = (int) (0.1875 * h * 1.2);
    const auto bottomTrim = (int) (0.015625 * h);
    const auto arrowGap = (int) (0.046875 * h * 1.2);

    auto area = getLocalBounds();
    favouriteButton.setBounds (area.removeFromLeft (side).reduced (pad));

    // At that height the arrows share 63 pixels, 31 for the lower and 32 for the upper one. Each
    // gives up 3 towards the middle, leaving 28 and 29 with a gap of 6.
    auto arrows = area.removeFromRight (side).withTrimmedBottom (bottomTrim);
    arrowDown.setBounds (arrows.removeFromBottom (arrows.getHeight() / 2).withTrimmedTop (arrowGap));
    arrowUp.setBounds (arrows.withTrimmedBottom (arrowGap));

    presetLabel.setBounds (area.reduced (pad, 0));
}
