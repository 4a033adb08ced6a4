/*
 * Decodes the embedded preset texts once at start-up and derives the names and menus from them.
 * The constructor must fill presetTexts first, because the name and menu loops both go through
 * getFactoryPreset, which parses a text afresh on each call. A table position serves as index in
 * presetTexts and presetNames alike, so a path can be turned back into an index by searching the
 * names. Lookups by path cut the name out by length alone and leave the prefix to the caller.
 */
#include "presets/KXFactoryPresets.h"

#include "presets/KXPresetManager.h"

#include <BinaryData.h>

namespace
{
// A view of static data: the length travels with the pointer, so decoding does not depend on a
// terminating zero.
struct EmbeddedPreset
{
    const char* data;
    int size;
};

// Table order: the index of a preset here is its factory index.
const EmbeddedPreset embeddedPresets[] = {
    { BinaryData::Default_preset, BinaryData::Default_presetSize },
    { BinaryData::_808__heartbreak_preset, BinaryData::_808__heartbreak_presetSize },
    { BinaryData::Chimichurraizer_preset, BinaryData::Chimichurraizer_presetSize },
    { BinaryData::Clean_Pickin_preset, BinaryData::Clean_Pickin_presetSize },
    { BinaryData::Crack_the_Whip_preset, BinaryData::Crack_the_Whip_presetSize },
    { BinaryData::Drum_destroyer_preset, BinaryData::Drum_destroyer_presetSize },
    { BinaryData::Jedi_Master_preset, BinaryData::Jedi_Master_presetSize },
    { BinaryData::Kissing_the_Heads_preset, BinaryData::Kissing_the_Heads_presetSize },
    { BinaryData::Mono_Abuse_preset, BinaryData::Mono_Abuse_presetSize },
    { BinaryData::Negan__Lucille_preset, BinaryData::Negan__Lucille_presetSize },
    { BinaryData::Smashin_the_Pipes_preset, BinaryData::Smashin_the_Pipes_presetSize },
    { BinaryData::The_Boot_preset, BinaryData::The_Boot_presetSize },
    { BinaryData::The_Gritty_preset, BinaryData::The_Gritty_presetSize },
    { BinaryData::Thicken_the_Ivories_preset, BinaryData::Thicken_the_Ivories_presetSize },
    { BinaryData::Wounded_Moose_preset, BinaryData::Wounded_Moose_presetSize },
    { BinaryData::Brindle_Acoustic_Energy_start_preset, BinaryData::Brindle_Acoustic_Energy_start_presetSize },
    { BinaryData::Brindle_Body_start_preset, BinaryData::Brindle_Body_start_presetSize },
    { BinaryData::Brindle_Body02_start_preset, BinaryData::Brindle_Body02_start_presetSize },
    { BinaryData::Brindle_Bone_start_preset, BinaryData::Brindle_Bone_start_presetSize },
    { BinaryData::Brindle_Crunchy_Smooth_start_preset, BinaryData::Brindle_Crunchy_Smooth_start_presetSize },
    { BinaryData::Brindle_Hash_start_preset, BinaryData::Brindle_Hash_start_presetSize },
    { BinaryData::Brindle_LV_Chest_start_preset, BinaryData::Brindle_LV_Chest_start_presetSize },
    { BinaryData::Brindle_Piano_Jelly_start_preset, BinaryData::Brindle_Piano_Jelly_start_presetSize },
    { BinaryData::Brindle_Piano_Mousse_start_preset, BinaryData::Brindle_Piano_Mousse_start_presetSize },
    { BinaryData::_808_long_sustain_preset, BinaryData::_808_long_sustain_presetSize },
    { BinaryData::_808_medium_sustain_preset, BinaryData::_808_medium_sustain_presetSize },
    { BinaryData::Aggressive_EDM_synth_preset, BinaryData::Aggressive_EDM_synth_presetSize },
    { BinaryData::Guitar_bounce_preset, BinaryData::Guitar_bounce_presetSize },
    { BinaryData::Hip_hop_vox_comp_preset, BinaryData::Hip_hop_vox_comp_presetSize },
    { BinaryData::Huge_ballad_snare_preset, BinaryData::Huge_ballad_snare_presetSize },
    { BinaryData::Mix_Bus_Punchy_preset, BinaryData::Mix_Bus_Punchy_presetSize },
    { BinaryData::Old_School_Drum_Loop_preset, BinaryData::Old_School_Drum_Loop_presetSize },
    { BinaryData::Pumping_synth_Tron_preset, BinaryData::Pumping_synth_Tron_presetSize },
    { BinaryData::Rim_Clap_Limited__wide_preset, BinaryData::Rim_Clap_Limited__wide_presetSize },
};

// Index ranges of the three sub-menus; index 0 belongs to none of them.
constexpr int firstFactoryItem = 1;
// Positions 1 to 14 fill the factory menu. A preset inserted into the table above shifts every
// later index, so this boundary and the next must move with it.
constexpr int firstTalentItem = 15;
// Positions 15 to 23 go to the first talent menu, and 24 up to the end of the table go to the
// second.
constexpr int secondTalentItem = 24;
} // namespace

