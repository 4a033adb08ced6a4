/*
 * Renders one audio file offline through a HalcyonC480Processor and reports what was measured on
 * the way. Renderer::render opens the input, has makeProcessor build and set up a processor,
 * prepares it, and only then collects the meter cells. From there stream carries the audio block
 * by block from the reader through silenceNonFinite, mapInput and processBlock to the writer,
 * while Measurements gathers peaks, loudness and traces. The summary and the optional plot are
 * made from these figures, and committing the temporary file comes last. Render and checkPreset
 * resolve preset names the same way, through applyPreset.
 */
#include "Renderer.h"

#include "OutputFile.h"
#include "RenderPlot.h"
#include "RenderTrace.h"
#include "StopSignals.h"
#include "common/AtomicFile.h"
#include "common/SystemNames.h"
#include "processor/HalcyonC480Processor.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <numeric>

namespace halcyon
{
namespace
{
    /** The transport of a host that is playing from the start. */
    class PlayingHead : public juce::AudioPlayHead
    {
    public:
        // Gives the first sample of the block being processed, because stream advances
        // timeInSamples only after processBlock has returned. Tempo, bar and loop fields stay
        // unset, so a reader must treat them as absent.
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setIsPlaying (true);
            info.setTimeInSamples (timeInSamples);
            return info;
        }

        // Counts processed samples, including the run-out past the input's end, so it finishes at
        // length plus latency.
        juce::int64 timeInSamples = 0;
    };

    // Converts a linear gain to decibels: 1.0 gives 0 dB, 0.5 about -6.02 dB. Zero has no
    // logarithm, so a silent signal comes out as negative infinity, the same value an unfilled
    // RenderSummary starts with.
    float toDb (float gain)
    {
        return gain > 0.0f ? 20.0f * std::log10 (gain) : -std::numeric_limits<float>::infinity();
    }

    // Picks one input and one output bus. Any layout that is neither mono nor stereo after
    // fromInput is resolved ends up with a mono input and a stereo output.
    juce::AudioProcessor::BusesLayout busesFor (RenderLayout layout, int fileChannels)
    {
        // Any file that isn't mono counts as stereo here; render has already turned away files
        // wider than two channels when the layout is fromInput.
        if (layout == RenderLayout::fromInput)
            layout = fileChannels == 1 ? RenderLayout::mono : RenderLayout::stereo;

        const auto mono = juce::AudioChannelSet::mono();
        const auto stereo = juce::AudioChannelSet::stereo();

        juce::AudioProcessor::BusesLayout buses;
        buses.inputBuses.add (layout == RenderLayout::stereo ? stereo : mono);
        buses.outputBuses.add (layout == RenderLayout::mono ? mono : stereo);
        return buses;
    }

    /** Copies one block of the file into the processor's input channels: a mono
        file feeds every input, a wider file is averaged down to one input. */
    void mapInput (const juce::AudioBuffer<float>& file, int fileChannels, juce::AudioBuffer<float>& block, int inputs, int numSamples)
    {
        for (int c = 0; c < inputs; ++c)
        {
            if (inputs == 1 && fileChannels > 1)
            {
                // Sums all file channels into input 0, then scales by their number: samples 0.6
                // and 0.2 of a stereo file become 0.8 and then 0.4. Dividing keeps the mix within
                // the range of its sources.
                block.copyFrom (0, 0, file, 0, 0, numSamples);
                for (int s = 1; s < fileChannels; ++s)
                    block.addFrom (0, 0, file, s, 0, numSamples);
                block.applyGain (0, 0, numSamples, 1.0f / (float) fileChannels);
            }
            else
            {
                // The index is capped at the last file channel. A mono file gives channel 0 to
                // both inputs, and a six-channel file gives channels 0 and 1 and drops the others.
                block.copyFrom (c, 0, file, juce::jmin (c, fileChannels - 1), 0, numSamples);
            }
        }
    }

