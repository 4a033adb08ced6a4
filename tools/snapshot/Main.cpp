// halcyon-snapshot: builds a processor and its editor, optionally runs a tone
// or an audio file through the processor so that the needle and lamps move,
// lets the editor's meter timer run, and writes a PNG (or a JPEG) of the window.

#include "OutputFile.h"
#include "ParameterSettings.h"
#include "RenderPlot.h"
#include "SoundFile.h"
#include "StandardStreams.h"
#include "XDisplay.h"
#include "common/AtomicFile.h"
#include "common/SettingsStore.h"
#include "common/SystemNames.h"
#include "common/TextChecks.h"
#include "editor/HalcyonAudioProcessorEditor.h"
#include "processor/HalcyonC480Processor.h"
#include "processor/ParameterTable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace
{
struct SnapshotOptions
{
    juce::File output;
    std::optional<bool> vintage;
    int width = 1200;
    std::vector<halcyon::ParameterSetting> settings;
    std::optional<float> toneDbfs;
    juce::File signal;
    juce::String open; // "menu", "presets", "about" or "update"
    juce::String hover, type; // a parameter ID: its control's value bubble, or its typing field
    juce::String announced; // a version the update check is taken to have found
    juce::File settingsFile; // --settings: the settings file to start from and write back
    std::optional<juce::String> startingSettings; // its text, when it exists
};

const char* const usageText =
    "usage: halcyon-snapshot OUT.png|OUT.jpg [--mode vintage|modern] [--width W] [--set ID=VALUE ...]\n"
    "                        [--tone DBFS | --signal FILE] [--open menu|presets|about|update] [--announce VERSION]\n"
    "                        [--hover ID | --type ID]\n"
    "                        [--settings FILE]\n"
    "\n"
    "Writes a PNG (or, for OUT.jpg, a JPEG) of the KX Halcyon 480 Levelkeeper editor; needs a\n"
    "display (run under xvfb-run). OUT may be a device or a FIFO: it is written in place.\n"
    "  --mode M         vintage (MODE on) or modern (MODE off)\n"
    "  --width W        window width in pixels, 750 to 2000 (default 1200); the height\n"
    "                   follows as the window's own corner drag would set it\n"
    "  --set ID=VALUE   set a parameter in its own units, e.g. --set INPUT=-10 (repeatable)\n"
    "  --tone DBFS      run 2 s of a 1 kHz sine with this peak level through the processor first\n"
    "  --signal FILE    run an audio file (WAV, AIFF, FLAC, Ogg, Opus, MP3) through the processor first\n"
    "  --open WHAT      show the logo's menu, the preset menu, the about dialog or the update dialog\n"
    "  --announce V     show the window as if the update check had found version V\n"
    "                   (--open update needs it)\n"
    "  --hover ID       show the value bubble of a control, as while the pointer is over it\n"
    "  --type ID        show the field in which a value is typed for a control\n"
    "  --settings FILE  start from this settings file and write back what the editor stores in it;\n"
    "                   without it the editor runs with a private data folder that is removed\n"
    "                   afterwards (default settings, factory presets only), so your own settings\n"
    "                   and presets are never read or changed\n";

juce::String usage()
{
    return juce::String (usageText) + "Parameters: " + ParameterTable::idList() + "\n";
}

// Frames in each block handed to the processor. The last block is full length too, whatever the
// length of the source.
constexpr int blockSize = 512;

/** --settings FILE: the file, read now without blocking (a FIFO or a device is refused, not
    waited on or read for ever) and taken only as the text a settings file is. */
juce::String readSettingsOption (const juce::String& value, SnapshotOptions& options)
{
    if (value.isEmpty())
        return "--settings needs a settings file";
    options.settingsFile = juce::File::getCurrentWorkingDirectory().getChildFile (value);
    if (options.settingsFile.isDirectory())
        return "--settings needs a file, not a folder";
    // The settings are read through JUCE, which knows names as UTF-8 text only; an
    // existing file of another name must not be taken for a new one and overwritten.
    if (halcyon::systemPath (options.settingsFile) != options.settingsFile.getFullPathName().toStdString())
        return "--settings needs a file whose name is UTF-8";
    if (! options.settingsFile.exists() && ! options.settingsFile.isSymbolicLink())
        return {};
    const auto shown = "--settings '" + halcyon::shownName (options.settingsFile.getFullPathName()) + "'";
    if (! halcyon::isRegularFile (options.settingsFile))
        return shown + " is not a regular file";
    options.startingSettings = halcyon::readTextFile (options.settingsFile);
    if (! options.startingSettings)
        return shown + " is not a settings file (text of at most " + juce::String ((int) (halcyon::mostFileBytes >> 20)) + " MiB)";
    return {};
}

/** One option and its value; the one-line reason when they are no good, "?" for an option
    this tool does not have. */
juce::String readOption (const juce::String& arg, const juce::String& value, SnapshotOptions& options)
{
    const auto wholeWidth = value.isNotEmpty() && value.containsOnly ("0123456789") && value.getLargeIntValue() >= 750 && value.getLargeIntValue() <= 2000;
    const auto level = halcyon::parseDecimal (value);
    halcyon::ParameterSetting setting;

    if (arg == "--mode")
        return value != "vintage" && value != "modern" ? "--mode must be vintage or modern" : (options.vintage = value == "vintage", juce::String());
    if (arg == "--width")
        return ! wholeWidth ? "--width must be a whole number from 750 to 2000" : (options.width = value.getIntValue(), juce::String());
    if (arg == "--set")
    {
        auto error = halcyon::parseParameterSetting (value, setting);
        if (error.isEmpty())
            options.settings.push_back (setting);
        return error;
    }
    if (arg == "--tone")
        return (! level || *level > 0.0 || *level < -120.0) ? "--tone must be a peak level in dBFS from -120 to 0" : (options.toneDbfs = (float) *level, juce::String());
    if (arg == "--signal")
        return value.isEmpty() ? "--signal needs an audio file" : (options.signal = juce::File::getCurrentWorkingDirectory().getChildFile (value), juce::String());
    if (arg == "--open")
        return value != "menu" && value != "presets" && value != "about" && value != "update" ? "--open must be menu, presets, about or update" : (options.open = value, juce::String());
    if (arg == "--hover" || arg == "--type")
    {
        if (ParameterTable::find (value) == nullptr || value == ParamIDs::mode)
            return arg + " needs the ID of a front-panel control, e.g. " + arg + " INPUT";
        (arg == "--hover" ? options.hover : options.type) = value;
        return {};
    }
    if (arg == "--announce")
        return value.isEmpty() ? "--announce needs a version, e.g. --announce 1.1.0" : (options.announced = value, juce::String());
    if (arg == "--settings")
        return readSettingsOption (value, options);
    return "?";
}

/** Parses the command line; returns the one-line reason when it cannot. */
juce::String parse (const juce::StringArray& args, SnapshotOptions& options)
{
    juce::StringArray positional;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        if (! arg.startsWith ("-"))
        {
            positional.add (arg);
            continue;
        }
        const auto value = i + 1 < args.size() ? args[++i] : juce::String();
        if (const auto error = readOption (arg, value, options); error == "?")
            return "unknown option " + arg + " (see --help)";
        else if (error.isNotEmpty())
            return error;
    }

    if (options.toneDbfs && options.signal != juce::File())
        return "--tone and --signal cannot be combined";
    if (options.open == "update" && options.announced.isEmpty())
        return "--open update needs --announce VERSION: the version the dialog offers";
    if (positional.size() != 1)
        return "expected one output file (see --help)";

    options.output = juce::File::getCurrentWorkingDirectory().getChildFile (positional[0]);
    if (options.output.hasFileExtension ("gif;bmp;tif;tiff;webp;svg;ico;avif;heic"))
        return "OUT must be a .png or a .jpg (anything else is written as a PNG), not a " + options.output.getFileExtension().substring (1).toUpperCase();
    return {};
}

