/*
 * Feeds one input at a time to the plug-in as a host state, preset, favourites list or settings
 * file, and aborts when a rule is broken. The first three targets share one processor, made on
 * first use; the settings target reads through a properties object of its own. The state and
 * preset targets begin from defaults and note the values, so that a refused input can be shown to
 * have changed nothing. Input files are deleted at the end of a target, so that one input does not
 * feed the next.
 */
#include "FuzzTargets.h"

#include "PrivateHome.h"
#include "SineBlock.h"
#include "editor/HalcyonAudioProcessorEditor.h"
#include "processor/HalcyonC480Processor.h"
#include "common/SettingsStore.h"
#include "common/TextChecks.h"

#include <cstdio>
#include <cstdlib>

namespace halcyon::fuzz
{
namespace
{
    // Aborting is what makes libFuzzer report the input as a finding. In the replay test it ends
    // the whole test process, not just the one test.
    [[noreturn]] void fail (const char* what)
    {
        std::fprintf (stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }

    void check (bool holds, const char* what)
    {
        if (! holds)
            fail (what);
    }

    std::unique_ptr<HalcyonC480Processor>& sharedInstance()
    {
        static std::unique_ptr<HalcyonC480Processor> instance;
        return instance;
    }

    /** One instance for every input: making one per input would leave little time to fuzz. */
    HalcyonC480Processor& processor()
    {
        auto& instance = sharedInstance();
        if (instance == nullptr)
        {
            instance = std::make_unique<HalcyonC480Processor>();
            instance->getPresetManager().setFailureReporter ([] (const juce::String&, const juce::String&) {});
            instance->prepareToPlay (48000.0, 64);
        }
        return *instance;
    }

    /** Every parameter's value, in its own units. */
    std::vector<float> values (HalcyonC480Processor& p)
    {
        // Filled in the order of ParamIDs::all, so two results can be compared element by element
        // with ==. The comparison is exact: even a rounding change counts as a change.
        std::vector<float> v;
        for (auto* id : ParamIDs::all)
            v.push_back (p.getParameterTree().getRawParameterValue (id)->load());
        return v;
    }

    void checkParameters (HalcyonC480Processor& p)
    {
        for (auto* id : ParamIDs::all)
        {
            const auto value = p.getParameterTree().getRawParameterValue (id)->load();
            const auto& range = p.getParameterTree().getParameter (id)->getNormalisableRange();
            check (std::isfinite (value), "a parameter is not finite");
            check (value >= range.start && value <= range.end, "a parameter is out of range");
        }
    }

    void checkOneBlock (HalcyonC480Processor& p)
    {
        check (halcyon::test::allFinite (halcyon::test::processSineBlock (p, 64, 0.3f)), "the output is not finite");
    }

    void checkSavedState (HalcyonC480Processor& p)
    {
        juce::MemoryBlock state;
        p.getStateInformation (state);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        check (xml != nullptr, "the saved state does not read back");
        // getDoubleAttribute gives 0 for an attribute that is absent, so a child without a value
        // passes; only infinities and NaN are caught here.
        for (auto* child : xml->getChildIterator())
            check (std::isfinite (child->getDoubleAttribute ("value")), "the saved state holds a non-finite value");
    }

    juce::File dataFile (const char* name)
    {
        return HalcyonC480Processor::location().getChildFile (name);
    }

    void writeFile (const juce::File& file, const std::uint8_t* data, std::size_t size)
    {
        file.getParentDirectory().createDirectory();
        // JUCE's replaceWithData deletes the file when the size is 0, and reports success if there
        // was none. An empty input is therefore tried as a missing file, not as an empty one.
        check (file.replaceWithData (data, size), "cannot write the input file");
    }

    /** Resets the shared instance to a known state, so a failed load can be told apart. */
    void startFromDefaults (HalcyonC480Processor& p)
    {
        p.getPresetManager().loadFactoryPreset (0);
        p.reset();
    }
} // namespace

void initialise (char** argv)
{
    // The targets write and delete files in the plug-in's data folder, so nothing may run unless
    // the private home is in place.
    if (! halcyon::test::ensurePrivateHome (argv))
        std::abort();
    // Created once and never deleted, so JUCE is still up if the shared processor is destroyed
    // only when the process exits.
    static juce::ScopedJuceInitialiser_GUI* juceInitialiser = new juce::ScopedJuceInitialiser_GUI();
    (void) juceInitialiser;
}

void shutdown()
{
    sharedInstance().reset();
}

void hostState (const std::uint8_t* data, std::size_t size)
{
    auto& p = processor();
    startFromDefaults (p);
    const auto before = values (p);

    p.setStateInformation (data, (int) size);

    // A state that is no state of ours changes nothing.
    const auto xml = halcyon::xmlFromHostState (data, (int) size);
    // For XML with another root tag, or none at all, the values must equal the defaults noted
    // above. An accepted state may change them and is held only to the checks that follow.
    if (xml == nullptr || ! xml->hasTagName ("Parameters"))
        check (values (p) == before, "a refused state changed the parameters");

    checkParameters (p);
    checkSavedState (p);
    checkOneBlock (p);
}

void presetFile (const std::uint8_t* data, std::size_t size)
{
    auto& p = processor();
    startFromDefaults (p);
    const auto before = values (p);
    const auto path = p.getPresetManager().getCurrentPreset().getFullPathName();

    const auto file = dataFile ("Presets/User/Fuzzed.preset");
    writeFile (file, data, size);

    bool failed = false;
    p.getPresetManager().setFailureReporter ([&failed] (const juce::String&, const juce::String&)
                                             { failed = true; });
    p.getPresetManager().loadPreset (file);
    // The reporter above refers to the local variable failed, so it has to be replaced before this
    // function returns.
    p.getPresetManager().setFailureReporter ([] (const juce::String&, const juce::String&) {});

    if (failed)
    {
        check (values (p) == before, "a failed load changed the parameters");
        check (p.getPresetManager().getCurrentPreset().getFullPathName() == path, "a failed load changed the current preset");
    }

    checkParameters (p);
    checkSavedState (p);
    checkOneBlock (p);
    file.deleteFile();
}

void favouritesFile (const std::uint8_t* data, std::size_t size)
{
    auto& p = processor();
    writeFile (dataFile ("FavouritePresets.kx"), data, size);

    auto& manager = p.getPresetManager();
    const auto favourites = manager.getFavouritePresets();
    for (const auto& entry : favourites)
        check (entry.isNotEmpty(), "an empty favourite");

    // Stepping through whatever the list holds loads only real presets.
    manager.loadNextFavourite();
    manager.loadPrevFavourite();
    checkParameters (p);
    checkOneBlock (p);
    dataFile ("FavouritePresets.kx").deleteFile();
}

void settingsFile (const std::uint8_t* data, std::size_t size)
{
    const auto file = dataFile ("KX Halcyon 480 Levelkeeper.settings");
    writeFile (file, data, size);

    // Read as an instance reads it when it is made.
    juce::ApplicationProperties properties;
    properties.setStorageParameters (halcyon::setAsideUnreadableSettings (halcyon::makeSettingsOptions (HalcyonC480Processor::location())));
    auto* settings = properties.getCommonSettings (true);
    check (settings != nullptr, "no settings object");

    const auto scale = HalcyonAudioProcessorEditor::limitScale (settings->getDoubleValue (HalcyonAudioProcessorEditor::sizeRatioKey, HalcyonAudioProcessorEditor::defaultScale));
    check (std::isfinite (scale) && scale >= 0.25f && scale <= 2.0f / 3.0f + 1.0e-6f, "a window scale outside the limits");
    (void) settings->getBoolValue (KXUpdateManager::settingsKey, false);

    // Closing comes before deleting because a properties file with unsaved changes is written when
    // it is closed, which would bring the file back. The settings pointer is not valid after this.
    properties.closeFiles();
    file.deleteFile();
    file.withFileExtension (file.getFileExtension() + ".unreadable").deleteFile();
}
} // namespace halcyon::fuzz