    /** Edit distance between two names, ignoring case. */
    int distanceBetween (const juce::String& a, const juce::String& b)
    {
        const auto x = a.toLowerCase(), y = b.toLowerCase();
        // Two rows are enough, since a cell depends only on the row above and the cell to its
        // left. The first row holds 0, 1, 2 and so on: the cost of building each prefix of y from
        // nothing.
        std::vector<int> previous ((size_t) y.length() + 1), current (previous.size());
        std::iota (previous.begin(), previous.end(), 0);

        for (int i = 1; i <= x.length(); ++i)
        {
            current[0] = i;
            // Each cell takes the cheapest of a deletion, an insertion and a substitution, which
            // is free when the letters match. "hall" against "ball" gives 1, for the one changed
            // letter.
            for (int j = 1; j <= y.length(); ++j)
                current[(size_t) j] = juce::jmin (previous[(size_t) j] + 1,
                                                  current[(size_t) j - 1] + 1,
                                                  previous[(size_t) j - 1] + (x[i - 1] == y[j - 1] ? 0 : 1));
            std::swap (previous, current);
        }
        // The swap leaves the row just finished in previous, so its last cell is the distance
        // between the whole names. With an empty a the loop never runs and the result is the
        // length of b.
        return previous.back();
    }

    // Returns up to three factory names in quotes, best match first, for the message about an
    // unknown preset.
    juce::StringArray closestNames (const juce::String& name, KXFactoryPresets& factory)
    {
        std::vector<std::pair<int, juce::String>> ranked;
        for (int i = 0; i < factory.getNumFactoryPresets(); ++i)
        {
            const auto candidate = factory.getFactoryPresetName (i);
            const auto contains = candidate.containsIgnoreCase (name) || name.containsIgnoreCase (candidate);
            // A name that contains the other ranks as a perfect match. Otherwise a short fragment
            // of a long name would score badly, as each missing letter costs one edit.
            ranked.emplace_back (contains ? 0 : distanceBetween (name, candidate), candidate);
        }
        // A stable sort keeps names of equal rank in factory order, so the suggestions come out
        // the same on every run.
        std::stable_sort (ranked.begin(), ranked.end(), [] (const auto& l, const auto& r)
                          { return l.first < r.first; });

        juce::StringArray closest;
        for (size_t i = 0; i < juce::jmin ((size_t) 3, ranked.size()); ++i)
            closest.add ("\"" + ranked[i].second + "\"");
        return closest;
    }

    /** Loads a factory preset by its exact name, or a preset file, through the
        processor's preset manager; a failure carries the plug-in's own message. */
    juce::Result applyPreset (HalcyonC480Processor& processor, const juce::String& preset)
    {
        KXFactoryPresets factory;
        auto& manager = processor.getPresetManager();

        juce::String failure;
        // Collects the manager's message during the load, because the load calls below give no
        // result that is looked at. An empty string afterwards means that nothing was reported.
        manager.setFailureReporter ([&failure] (const juce::String& title, const juce::String& message)
                                    { failure = title + ": " + message; });

        // Factory names are tried first, so a factory preset wins over a user preset with the same
        // name.
        const auto index = factory.getFactoryIndex (KXFactoryPresets::makeFactoryPath (preset));
        if (index >= 0)
        {
            manager.loadFactoryPreset (index);
        }
        else if (const auto file = presetFileNamed (preset); file != juce::File())
        {
            manager.loadPreset (file);
        }
        else
        {
            return juce::Result::fail ("unknown preset \"" + preset + "\"; closest: "
                                       + closestNames (preset, factory).joinIntoString (", ")
                                       + " (see --list-presets)");
        }

        // A tool has no one to click a message box away: a later failure is one line.
        manager.setFailureReporter ([] (const juce::String& title, const juce::String& message)
                                    { std::fprintf (stderr, "halcyon-render: %s: %s\n", title.toRawUTF8(), message.toRawUTF8()); });
        return failure.isEmpty() ? juce::Result::ok() : juce::Result::fail (failure);
    }

    /** The METERBAR cells of the module the engine runs, one per channel, channel 0 first. */
    class MeterBarCells : private UI
    {
    public:
        // The module calls back into the add functions below while it describes its interface, so
        // the cells are complete once the constructor returns. The module must be the one that
        // will run, which is why render prepares the processor beforehand.
        explicit MeterBarCells (Halcyon408DSP<float>& host)
        {
            if (host.getChannelCount() == 1)
                host.getMonoModule().buildUserInterface (this);
            else
                host.getStereoModule().buildUserInterface (this);
        }

        int size() const noexcept { return (int) cells.size(); }

