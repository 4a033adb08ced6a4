// Oversampling as a user meets it: the delay the host is told, the passband, the aliasing
// of a hot preset, bypass, presets and the saved session.

#include "TestSupport.h"
#include "ToneSpectrum.h"
#include "processor/HalcyonC480Processor.h"

#include <gtest/gtest.h>

namespace
{
// The setting is fetched by its position, the eleventh entry in the processor's parameter list. A
// parameter inserted ahead of it would make the tests below drive a different control, so this
// index has to follow the registration order.
juce::AudioProcessorParameter& oversamplingOf (HalcyonC480Processor& processor)
{
    return *processor.getParameters()[10];
}

/** Choice index 0, 1 or 2, as a host sets it. */
void requestOversampling (HalcyonC480Processor& processor, int choice)
{
    // Hosts set normalised values, so the index is divided by the highest one: 0, 1 and 2 become
    // 0.0, 0.5 and 1.0. A fourth choice would change the divisor.
    oversamplingOf (processor).setValueNotifyingHost ((float) choice / 2.0f);
}

// The name becomes a path and the path an index, looked up in a table built here. The preset
// manager must number its presets in the same order for the index to mean the same preset.
void loadFactoryPreset (HalcyonC480Processor& processor, const char* name)
{
    KXFactoryPresets table;
    processor.getPresetManager().loadFactoryPreset (table.getFactoryIndex (KXFactoryPresets::makeFactoryPath (name)));
}

/** Runs the input through a freshly prepared processor in blocks of 512; stereo in and out. */
juce::AudioBuffer<float> render (HalcyonC480Processor& processor, const juce::AudioBuffer<float>& input, double sampleRate)
{
    constexpr int blockSize = 512;
    // prepareToPlay does not itself store the rate and block size that the base class reports, so
    // they are set first, as a host wrapper does.
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    // Processing happens in place on a copy, so callers can render one input through several
    // processors and compare the results.
    auto output = input;
    juce::MidiBuffer midi;
    for (int start = 0; start < output.getNumSamples(); start += blockSize)
    {
        // The view points into the output's own samples and copies nothing. The last block may be
        // short: 48000 samples make 93 full blocks and one of 384.
        juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), 2, start, juce::jmin (blockSize, output.getNumSamples() - start));
        processor.processBlock (view, midi);
    }
    return output;
}

juce::AudioBuffer<float> sineOf (double hz, float peak, double sampleRate, int length)
{
    // The phase is computed from the sample index in double precision, so no rounding error builds
    // up over a long tone. Both channels get the same signal.
    juce::AudioBuffer<float> audio (2, length);
    for (int i = 0; i < length; ++i)
        for (int c = 0; c < 2; ++c)
            audio.setSample (c, i, peak * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / sampleRate));
    return audio;
}

/** Noise through a one-pole low-pass (`pole` 0: white). */
juce::AudioBuffer<float> noiseOf (float peak, int length, float pole = 0.0f)
{
    juce::AudioBuffer<float> audio (2, length);
    // A fixed seed gives the same noise on each call, so a failure can be repeated.
    juce::Random random (30);
    float state[2] {};
    for (int i = 0; i < length; ++i)
        for (int c = 0; c < 2; ++c)
        {
            // The two weights add up to 1, so the result stays within ±peak for a pole from 0 up
            // to 1. Each channel takes its own random draws, and the two differ.
            state[c] = pole * state[c] + (1.0f - pole) * peak * (random.nextFloat() * 2.0f - 1.0f);
            audio.setSample (c, i, state[c]);
        }
    return audio;
}

/** The lag (0 … 64) at which `delayed` best matches `reference`, over channel 0. */
int bestLag (const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& delayed)
{
    // Plain correlation: the lag with the largest sum of products wins, and a tie keeps the
    // smaller lag. Silence therefore gives 0. The sum is not normalised, so the signal must be
    // long beside the 64 samples of overlap that the largest lag loses.
    auto best = 0;
    auto bestSum = -1.0;
    for (int lag = 0; lag <= 64; ++lag)
    {
        double sum = 0.0;
        for (int i = 0; i + lag < reference.getNumSamples(); ++i)
            sum += (double) reference.getSample (0, i) * delayed.getSample (0, i + lag);
        if (sum > bestSum)
        {
            bestSum = sum;
            best = lag;
        }
    }
    return best;
}

// Channel 0 from sample `from` to the end, which lets a caller leave out the start-up. The floor
// of 1e-12 turns silence into -240 dB instead of minus infinity.
double rmsDb (const juce::AudioBuffer<float>& audio, int from)
{
    const auto rms = audio.getRMSLevel (0, from, audio.getNumSamples() - from);
    return 20.0 * std::log10 (juce::jmax (1.0e-12f, rms));
}

