#include "Renderer.h"

#include "FlacReader.h"
#include "processor/HalcyonC480Processor.h"

#include <chrono>
#include <numeric>

namespace halcyon
{
namespace
{
    /** The transport of a host that is playing from the start. */
    class PlayingHead : public juce::AudioPlayHead
    {
    public:
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setIsPlaying (true);
            info.setTimeInSamples (timeInSamples);
            return info;
        }

        juce::int64 timeInSamples = 0;
    };

    float toDb (float gain)
    {
        return gain > 0.0f ? 20.0f * std::log10 (gain) : -std::numeric_limits<float>::infinity();
    }

    juce::AudioProcessor::BusesLayout busesFor (RenderLayout layout, int fileChannels)
    {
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
                block.copyFrom (0, 0, file, 0, 0, numSamples);
                for (int s = 1; s < fileChannels; ++s)
                    block.addFrom (0, 0, file, s, 0, numSamples);
                block.applyGain (0, 0, numSamples, 1.0f / (float) fileChannels);
            }
            else
            {
                block.copyFrom (c, 0, file, juce::jmin (c, fileChannels - 1), 0, numSamples);
            }
        }
    }

    /** Edit distance between two names, ignoring case. */
    int distanceBetween (const juce::String& a, const juce::String& b)
    {
        const auto x = a.toLowerCase(), y = b.toLowerCase();
        std::vector<int> previous ((size_t) y.length() + 1), current (previous.size());
        std::iota (previous.begin(), previous.end(), 0);

        for (int i = 1; i <= x.length(); ++i)
        {
            current[0] = i;
            for (int j = 1; j <= y.length(); ++j)
                current[(size_t) j] = juce::jmin (previous[(size_t) j] + 1,
                                                  current[(size_t) j - 1] + 1,
                                                  previous[(size_t) j - 1] + (x[i - 1] == y[j - 1] ? 0 : 1));
            std::swap (previous, current);
        }
        return previous.back();
    }

    juce::StringArray closestNames (const juce::String& name, KXFactoryPresets& factory)
    {
        std::vector<std::pair<int, juce::String>> ranked;
        for (int i = 0; i < factory.getNumFactoryPresets(); ++i)
        {
            const auto candidate = factory.getFactoryPresetName (i);
            const auto contains = candidate.containsIgnoreCase (name) || name.containsIgnoreCase (candidate);
            ranked.emplace_back (contains ? 0 : distanceBetween (name, candidate), candidate);
        }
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
        manager.setFailureReporter ([&failure] (const juce::String& title, const juce::String& message)
                                    { failure = title + ": " + message; });

        const auto index = factory.getFactoryIndex (KXFactoryPresets::makeFactoryPath (preset));
        if (index >= 0)
        {
            manager.loadFactoryPreset (index);
        }
        else if (preset.endsWithIgnoreCase (KXPresetManager::extension) || preset.containsChar ('/'))
        {
            manager.loadPreset (juce::File::getCurrentWorkingDirectory().getChildFile (preset));
        }
        else
        {
            return juce::Result::fail ("unknown preset \"" + preset + "\"; closest: "
                                       + closestNames (preset, factory).joinIntoString (", ")
                                       + " (see --list-presets)");
        }

        manager.setFailureReporter (KXPresetManager::showNativeMessageBox);
        return failure.isEmpty() ? juce::Result::ok() : juce::Result::fail (failure);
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
} // namespace

juce::String describeAvailablePresets()
{
    KXFactoryPresets factory;
    juce::String text ("Factory presets (use the name with --preset):\n");
    for (int i = 0; i < factory.getNumFactoryPresets(); ++i)
        text << "  " << factory.getFactoryPresetName (i) << "\n";

    HalcyonC480Processor processor;
    const auto userFiles = processor.getPresetManager().getAvailablePresets();
    const auto userFolder = HalcyonC480Processor::location.getChildFile ("Presets").getChildFile ("User");
    text << "User presets in " << userFolder.getFullPathName() << " (use the file with --preset):\n";
    if (userFiles.isEmpty())
        text << "  (none)\n";
    for (const auto& file : userFiles)
        text << "  " << file.getRelativePathFrom (userFolder) << "\n";
    return text;
}