/** A data folder of the snapshot's own, for as long as it lives: the processor finds it
    through XDG_CONFIG_HOME, so the user's settings and presets are neither read nor
    written. With a settings file, that file is copied in first and back at the end. */
class PrivateDataFolder
{
public:
    PrivateDataFolder (const juce::File& settingsFile, const std::optional<juce::String>& startingSettings)
        : settings (settingsFile)
    {
        char pattern[] = "/tmp/halcyon-snapshot-XXXXXX";
        if (mkdtemp (pattern) == nullptr)
            return;
        root = juce::File (pattern);
        setenv ("XDG_CONFIG_HOME", pattern, 1);

        if (startingSettings)
        {
            storedSettings().getParentDirectory().createDirectory();
            if (halcyon::AtomicFileWriter::write (storedSettings(), *startingSettings).failed())
                root.deleteRecursively();
        }
    }

    ~PrivateDataFolder()
    {
        // Root is empty when mkdtemp() failed, and then there is nothing to delete.
        if (root != juce::File())
            root.deleteRecursively();
    }

    bool isReady() const { return root.isDirectory(); }

    /** Writes the settings the editor stored back to the --settings file. */
    juce::Result writeBack() const
    {
        if (settings == juce::File() || ! storedSettings().existsAsFile())
            return juce::Result::ok();
        const auto text = halcyon::readTextFile (storedSettings());
        if (! text)
            return juce::Result::fail ("cannot read the settings the editor stored");
        return halcyon::writeOutputFile (settings, text->toRawUTF8(), text->getNumBytesAsUTF8());
    }

private:
    juce::File storedSettings() const
    {
        // Worked out on each call from the options for the processor's location, so the path
        // follows XDG_CONFIG_HOME and is valid only once the constructor has set it.
        return halcyon::makeSettingsOptions (HalcyonC480Processor::location()).getDefaultFile();
    }