        /** Each channel's gain reduction as the meter shows it: 0 to 20 dB. */
        void readReduction (std::vector<float>& reductionDb) const
        {
            // The cell holds reduction as a negative number of decibels: -6 reads as 6, while +1
            // is clamped to 0 and -35 to 20. The caller must size reductionDb to at least size(),
            // since nothing is added here.
            for (size_t c = 0; c < cells.size(); ++c)
                reductionDb[c] = juce::jlimit (0.0f, 20.0f, -cells[c]->load (std::memory_order_relaxed));
        }

    private:
        void openTabBox (const char*) override {}
        void openHorizontalBox (const char*) override {}
        void openVerticalBox (const char*) override {}
        void closeBox() override {}
        void addButton (const char*, float*) override {}
        void addCheckButton (const char*, float*) override {}
        void addVerticalSlider (const char*, float*, float, float, float, float) override {}
        void addHorizontalSlider (const char*, float*, float, float, float, float) override {}
        void addNumEntry (const char*, float*, float, float, float, float) override {}
        void addHorizontalBargraph (const char* label, MeterCell* cell, float, float) override { addBargraph (label, cell); }
        void addVerticalBargraph (const char* label, MeterCell* cell, float, float) override { addBargraph (label, cell); }
        void addSoundfile (const char*, const char*, Soundfile**) override {}

        void addBargraph (const char* label, MeterCell* cell)
        {
            // Bargraphs with other labels are passed over. Cells are kept in the order the module
            // announces them, and that order serves as the channel number.
            if (juce::String (label) == "METERBAR")
                cells.push_back (cell);
        }

        // Pointers into the module, not owned here, so this object must not be used after the
        // processor is gone.
        std::vector<MeterCell*> cells;
    };

    /** Building and tearing down processors touches the shared settings and preset
        folders, so renders on several threads take turns for it; processing runs freely. */
    std::mutex& lifecycleLock()
    {
        // A function-local static is created once, on first use, even when several threads arrive
        // together.
        static std::mutex lock;
        return lock;
    }

    juce::StringArray describeParameters (HalcyonC480Processor& processor)
    {
        juce::StringArray lines;
        for (auto* p : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                lines.add (ranged->getName (32) + " " + ranged->getCurrentValueAsText()
                           + (ranged->getLabel().isNotEmpty() ? " " + ranged->getLabel() : juce::String()));
        return lines;
    }

    // Pairs each ID in ParamIDs::all with its raw value, in that list's order. These are numbers
    // for further use, where describeParameters makes text for people.
    std::vector<std::pair<juce::String, float>> parameterValues (HalcyonC480Processor& processor)
    {
        std::vector<std::pair<juce::String, float>> values;
        for (const auto* id : ParamIDs::all)
            values.emplace_back (id, processor.getParameterTree().getRawParameterValue (id)->load());
        return values;
    }

    /** Owns a render's processor and destroys it under the lifecycle lock. */
    struct ProcessorHandle
    {
        ~ProcessorHandle()
        {
            // The reset happens explicitly while the lock is held. Left to the member's own
            // destructor, the processor would be destroyed after this body had ended and the lock
            // was already released.
            std::scoped_lock lock (lifecycleLock());
            processor.reset();
        }

        HalcyonC480Processor* operator->() const noexcept { return processor.get(); }
        HalcyonC480Processor& operator*() const noexcept { return *processor; }

        std::unique_ptr<HalcyonC480Processor> processor;
    };

    /** Builds a processor with the layout, preset, mode and settings the options give. */
    juce::Result makeProcessor (const RenderOptions& options, int fileChannels, ProcessorHandle& handle)
    {
        // Held until the function returns, so loading the preset and applying the settings are
        // covered too. The mutex isn't recursive: nothing called from here may take it again, and
        // the handle must not be destroyed inside this function.
        std::scoped_lock lock (lifecycleLock());
        handle.processor = std::make_unique<HalcyonC480Processor>();
        auto& processor = handle.processor;

        if (! processor->setBusesLayout (busesFor (options.layout, fileChannels)))
            return juce::Result::fail ("the processor refused the requested channel layout");

        if (options.preset.isNotEmpty())
            if (auto outcome = applyPreset (*processor, options.preset); outcome.failed())
                return outcome;

        // Comes after the preset so that an explicit mode replaces the preset's. When the option
        // isn't given, vintage is empty and the mode stays as the preset or the default left it.
        // The value is normalised, hence 0 or 1.
        if (options.vintage)
            processor->getParameterTree().getParameter (ParamIDs::mode)->setValueNotifyingHost (*options.vintage ? 1.0f : 0.0f);
        // The processor takes a step rather than a factor: 4 becomes 2, 2 becomes 1, and anything
        // else becomes 0.
        processor->setRequestedOversampling (options.oversampling == 4 ? 2 : (options.oversampling == 2 ? 1 : 0));

        // Single settings go last and in the order given, so they override the preset and the
        // mode, and a later setting of the same parameter wins. The first one that fails ends the
        // build.
        for (const auto& setting : options.settings)
            if (auto outcome = applyParameterSetting (*processor, setting); outcome.failed())
                return outcome;

        return juce::Result::ok();
    }

    /** True for NaN and the infinities; a bit test, so that it holds under any
        floating-point compiler flags. */
    bool isNonFinite (float x) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof bits);
        // The mask covers the eight exponent bits of an IEEE single. They are all ones just for
        // infinity and NaN; the sign and the fraction don't matter.
        return (bits & 0x7f800000u) == 0x7f800000u;
    }

    /** Replaces every non-finite sample with silence, as the processor treats it, and
        counts them, so that peaks and loudness describe what was processed. */
    juce::int64 silenceNonFinite (juce::AudioBuffer<float>& block, int numChannels, int numSamples)
    {
        juce::int64 count = 0;
        for (int c = 0; c < numChannels; ++c)
        {
            auto* samples = block.getWritePointer (c);
            for (int i = 0; i < numSamples; ++i)
                if (isNonFinite (samples[i]))
                {
                    samples[i] = 0.0f;
                    ++count;
                }
        }
        return count;
    }

    juce::Result cannotWrite (const juce::File& file, const juce::String& why)
    {
        return juce::Result::fail ("cannot write output '" + shownName (file.getFullPathName()) + "': " + why);
    }

    juce::Result cannotRead (const juce::File& file, const juce::String& why)
    {
        return juce::Result::fail ("cannot read input '" + shownName (file.getFullPathName()) + "': " + why);
    }
} // namespace

