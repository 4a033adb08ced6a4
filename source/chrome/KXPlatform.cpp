/*
 * Routes web pages, message boxes and file choosers through replaceable function variables, which
 * start out holding the JUCE-backed functions defined ahead of them. A call goes to whatever the
 * variable holds at that moment, so a replacement stays in force for the whole process until
 * restoreDefaults runs.
 */
#include "chrome/KXPlatform.h"

namespace KXPlatform
{
namespace
{
    void launchInBrowser (const juce::URL& address)
    {
        address.launchInDefaultBrowser();
    }

    void showNativeBox (const juce::String& title, const juce::String& message)
    {
        juce::NativeMessageBox::showAsync (juce::MessageBoxOptions()
                                               .withIconType (juce::MessageBoxIconType::WarningIcon)
                                               .withTitle (title)
                                               .withMessage (message)
                                               .withButton ("OK"),
                                           [] (int) {});
    }

    void launchChooser (juce::FileChooser& chooser, int flags, std::function<void (const juce::File&)> onResult)
    {
        // launchAsync returns at once and the chooser is only borrowed, so the caller must keep it
        // alive until onResult has run.
        chooser.launchAsync (flags, [onResult] (const juce::FileChooser& finished)
                             { onResult (finished.getResult()); });
    }
} // namespace

std::function<void (const juce::URL&)> openWebPage = launchInBrowser;
std::function<void (const juce::String&, const juce::String&)> showMessageBox = showNativeBox;
std::function<void (juce::FileChooser&, int, std::function<void (const juce::File&)>)> runFileChooser = launchChooser;

void restoreDefaults()
{
    openWebPage = launchInBrowser;
    showMessageBox = showNativeBox;
    runFileChooser = launchChooser;
}
} // namespace KXPlatform