juce::Result Renderer::render (const RenderOptions& options, RenderSummary& summary, const Progress& progress)
{
    if (! options.input.existsAsFile())
        return juce::Result::fail ("cannot read input '" + options.input.getFullPathName() + "': no such file");

    auto reader = openAudioFile (options.input);
    if (reader == nullptr)
        return juce::Result::fail ("cannot read input '" + options.input.getFullPathName()
                                   + "': not a readable WAV, AIFF or FLAC file");

    const auto fileChannels = (int) reader->numChannels;
    const auto sampleRate = reader->sampleRate;
    const auto length = reader->lengthInSamples;
    if (fileChannels < 1 || sampleRate <= 0.0)
        return juce::Result::fail ("cannot read input '" + options.input.getFullPathName() + "': it holds no audio");

    HalcyonC480Processor processor;

    if (! processor.setBusesLayout (busesFor (options.layout, fileChannels)))
        return juce::Result::fail ("the processor refused the requested channel layout");

    if (options.preset.isNotEmpty())
        if (auto result = applyPreset (processor, options.preset); result.failed())
            return result;

    if (options.vintage)
        processor.getParameterTree().getParameter (ParamIDs::mode)->setValueNotifyingHost (*options.vintage ? 1.0f : 0.0f);

    for (const auto& setting : options.settings)
        if (auto result = applyParameterSetting (processor, setting); result.failed())
            return result;

    const auto outputFolder = options.output.getParentDirectory();
    if (! outputFolder.isDirectory())
        return juce::Result::fail ("cannot write output '" + options.output.getFullPathName() + "': folder does not exist");
    if (options.output.isDirectory())
        return juce::Result::fail ("cannot write output '" + options.output.getFullPathName() + "': it is a folder");

    // Written next to the target and renamed only once complete, so a failed
    // render never leaves half a file or destroys an existing one.
    juce::TemporaryFile temporary (options.output);
    auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());
    if (! stream->openedOk())
        return juce::Result::fail ("cannot write output '" + options.output.getFullPathName() + "': "
                                   + stream->getStatus().getErrorMessage());

    const auto inputs = processor.getTotalNumInputChannels();
    const auto outputs = processor.getTotalNumOutputChannels();

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, (unsigned int) outputs, 32, {}, 0));
    if (writer == nullptr)
        return juce::Result::fail ("cannot write output '" + options.output.getFullPathName() + "': no WAV writer for this format");
    stream.release(); // the writer owns it now

    PlayingHead playHead;
    processor.setPlayHead (&playHead);
    processor.setRateAndBufferSizeDetails (sampleRate, options.blockSize);
    processor.prepareToPlay (sampleRate, options.blockSize);

    juce::AudioBuffer<float> fileBlock (fileChannels, options.blockSize);
    juce::AudioBuffer<float> block (juce::jmax (inputs, outputs), options.blockSize);
    juce::MidiBuffer midi;

    const bool meterShowsGainReduction = (int) processor.getParameterTree().getRawParameterValue (ParamIDs::meter)->load() == 0;
    float inputPeak = 0.0f, outputPeak = 0.0f, deepestMeter = 1.0f;
    std::chrono::duration<double> processingTime { 0.0 };

    for (juce::int64 position = 0; position < length; position += options.blockSize)
    {
        const auto numSamples = (int) juce::jmin ((juce::int64) options.blockSize, length - position);

        if (! reader->read (&fileBlock, 0, numSamples, position, true, true))
            return juce::Result::fail ("cannot read input '" + options.input.getFullPathName() + "': read error");

        for (int c = 0; c < fileChannels; ++c)
            inputPeak = juce::jmax (inputPeak, fileBlock.getMagnitude (c, 0, numSamples));

        juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), block.getNumChannels(), numSamples);
        view.clear();
        mapInput (fileBlock, fileChannels, view, inputs, numSamples);

        const auto started = std::chrono::steady_clock::now();
        processor.processBlock (view, midi);
        processingTime += std::chrono::steady_clock::now() - started;
        playHead.timeInSamples += numSamples;

        deepestMeter = juce::jmin (deepestMeter, processor.getMeterValue());
        for (int c = 0; c < outputs; ++c)
            outputPeak = juce::jmax (outputPeak, view.getMagnitude (c, 0, numSamples));

        if (! writer->writeFromAudioSampleBuffer (view, 0, numSamples))
            return juce::Result::fail ("cannot write output '" + options.output.getFullPathName() + "': write error (disk full?)");

        if (progress)
            progress ((double) (position + numSamples) / (double) length);
    }

    processor.releaseResources();
    processor.setPlayHead (nullptr);

    if (! writer->flush())
        return juce::Result::fail ("cannot write output '" + options.output.getFullPathName() + "': write error (disk full?)");
    writer.reset();

    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("cannot write output '" + options.output.getFullPathName() + "': could not replace the file");

    summary.sampleRate = sampleRate;
    summary.lengthInSamples = length;
    summary.inputChannels = inputs;
    summary.outputChannels = outputs;
    summary.inputPeakDb = toDb (inputPeak);
    summary.outputPeakDb = toDb (outputPeak);
    if (meterShowsGainReduction)
        summary.deepestGainReductionDb = juce::jmax (0.0f, 0.0f - toDb (deepestMeter)); // no "-0.0" when idle
    const auto seconds = (double) length / sampleRate;
    summary.realTimeFactor = processingTime.count() > 0.0 ? seconds / processingTime.count() : 0.0;
    summary.parameterValues = describeParameters (processor);
    summary.presetName = processor.getPresetManager().getCurrentPresetName();
    return juce::Result::ok();
}
} // namespace halcyon