namespace
{
    juce::File userPresetFolder()
    {
        return HalcyonC480Processor::location().getChildFile ("Presets").getChildFile ("User");
    }

    /** A user preset as the list shows it: its path in the user folder, without the extension. */
    juce::String userPresetName (const juce::File& file)
    {
        // Keeps subfolders in the name, so Drums/Snare.preset is listed as Drums/Snare and
        // presetFileNamed can find it again by that text.
        const auto path = file.getRelativePathFrom (userPresetFolder());
        return path.endsWithIgnoreCase (KXPresetManager::extension) ? path.dropLastCharacters (KXPresetManager::extension.length()) : path;
    }
} // namespace

juce::String describeAvailablePresets()
{
    KXFactoryPresets factory;
    juce::String text ("Factory presets (use the name with --preset):\n");
    for (int i = 0; i < factory.getNumFactoryPresets(); ++i)
        text << "  " << factory.getFactoryPresetName (i) << "\n";

    HalcyonC480Processor processor;
    const auto userFiles = processor.getPresetManager().getAvailablePresets();
    text << "User presets in " << userPresetFolder().getFullPathName() << " (use the name or a .preset file with --preset):\n";
    if (userFiles.isEmpty())
        text << "  (none)\n";
    for (const auto& file : userFiles)
        text << "  " << userPresetName (file) << "\n";
    return text;
}

juce::File presetFileNamed (const juce::String& preset)
{
    if (preset.isEmpty())
        return {};

    // A path (a name with a folder or the extension) as given, else a user preset by the name
    // the list shows, with or without its extension.
    const auto looksLikePath = preset.endsWithIgnoreCase (KXPresetManager::extension) || preset.containsChar ('/');
    // Relative to the folder the tool was started in; an absolute path stays as it is. A listed
    // name with a subfolder also contains a slash, so it is looked for here first and in the user
    // folder second.
    const auto given = juce::File::getCurrentWorkingDirectory().getChildFile (preset);
    if (looksLikePath && given.existsAsFile())
        return given;

    const auto folder = userPresetFolder();
    const auto user = folder.getChildFile (preset.endsWithIgnoreCase (KXPresetManager::extension) ? preset : preset + KXPresetManager::extension);
    // The child test refuses a name such as ../Other, which would lead out of the user folder.
    if (user.isAChildOf (folder) && user.existsAsFile())
        return user;
    // A path that doesn't exist is still returned, so that applyPreset tries to load that very
    // file instead of suggesting factory names. Only a plain name gives the empty File that means
    // "no such file".
    return looksLikePath ? given : juce::File();
}