    juce::File settings, root;
};

/** The transport of a host that is playing. */
class PlayingHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        return info;
    }
};

/** Runs `source` through the processor block by block; the source fills a block and
    returns false when it has no more. */
template <typename Source>
void run (HalcyonC480Processor& processor, double sampleRate, Source&& source)
{
    PlayingHead head;
    // The processor holds a plain pointer to this local object, so it is cleared again below
    // before the object goes out of scope.
    processor.setPlayHead (&head);
    // Rate and block size are set before prepareToPlay(), and both come before the first
    // processBlock(), the order in which a host does it.
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    // The source is asked first, and its false ends the loop before that block is processed, even
    // if it has been filled. Position counts frames from the start.
    for (juce::int64 position = 0; source (block, position); position += blockSize)
        processor.processBlock (block, midi);

    processor.setPlayHead (nullptr);
}

juce::Result runTone (HalcyonC480Processor& processor, float peakDbfs)
{
    constexpr double sampleRate = 48000.0;
    // Converts decibels to a linear peak: -20 dBFS gives 0.1.
    const auto gain = juce::Decibels::decibelsToGain (peakDbfs);
    run (processor, sampleRate, [gain] (juce::AudioBuffer<float>& block, juce::int64 position)
         {
             for (int i = 0; i < block.getNumSamples(); ++i)
             {
                 // The phase comes from the absolute frame number, so the sine runs on without a
                 // jump from one block to the next.
                 const auto phase = juce::MathConstants<double>::twoPi * 1000.0 * (double) (position + i) / sampleRate;
                 const auto sample = gain * (float) std::sin (phase);
                 for (int c = 0; c < block.getNumChannels(); ++c)
                     block.setSample (c, i, sample);
             }
             // Two seconds are 96000 frames, or 187.5 blocks. The block at 95744 still runs and
             // the one at 96256 does not, so 188 whole blocks are processed.
             return position < (juce::int64) (2.0 * sampleRate); });
    return juce::Result::ok();
}

juce::Result runSignal (HalcyonC480Processor& processor, const juce::File& file)
{
    auto opened = halcyon::openAudioFile (file);
    if (opened.reader == nullptr)
        return juce::Result::fail ("cannot read signal '" + halcyon::shownName (file.getFullPathName()) + "': " + opened.error);
    auto& reader = opened.reader;

    run (processor, reader->sampleRate, [&reader] (juce::AudioBuffer<float>& block, juce::int64 position)
         {
             if (position >= reader->lengthInSamples)
                 return false;
             block.clear();
             // A mono file feeds both channels; a wider one gives its first two.
             reader->read (&block, 0, block.getNumSamples(), position, true, reader->numChannels > 1);
             return true; });
    return juce::Result::ok();
}

/** The window's picture with the open popup menu drawn over it where the screen shows it,
    on a canvas grown to hold both. */
juce::Image withOpenMenu (juce::Component& label, juce::Component& window, const juce::Image& shown)
{
    // Clicked as a user clicks the name; the menu opens on the next message.
    const auto centre = label.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    // A made-up single left click in the middle of the label. The component's handler is called
    // directly, so the real pointer does not have to be there.
    label.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), centre, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &label, &label, now, centre, now, 1, false));

    juce::Component* menu = nullptr;
    auto& desktop = juce::Desktop::getInstance();
    // Messages are run in slices of 5 ms until the menu appears, for about half a second at most.
    // The menu is a desktop window of its own, recognised by its component name; if none turns up,
    // the plain picture is returned.
    for (int attempt = 0; attempt < 100 && menu == nullptr; ++attempt)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); c != nullptr && c->getName() == "menu" && c->isVisible())
                menu = c;
    }
    if (menu == nullptr)
        return shown;

    const auto windowArea = window.getScreenBounds();
    const auto menuArea = menu->getScreenBounds();
    // Screen coordinates become canvas coordinates by subtracting the union's corner. A 1200x600
    // window at (100, 100) and a 200x300 menu at (90, 680) give a 1210x880 canvas, with the window
    // at (10, 0) and the menu at (0, 580).
    const auto all = windowArea.getUnion (menuArea);
    // Cleared to transparent, so the parts that neither the window nor the menu covers stay
    // see-through in the PNG.
    juce::Image canvas (juce::Image::ARGB, all.getWidth(), all.getHeight(), true);
    juce::Graphics g (canvas);
    g.drawImageAt (shown, windowArea.getX() - all.getX(), windowArea.getY() - all.getY());
    g.drawImageAt (menu->createComponentSnapshot (menu->getLocalBounds(), true, 1.0f), menuArea.getX() - all.getX(), menuArea.getY() - all.getY());
    // Dismissed only after its picture is taken, and before the caller destroys the editor it
    // belongs to.
    juce::PopupMenu::dismissAllActiveMenus();
    return canvas;
}

