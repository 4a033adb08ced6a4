#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The editor's few doors to the desktop: the web browser, message boxes, questions and
    file choosers. Each goes through one replaceable function, so that tests can watch
    them instead of opening real windows. */
namespace KXPlatform
{
/** Opens an address in the default web browser; when no browser can be opened, shows
    the address (`showAddress`) so that the user can copy it. */
extern std::function<void (const juce::URL&)> openWebPage;

/** Shows a page's address as text the user can select and copy. */
extern std::function<void (const juce::URL&)> showAddress;

/** Shows an asynchronous message box with one "OK" button. */
extern std::function<void (const juce::String& title, const juce::String& message)> showMessageBox;

/** Asks whether an existing preset file may be replaced; the answer arrives later. */
extern std::function<void (const juce::File& file, std::function<void (bool replace)>)> askToReplace;

/** Runs a chooser asynchronously with the given flags; the callback gets the
    chosen file, or an empty juce::File when the user cancelled. */
extern std::function<void (juce::FileChooser&, int flags, std::function<void (const juce::File&)>)> runFileChooser;

/** Puts them all back to the desktop's own. */
void restoreDefaults();
} // namespace KXPlatform