// Measures the delay instead of trusting the reported figure: the same noise goes through an
// untouched processor and an oversampled one, and the lag between the two outputs must equal
// getLatencySamples() to the sample.
TEST (Oversampling, TheReportedLatencyIsTheDelayAtEveryRateAndFactor)
{
    struct Case
    {
        double rate;
        // `choice` is the index asked for, `inEffect` the factor that really runs. They part at
        // high rates: 4x at 96 kHz would be 384 kHz, so 2x runs, and at 192 kHz there is no room
        // for any oversampling.
        int choice, inEffect;
    };
    const Case cases[] = {
        { 44100.0, 0, 1 },
        { 44100.0, 1, 2 },
        { 44100.0, 2, 4 },
        { 48000.0, 0, 1 },
        { 48000.0, 1, 2 },
        { 48000.0, 2, 4 },
        { 96000.0, 0, 1 },
        { 96000.0, 1, 2 },
        { 96000.0, 2, 2 }, // the module stays at 192 kHz or below
        { 192000.0, 2, 1 },
    };

    // The half-bands are IIR: their delay rises towards the band's edge. The latency is the
    // delay of the body of the band, which noise below a few kHz shows.
    const auto input = noiseOf (0.05f, 8192, 0.7f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, choice " + juce::String (c.choice));
        HalcyonC480Processor off, oversampled;
        const auto reference = render (off, input, c.rate);
        requestOversampling (oversampled, c.choice);
        const auto output = render (oversampled, input, c.rate);

        EXPECT_EQ (oversampled.getOversamplingInEffect(), c.inEffect);
        // Both directions count: no latency when the factor is 1, and some latency whenever it is
        // higher.
        EXPECT_EQ (oversampled.getLatencySamples() == 0, c.inEffect == 1);
        EXPECT_EQ (bestLag (reference, output), oversampled.getLatencySamples());
    }
}

// prepareToPlay runs once, before the changes. The latency must therefore follow from setting the
// parameter itself, within the call, with no message loop or new block in between.
TEST (Oversampling, ChangingTheSettingTellsTheHostTheNewLatencyAtOnce)
{
    HalcyonC480Processor processor;
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);
    EXPECT_EQ (processor.getLatencySamples(), 0);

    requestOversampling (processor, 2);
    const auto at4x = processor.getLatencySamples();
    EXPECT_GT (at4x, 0);
    requestOversampling (processor, 1);
    EXPECT_GT (processor.getLatencySamples(), 0);
    EXPECT_LT (processor.getLatencySamples(), at4x);
    requestOversampling (processor, 0);
    EXPECT_EQ (processor.getLatencySamples(), 0);
}