juce::Result snapshot (const SnapshotOptions& options)
{
    HalcyonC480Processor processor;
    processor.getPresetManager().setFailureReporter ([] (const juce::String&, const juce::String&) {});

    if (options.vintage)
        processor.getParameterTree().getParameter (ParamIDs::mode)->setValueNotifyingHost (*options.vintage ? 1.0f : 0.0f);
    for (const auto& setting : options.settings)
        if (auto result = halcyon::applyParameterSetting (processor, setting); result.failed())
            return result;

    if (options.toneDbfs)
        if (auto result = runTone (processor, *options.toneDbfs); result.failed())
            return result;
    if (options.signal != juce::File())
        if (auto result = runSignal (processor, options.signal); result.failed())
            return result;

    if (options.announced.isNotEmpty())
    {
        auto& updates = processor.getUpdateManager();
        updates.latestVersion = options.announced;
        updates.status = options.announced == HalcyonC480Processor::versionString ? 1 : 2;
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    // Sized as a drag of the window's corner to that width would size it.
    auto* constrainer = editor->getConstrainer();
    juce::Rectangle<int> bounds (options.width, juce::roundToInt (options.width / constrainer->getFixedAspectRatio()));
    constrainer->checkBounds (bounds, editor->getBounds(), { 0, 0, 100000, 100000 }, false, false, true, true);
    editor->setSize (bounds.getWidth(), bounds.getHeight());
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);

    if (auto* window = dynamic_cast<HalcyonAudioProcessorEditor*> (editor.get()))
    {
        auto& panel = window->getMainPanel();
        if (options.open == "menu")
        {
            panel.getMenu().show();
            panel.resized();
        }
        else if (options.open == "about")
        {
            panel.getAboutDialog().setVisible (true);
        }
        else if (options.open == "update")
        {
            panel.getUpdateDialog().setVisible (true);
        }

        if (auto* control = window->getFrontPanel().controlFor (options.hover))
            panel.getValueOverlay().showValue (*control);
        if (auto* control = window->getFrontPanel().controlFor (options.type))
            panel.getValueOverlay().editValue (*control);
    }

    // Two ticks of the meter timer, as a user would see after a moment.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

    auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    if (auto* window = dynamic_cast<HalcyonAudioProcessorEditor*> (editor.get()); window != nullptr && options.open == "presets")
        image = withOpenMenu (window->getMainPanel().getPresetPanel().presetLabel, *editor, image);
    editor.reset();
    return halcyon::writeImage (image, options.output);
}
} // namespace

int main (int argc, char* argv[])
{
    halcyon::openMissingStandardDescriptors();

    // A command-line tool never calls the update endpoint.
    setenv ("HALCYON_UPDATE_URL", "", 1);

    // Names as the file system holds them, UTF-8 or not.
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (halcyon::nameFromBytes (argv[i]));

    const auto printed = [] (int exitCode)
    {
        if (const auto written = halcyon::checkStandardOutput(); written.failed())
        {
            std::fprintf (stderr, "halcyon-snapshot: %s\n", written.getErrorMessage().toRawUTF8());
            return exitCode == 0 ? 1 : exitCode;
        }
        return exitCode;
    };

    if (args.contains ("--help") || args.contains ("-h"))
    {
        halcyon::printToStandardOutput (usage());
        return printed (0);
    }

    SnapshotOptions options;
    if (const auto error = parse (args, options); error.isNotEmpty())
    {
        std::fprintf (stderr, "halcyon-snapshot: %s\n", error.toRawUTF8());
        return 2;
    }

    if (! halcyon::connectToDisplay())
    {
        std::fprintf (stderr, "halcyon-snapshot: no display to draw on; run it under xvfb-run\n");
        return 1;
    }

    if (! halcyon::isSpecialFile (options.output))
        halcyon::AtomicFileWriter::removeStale (options.output.getParentDirectory(), halcyon::partialExtension);
    const PrivateDataFolder dataFolder (options.settingsFile, options.startingSettings);
    if (! dataFolder.isReady())
    {
        std::fprintf (stderr, "halcyon-snapshot: cannot make a private data folder in /tmp\n");
        return 1;
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    auto result = snapshot (options);
    if (result.wasOk())
        result = dataFolder.writeBack();
    if (result.failed())
    {
        std::fprintf (stderr, "halcyon-snapshot: %s\n", result.getErrorMessage().toRawUTF8());
        return 1;
    }

    halcyon::printToStandardOutput ("wrote " + halcyon::shownName (options.output.getFullPathName()) + "\n");
    return printed (0);
}