juce::Result checkPreset (const juce::String& preset)
{
    std::scoped_lock lock (lifecycleLock());
    HalcyonC480Processor processor; // built and destroyed under the lock
    return applyPreset (processor, preset);
}

namespace
{
    /** What a render measures of its input and its output as the blocks go by. */
    struct Measurements
    {
        // The traces are built even without a plot, then with a single column, because the
        // reduction figures of the summary are read from reductionTrace.
        Measurements (int columns, juce::int64 length, int meterChannels, int inputChannels, int outputChannels, double sampleRate)
            : inputTrace (columns, length)
            , outputTrace (columns, length)
            , reductionTrace (columns, meterChannels, length)
            , inputLoudness (inputChannels, sampleRate)
            , outputLoudness (outputChannels, sampleRate)
        {
        }

        // Measures the file's own channels, before mapInput mixes or duplicates them. Count is 0
        // for blocks that lie wholly in the latency run-out, and those leave the trace alone.
        void addInput (const juce::AudioBuffer<float>& block, int channels, int count, juce::int64 position, bool plotting)
        {
            for (int c = 0; c < channels; ++c)
                inputPeak = juce::jmax (inputPeak, block.getMagnitude (c, 0, count));
            inputLoudness.add (block, count);
            if (plotting && count > 0)
                inputTrace.add (block, channels, count, position);
        }

        // The position counts samples written, not samples processed, so the output trace lines up
        // with the input trace once the latency has been cut.
        void addOutput (const juce::AudioBuffer<float>& block, int channels, int count, juce::int64 position, bool plotting)
        {
            for (int c = 0; c < channels; ++c)
                outputPeak = juce::jmax (outputPeak, block.getMagnitude (c, 0, count));
            outputLoudness.add (block, count);
            if (plotting)
                outputTrace.add (block, channels, count, position);
        }

        /** The figures of the summary these measurements make. */
        void summarise (RenderSummary& summary, bool meterShowsGainReduction)
        {
            summary.nonFiniteSamples = nonFiniteSamples;
            summary.inputPeakDb = toDb (inputPeak);
            summary.outputPeakDb = toDb (outputPeak);
            summary.inputLoudness = inputLoudness.figures();
            summary.outputLoudness = outputLoudness.figures();
            // The meter cells then don't stand for gain reduction, so the optional is left empty
            // rather than filled with misleading figures.
            if (! meterShowsGainReduction)
                return;
            GainReductionFigures figures;
            for (int c = 0; c < reductionTrace.getNumChannels(); ++c)
            {
                figures.deepestDb.push_back (reductionTrace.getDeepest (c));
                figures.meanDb.push_back (reductionTrace.getMean (c));
            }
            summary.gainReduction = figures;
        }