TEST (Oversampling, AtALowLevelThePassbandMatchesOffWithinATenthOfADecibel)
{
    for (const auto rate : { 44100.0, 48000.0 })
        for (const auto hz : { 20.0, 100.0, 1000.0, 5000.0, 10000.0, 15000.0, 18000.0, 20000.0 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz rate, " + juce::String (hz) + " Hz tone");
            const auto length = (int) rate;
            const auto input = sineOf (hz, 0.001f, rate, length); // -60 dBFS: no gain reduction

            // One level per choice, measured over the second half of a one-second tone so that the
            // filters' settling and the added delay stay out of the figure.
            double levels[3] {};
            for (int choice = 0; choice < 3; ++choice)
            {
                HalcyonC480Processor processor;
                requestOversampling (processor, choice);
                levels[choice] = rmsDb (render (processor, input, rate), length / 2);
            }
            // Without this check three silent outputs would all read -240 dB and pass the
            // comparisons below. The input tone itself is at about -63 dB RMS.
            EXPECT_GT (levels[0], -100.0) << "the tone comes through";
            EXPECT_NEAR (levels[1], levels[0], 0.1);
            EXPECT_NEAR (levels[2], levels[0], 0.1);
        }
}

TEST (Oversampling, AHotPresetAt4xLeavesNoAliasingOfABrightSine)
{
    constexpr double rate = 48000.0, tone = 4987.0;
    // The tone runs ToneSpectrum::size samples past the one-second offset given to the analysis,
    // which keeps the start-up out of it. At 48 kHz the fifth harmonic, 24935 Hz, folds back to
    // 23065 Hz, which is no multiple of 4987 and so stands apart from the true harmonics.
    const auto input = sineOf (tone, 0.5f, rate, (int) rate + halcyon::ToneSpectrum::size);

    double figures[2] {};
    for (int i = 0; i < 2; ++i)
    {
        HalcyonC480Processor processor;
        loadFactoryPreset (processor, "Brindle Crunchy Smooth_start");
        requestOversampling (processor, i == 0 ? 0 : 2);
        const auto output = render (processor, input, rate);
        figures[i] = halcyon::ToneSpectrum ({ output.getReadPointer (0), output.getReadPointer (1) }, rate, tone, (int) rate).nonHarmonicDb();
    }

    EXPECT_GT (figures[0], -40.0) << "the preset aliases at the host's rate";
    EXPECT_LT (figures[1], -100.0) << "and not at 4x";
}

TEST (Oversampling, TheMetersReadTheSameAtEveryFactor)
{
    // A tone that compresses, then the readings after a second of it.
    const auto input = sineOf (1000.0, 0.7f, 48000.0, 48000);
    // Rows are the choices; columns are gain reduction in dB, threshold lamp and overload lamp.
    // Row 0, with oversampling off, is the reference for the others.
    float readings[3][3] {};
    for (int choice = 0; choice < 3; ++choice)
    {
        HalcyonC480Processor processor;
        requestOversampling (processor, choice);
        render (processor, input, 48000.0);
        readings[choice][0] = juce::Decibels::gainToDecibels (processor.getMeterValue());
        readings[choice][1] = processor.getThreshValue();
        readings[choice][2] = processor.getODValue();
    }

    // Stops the test if the reference shows no real gain reduction, since idle meters would agree
    // at any factor and prove nothing.
    ASSERT_LT (readings[0][0], -1.0f) << "the tone compresses";
    for (int choice = 1; choice < 3; ++choice)
    {
        SCOPED_TRACE (choice);
        EXPECT_NEAR (readings[choice][0], readings[0][0], 0.25f) << "gain reduction, dB";
        EXPECT_NEAR (readings[choice][1], readings[0][1], 0.05f) << "threshold lamp";
        EXPECT_NEAR (readings[choice][2], readings[0][2], 0.05f) << "overload lamp";
    }
}

TEST (Oversampling, BypassDelaysTheDrySignalByTheLatency)
{
    HalcyonC480Processor processor;
    requestOversampling (processor, 2);
    processor.setRateAndBufferSizeDetails (48000.0, 256);
    processor.prepareToPlay (48000.0, 256);
    const auto latency = processor.getLatencySamples();
    ASSERT_GT (latency, 0);

    // A single impulse at sample 10, with opposite signs left and right so that swapped or mixed
    // channels would show. It comes out inside this block only while the latency is below 246
    // samples.
    juce::AudioBuffer<float> block (2, 256);
    block.clear();
    block.setSample (0, 10, 1.0f);
    block.setSample (1, 10, -1.0f);
    juce::MidiBuffer midi;
    processor.processBlockBypassed (block, midi);

    for (int i = 0; i < 256; ++i)
    {
        // Compared exactly, not within a tolerance: bypass must be a pure delay, as any filtering
        // would smear the impulse over neighbouring samples.
        EXPECT_EQ (block.getSample (0, i), i == 10 + latency ? 1.0f : 0.0f) << i;
        EXPECT_EQ (block.getSample (1, i), i == 10 + latency ? -1.0f : 0.0f) << i;
    }
}

TEST (Oversampling, PresetsNeitherCarryNorChangeIt)
{
    HalcyonC480Processor processor;
    auto& presets = processor.getPresetManager();
    requestOversampling (processor, 2);

    loadFactoryPreset (processor, "Mix Bus Punchy");
    // The getter returns the factor, not the index, so choice 2 reads as 4 and must still do so
    // after the preset has loaded.
    EXPECT_EQ (processor.getRequestedOversampling(), 4);
    EXPECT_TRUE (presets.isPresetSaved());

    requestOversampling (processor, 1);
    EXPECT_TRUE (presets.isPresetSaved()) << "no \"*\" for a change of oversampling";
    // The setting has no entry in the parameter tree's state, which is what keeps it apart from
    // the ten parameters there.
    EXPECT_FALSE (processor.getParameterTree().state.getChildWithProperty ("id", ParamIDs::oversampling).isValid());
}

TEST (Oversampling, TheSessionKeepsItAndAnOlderSessionOpensAtOff)
{
    HalcyonC480Processor source;
    requestOversampling (source, 1);
    juce::MemoryBlock saved;
    source.getStateInformation (saved);

    HalcyonC480Processor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (restored.getRequestedOversampling(), 2);

    // A state of the ten parameters alone, as sessions saved before oversampling hold.
    juce::MemoryBlock older;
    // The tree's own state leaves oversampling out. It is loaded into the processor that has just
    // been restored to 2x, so the test shows that a state without the setting turns it off rather
    // than leaving the old value.
    juce::AudioProcessor::copyXmlToBinary (*source.getParameterTree().copyState().createXml(), older);
    restored.setStateInformation (older.getData(), (int) older.getSize());
    EXPECT_EQ (restored.getRequestedOversampling(), 1);
}
} // namespace
