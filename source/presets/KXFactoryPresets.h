#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The presets embedded in the plug-in, in table order, and the menus that offer them.

    Index 0 ("Default") is in none of the menus here: the preset menu shows it as its own
    first item. Every other preset's menu item ID is its index + 1.
*/
class KXFactoryPresets
{
public:
    KXFactoryPresets();

    /** The prefix of every factory path: "$FACTORY/" + name + ".preset". */
    static const juce::String pathPrefix;

    /** The factory path of the preset with the given name. */
    static juce::String makeFactoryPath (const juce::String& name);

    int getNumFactoryPresets();

    /** The preset at the index as a parameter tree; an invalid tree outside the table. */
    juce::ValueTree getFactoryPreset (int index);

    /** The "presetName" of the preset at the index. */
    juce::String getFactoryPresetName (int index);

    /** The name inside a factory path; the prefix itself is not checked. */
    juce::String getFactoryName (const juce::String& path);

    /** Whether the name inside the path is the name of a factory preset. */
    bool isFactoryLoaded (const juce::String& path);

    /** The table index of the preset the path names, or -1. */
    int getFactoryIndex (const juce::String& path);

    juce::PopupMenu getFactoryMenu();
    juce::PopupMenu getTalentMenu();

private:
    juce::Array<juce::String> presetNames;
    juce::PopupMenu factoryMenu;
    juce::PopupMenu firstTalentMenu;
    juce::PopupMenu secondTalentMenu;
    juce::PopupMenu talentMenu;
    juce::Array<juce::String> presetTexts;
};