        EnvelopeTrace inputTrace, outputTrace;
        GainReductionTrace reductionTrace;
        LoudnessMeter inputLoudness, outputLoudness;
        float inputPeak = 0.0f, outputPeak = 0.0f;
        juce::int64 nonFiniteSamples = 0;
        std::chrono::duration<double> processingTime { 0.0 };
    };
    /** Runs the file through the processor block by block into the writer, measuring both sides. */
    juce::Result stream (const RenderOptions& options, const RenderJob& job, juce::AudioFormatReader& reader, HalcyonC480Processor& processor, PlayingHead& playHead, const MeterBarCells& meterBars, SoundFileWriter& writer, Measurements& measured, const Renderer::Progress& progress)
    {
        const auto fileChannels = (int) reader.numChannels;
        const auto length = reader.lengthInSamples;
        const auto inputs = processor.getTotalNumInputChannels();
        const auto outputs = processor.getTotalNumOutputChannels();
        const auto plotting = job.plot != juce::File();

        juce::AudioBuffer<float> fileBlock (fileChannels, options.blockSize);
        // Processing is done in place, so the buffer needs room for whichever side has more
        // channels.
        juce::AudioBuffer<float> block (juce::jmax (inputs, outputs), options.blockSize);
        juce::MidiBuffer midi;
        std::vector<float> reduction ((size_t) meterBars.size());

        // The processor's delay is run out past the input's end and cut from the output's start,
        // so the file written lines up with the input sample for sample and is as long.
        const auto latency = (juce::int64) processor.getLatencySamples();
        juce::int64 written = 0;
        // Take blocks of 512, a length of 1000 and a latency of 100. The loop runs at positions 0,
        // 512 and 1024 with 512, 512 and 76 samples; input fills 512, 488 and 0 of them, and 412,
        // 512 and 76 are written, which makes 1000. If length and latency are both 0, no block
        // runs at all.
        for (juce::int64 position = 0; position < length + latency; position += options.blockSize)
        {
            const auto numSamples = (int) juce::jmin ((juce::int64) options.blockSize, length + latency - position);
            const auto numInput = (int) juce::jlimit ((juce::int64) 0, (juce::int64) numSamples, length - position);
            // Checked once per block, so a stop takes effect within one block. Returning here
            // means render never reaches the commit.
            if (stopSignal() != 0)
                return juce::Result::fail (Renderer::interruptedMessage);

            // The buffer still holds the previous block, and mapInput copies numSamples from it,
            // more than the read below supplies. Clearing first makes the remainder silence.
            if (numInput < numSamples)
                fileBlock.clear();
            if (numInput > 0 && ! reader.read (&fileBlock, 0, numInput, position, true, true))
                return cannotRead (job.input, "read error");
            // Runs before measuring and mapping: one NaN would otherwise spread through the
            // channel mix and the sums behind the loudness.
            measured.nonFiniteSamples += silenceNonFinite (fileBlock, fileChannels, numInput);
            measured.addInput (fileBlock, fileChannels, numInput, position, plotting);

            // A window onto block's memory, without a copy, that has exactly numSamples samples,
            // so the short last block is processed at its true length. Clearing it also empties
            // output channels that mapInput doesn't fill.
            juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), block.getNumChannels(), numSamples);
            view.clear();
            mapInput (fileBlock, fileChannels, view, inputs, numSamples);
            // The clock covers processBlock alone; reading, measuring and writing don't count
            // towards the real-time factor.
            const auto started = std::chrono::steady_clock::now();
            processor.processBlock (view, midi);
            measured.processingTime += std::chrono::steady_clock::now() - started;
            playHead.timeInSamples += numSamples;

            // One reading per block, taken after it, so the reduction trace is no finer than the
            // block size. Run-out blocks have no input position and are left out.
            meterBars.readReduction (reduction);
            if (numInput > 0)
                measured.reductionTrace.add (reduction, numInput, position);

            // Samples of this block that still belong to the delay. With a latency of 700 and
            // blocks of 512 the first block is skipped whole and the second loses 188 samples;
            // after that the value stays 0.
            const auto skip = (int) juce::jlimit ((juce::int64) 0, (juce::int64) numSamples, latency - position);
            if (const auto numOutput = (int) juce::jmin ((juce::int64) (numSamples - skip), length - written); numOutput > 0)
            {
                const juce::AudioBuffer<float> aligned (view.getArrayOfWritePointers(), view.getNumChannels(), skip, numOutput);
                measured.addOutput (aligned, outputs, numOutput, written, plotting);
                if (! writer.write (aligned, numOutput))
                    return cannotWrite (job.output, "write error (disk full?)");
                written += numOutput;
            }
            // The last block ends exactly at length plus latency, so a finished run reports 1.0.
            if (progress)
                progress ((double) (position + numSamples) / (double) (length + latency));
        }

        return juce::Result::ok();
    }
} // namespace

