/*
 * Offers web pages, message boxes, a replace question and file choosers through five std::function
 * variables, which start out on the desktop functions defined here and can be reassigned. Opening
 * a page finds xdg-open, starts it as a child process and polls it from a timer. A failure at
 * either stage ends in showAddress, called through its variable, so a replacement put there is
 * honoured too. The calls return before the user has answered, and results come back through
 * callbacks.
 */
#include "common/KXPlatform.h"

namespace KXPlatform
{
namespace
{
    /** The desktop's opener of web pages, from the PATH; empty when there is none. */
    juce::String findOpener()
    {
        const auto* path = std::getenv ("PATH");
        // Folders are tried in PATH order and the first match wins. In "/a::/b" the empty middle
        // entry is skipped, and an unset PATH leaves nothing to search.
        for (const auto& folder : juce::StringArray::fromTokens (path != nullptr ? path : "", ":", {}))
            if (const auto opener = juce::File (folder).getChildFile ("xdg-open"); folder.isNotEmpty() && opener.existsAsFile())
                return opener.getFullPathName();
        return {};
    }

    /** Waits for the opener to finish, and shows the address when it could open nothing. */
    class OpenerWatch : private juce::Timer
    {
    public:
        OpenerWatch (std::unique_ptr<juce::ChildProcess> p, const juce::URL& a)
            : process (std::move (p))
            , address (a)
        {
            // Polled every 100 ms, so the message thread never waits for the opener.
            startTimer (100);
        }

    private:
        void timerCallback() override
        {
            if (process->isRunning())
                return;
            // Stopped before showAddress, so that a replacement which runs the message loop cannot
            // bring this callback in a second time.
            stopTimer();
            if (process->getExitCode() != 0)
                showAddress (address);
            // The watch owns itself, as launchInBrowser keeps no pointer to it. No member may be
            // touched after this.
            delete this;
        }

        std::unique_ptr<juce::ChildProcess> process;
        juce::URL address;
    };

    void launchInBrowser (const juce::URL& address)
    {
        // The address goes to the opener as one argument: no shell ever reads it.
        auto process = std::make_unique<juce::ChildProcess>();
        const auto opener = findOpener();
        // Stream flags of 0 ask for none of the opener's output, which nothing here would read.
        if (opener.isEmpty() || ! process->start (juce::StringArray { opener, address.toString (true) }, 0))
            return showAddress (address);
        new OpenerWatch (std::move (process), address);
    }

    /** The address in full, wrapped over as many lines as it needs, selected for copying. */
    class AddressWindow : public juce::AlertWindow
    {
    public:
        explicit AddressWindow (const juce::URL& address)
            : juce::AlertWindow ("No web browser could be opened", "Open this address in a web browser:", juce::MessageBoxIconType::InfoIcon)
        {
            text.setName ("address");
            text.setMultiLine (true, true);
            text.setReadOnly (true);
            text.setCaretVisible (true);
            text.setText (address.toString (true), false);
            text.setSize (addressWidth, addressHeight);
            text.selectAll();
            addCustomComponent (&text);
            addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
        }

        // The base class holds only a pointer to the editor, and `text` is destroyed before the
        // base destructor runs, so it is taken out first.
        ~AddressWindow() override { removeCustomComponent (0); }

    private:
        static constexpr int addressWidth = 420, addressHeight = 64;
        juce::TextEditor text;
    };

    // The last argument makes JUCE delete the window once it is dismissed; nothing else owns it.
    void showAddressWindow (const juce::URL& address)
    {
        (new AddressWindow (address))->enterModalState (true, nullptr, true);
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

    // Returns at once; `answer` is copied into the callback and runs when the box closes. Only
    // result 1, the Replace button or Return, counts as yes, so Escape (0) keeps the existing
    // file.
    void askInBox (const juce::File& file, std::function<void (bool)> answer)
    {
        auto* window = new juce::AlertWindow ("Replace preset?",
                                              "The preset \"" + file.getFileNameWithoutExtension() + "\" already exists. Do you want to replace it?\n\n" + file.getFullPathName(),
                                              juce::MessageBoxIconType::QuestionIcon);
        window->addButton ("Replace", 1, juce::KeyPress (juce::KeyPress::returnKey));
        window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
        window->enterModalState (true, juce::ModalCallbackFunction::create ([answer] (int result)
                                                                            { answer (result == 1); }),
                                 true);
    }

    // The chooser stays the caller's and must live until `onResult` has run: destroying it earlier
    // drops the dialog.
    void launchChooser (juce::FileChooser& chooser, int flags, std::function<void (const juce::File&)> onResult)
    {
        chooser.launchAsync (flags, [onResult] (const juce::FileChooser& finished)
                             { onResult (finished.getResult()); });
    }
} // namespace

std::function<void (const juce::URL&)> openWebPage = launchInBrowser;
std::function<void (const juce::URL&)> showAddress = showAddressWindow;
std::function<void (const juce::String&, const juce::String&)> showMessageBox = showNativeBox;
std::function<void (const juce::File&, std::function<void (bool)>)> askToReplace = askInBox;
std::function<void (juce::FileChooser&, int, std::function<void (const juce::File&)>)> runFileChooser = launchChooser;

// Must name each variable defined above, or a replacement made by one test would carry over into
// the next.
void restoreDefaults()
{
    openWebPage = launchInBrowser;
    showAddress = showAddressWindow;
    showMessageBox = showNativeBox;
    askToReplace = askInBox;
    runFileChooser = launchChooser;
}
} // namespace KXPlatform