const juce::String KXFactoryPresets::pathPrefix { "$FACTORY/" };

// The inverse of getFactoryName: "Default" becomes "$FACTORY/Default.preset". The extension brings
// its own dot.
juce::String KXFactoryPresets::makeFactoryPath (const juce::String& name)
{
    return pathPrefix + name + KXPresetManager::extension;
}

KXFactoryPresets::KXFactoryPresets()
{
    for (const auto& preset : embeddedPresets)
        presetTexts.add (juce::String::createStringFromData (preset.data, preset.size));

    // A text that does not parse still adds an empty name, which keeps names and texts at the same
    // index.
    for (int index = 0; index < presetTexts.size(); ++index)
        presetNames.add (getFactoryPresetName (index));

    for (int index = firstFactoryItem; index < presetTexts.size(); ++index)
    {
        // Chooses by upper bound, so the order of the tests matters: 14 goes to the factory menu,
        // 15 to the first talent menu and 24 to the second.
        auto& menu = index < firstTalentItem    ? factoryMenu
                     : index < secondTalentItem ? firstTalentMenu
                                                : secondTalentMenu;
        // The offset of one keeps 0 free for a dismissed menu and leaves ID 1 to the preset at
        // index 0.
        menu.addItem (index + 1, getFactoryPresetName (index), true, false);
    }

    // A sub-menu is handed over by value, so both talent menus must be complete before this point;
    // items added to them later would not appear.
    talentMenu.addSubMenu ("Marlo Quist", firstTalentMenu, true);
    talentMenu.addSubMenu ("Eben Sorrel", secondTalentMenu, true);
}

// Index 0 is counted too, so the highest menu item ID equals this number.
int KXFactoryPresets::getNumFactoryPresets()
{
    return presetTexts.size();
}

// Each call builds a new tree, so a caller may install or change the result without affecting
// later loads.
juce::ValueTree KXFactoryPresets::getFactoryPreset (int index)
{
    // Also catches the -1 that getFactoryIndex gives for an unknown name.
    if (! juce::isPositiveAndBelow (index, presetTexts.size()))
        return {};

    if (auto xml = juce::parseXML (presetTexts.getReference (index)))
        return juce::ValueTree::fromXml (*xml);

    return {};
}

// An index outside the table or a text that does not parse gives an empty name, since an invalid
// tree has no properties.
juce::String KXFactoryPresets::getFactoryPresetName (int index)
{
    return getFactoryPreset (index).getProperty (KXPresetManager::presetNameProperty).toString();
}

juce::String KXFactoryPresets::getFactoryName (const juce::String& path)
{
    // "$FACTORY/Default.preset" has 23 characters; the prefix takes 9 and the extension 7, so
    // characters 9 to 15 remain: "Default". A path too short for both gives an empty string.
    return path.substring (pathPrefix.length(), path.length() - KXPresetManager::extension.length());
}

// An ordinary file path can match by chance after the cut, so KXPresetManager::isFactory tests the
// start of the path as well.
bool KXFactoryPresets::isFactoryLoaded (const juce::String& path)
{
    return presetNames.contains (getFactoryName (path));
}

// If two presets shared a name, the first in the table would be found.
int KXFactoryPresets::getFactoryIndex (const juce::String& path)
{
    return presetNames.indexOf (getFactoryName (path));
}

// The caller gets a copy and can extend it without changing the stored menu.
juce::PopupMenu KXFactoryPresets::getFactoryMenu()
{
    return factoryMenu;
}

juce::PopupMenu KXFactoryPresets::getTalentMenu()
{
    return talentMenu;
}