juce::Result Renderer::render (const RenderOptions& options, const RenderJob& job, RenderSummary& summary, const Progress& progress)
{
    auto opened = openAudioFile (job.input);
    if (opened.reader == nullptr)
        return cannotRead (job.input, opened.error);
    const auto& reader = opened.reader;
    const auto fileChannels = (int) reader->numChannels;

    // The processor has two channels at most; which of a wider file's channels it hears is the
    // user's choice to make, never a silent loss of the rest.
    if (fileChannels > 2 && options.layout == RenderLayout::fromInput)
        return cannotRead (job.input, juce::String (fileChannels) + " channels; the processor takes 1 or 2 (--layout mono mixes them all to one, --layout stereo takes the first two)");

    // Declared ahead of the meter cells, which point into its module, and so destroyed after them.
    // By then makeProcessor has released the lock, and the handle's destructor can take it.
    ProcessorHandle processor;
    if (auto outcome = makeProcessor (options, fileChannels, processor); outcome.failed())
        return outcome;
    if (! job.output.getParentDirectory().isDirectory())
        return cannotWrite (job.output, "folder does not exist");
    if (job.output.isDirectory())
        return cannotWrite (job.output, "it is a folder");

    // Written next to the target and renamed only once complete and checked, so a failed
    // render never leaves half a file or destroys an existing one.
    AtomicFileWriter output (job.output, partialExtension);
    if (auto created = output.open(); created.failed())
        return created;
    SoundFileWriter writer (output.getTemporaryFile(), job.format, reader->sampleRate, processor->getTotalNumOutputChannels());
    if (! writer.isOpen())
        return cannotWrite (job.output, writer.getError());

    // Prepared before the meter cells are found: the channel count picks the module that runs.
    PlayingHead playHead;
    processor->setPlayHead (&playHead);
    processor->setRateAndBufferSizeDetails (reader->sampleRate, options.blockSize);
    processor->prepareToPlay (reader->sampleRate, options.blockSize);

    // Read after the preset and the settings are applied, since either may change the meter's
    // choice. Zero selects gain reduction.
    const auto meterShowsGainReduction = (int) processor->getParameterTree().getRawParameterValue (ParamIDs::meter)->load() == 0;
    const MeterBarCells meterBars (processor->getGraph().getModuleHost());
    const auto plotting = job.plot != juce::File();
    Measurements measured (plotting ? options.plotWidth : 1, reader->lengthInSamples, meterBars.size(), fileChannels, processor->getTotalNumOutputChannels(), reader->sampleRate);

    if (auto streamed = stream (options, job, *reader, *processor, playHead, meterBars, writer, measured, progress); streamed.failed())
        return streamed;
    processor->releaseResources();
    processor->setPlayHead (nullptr);
    // Closed before the summary and the commit, so an error in finishing the file is reported
    // while the target is still untouched.
    if (! writer.close())
        return cannotWrite (job.output, "write error (disk full?)");

    summary.sampleRate = reader->sampleRate;
    summary.lengthInSamples = reader->lengthInSamples;
    summary.inputChannels = processor->getTotalNumInputChannels();
    summary.outputChannels = processor->getTotalNumOutputChannels();
    summary.inputFormat = reader->getFormatName();
    summary.outputFormat = describe (job.format);
    measured.summarise (summary, meterShowsGainReduction);
    // Audio length over processing time: 60 seconds done in 0.5 gives 120. It uses
    // summary.seconds(), so the sample rate and length must be filled in first. If no time was
    // measured, the result is 0 instead of a division by zero.
    summary.realTimeFactor = measured.processingTime.count() > 0.0 ? summary.seconds() / measured.processingTime.count() : 0.0;
    summary.parameterValues = describeParameters (*processor);
    summary.parameters = parameterValues (*processor);
    summary.presetName = processor->getPresetManager().getCurrentPresetName();
    summary.oversampling = processor->getOversamplingInEffect();
    summary.latencySamples = processor->getLatencySamples();

    if (plotting)
    {
        // The plot refers to results gathered above and gets a null reduction trace when the meter
        // shows something else. If writing it fails, render returns before the commit and the
        // audio isn't put in place either.
        const RenderPlot plot { shownName (job.input.getFileName()), summary, measured.inputTrace, measured.outputTrace, meterShowsGainReduction ? &measured.reductionTrace : nullptr, processor->getGuiState() };
        if (auto outcome = plot.write (job.plot, options.plotWidth, options.plotHeight); outcome.failed())
            return outcome;
    }
    // The size the writer counted goes along, so the commit has something to compare the temporary
    // file with.
    return output.commit (writer.getWrittenSize());
}

} // namespace halcyon
