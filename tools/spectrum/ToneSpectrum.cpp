/*
 * Measures how much of a signal's power lies outside a tone and its harmonics. The constructor
 * does all the work: it windows and transforms the same stretch of each channel, adds up the
 * channels' power per bin, sorts the bins into groups, and stores one ratio in dB plus a level per
 * bin for plotting. The caller must supply at least start + size samples per channel.
 */
#include "ToneSpectrum.h"

#include <juce_dsp/juce_dsp.h>

#include <limits>

namespace halcyon
{
ToneSpectrum::ToneSpectrum (const std::vector<const float*>& channels, double sampleRate, double toneHz, int start)
    : binHz (sampleRate / size)
{
    if (! (toneHz > 0.0 && toneHz < sampleRate / 2.0))
    {
        nonHarmonic = std::numeric_limits<double>::quiet_NaN(); // no tone to measure against
        return;
    }
    const auto numBins = size / 2;
    std::vector<double> power ((size_t) numBins, 0.0);
    std::vector<float> window ((size_t) size);
    juce::dsp::WindowingFunction<float>::fillWindowingTables (window.data(), (size_t) size, juce::dsp::WindowingFunction<float>::blackman, false);

    juce::dsp::FFT fft (order);
    std::vector<float> data ((size_t) size * 2);
    for (const auto* channel : channels)
    {
        std::fill (data.begin(), data.end(), 0.0f);
        for (int i = 0; i < size; ++i)
            data[(size_t) i] = channel[start + i] * window[(size_t) i];
        // The result is interleaved real and imaginary parts in the same array, which is why data
        // is twice the transform size.
        fft.performRealOnlyForwardTransform (data.data(), true);
        for (int k = 0; k < numBins; ++k)
        {
            const auto re = (double) data[(size_t) (2 * k)], im = (double) data[(size_t) (2 * k + 1)];
            power[(size_t) k] += re * re + im * im;
        }
    }

    // Every bin belongs to the fundamental, another harmonic, DC or the rest.
    std::vector<bool> harmonic ((size_t) numBins, false);
    auto mark = [&] (int centre)
    {
        for (int k = juce::jmax (0, centre - lobeBins); k <= juce::jmin (numBins - 1, centre + lobeBins); ++k)
            harmonic[(size_t) k] = true;
    };
    mark (0);
    // Only harmonics below half the rate are marked: for 1 kHz at 48 kHz, h runs from 2 to 23.
    // Products folded back from above count as rest unless they land on a marked bin.
    for (int h = 2; h * toneHz < sampleRate / 2.0; ++h)
        mark ((int) std::lround (h * toneHz / binHz));

    const auto fundamentalBin = (int) std::lround (toneHz / binHz);
    double fundamental = 0.0, rest = 0.0;
    for (int k = 0; k < numBins; ++k)
    {
        // Tested before the harmonic marks, so where the lobes of a low tone and of DC overlap,
        // the shared bins count as fundamental.
        if (std::abs (k - fundamentalBin) <= lobeBins)
            fundamental += power[(size_t) k];
        else if (! harmonic[(size_t) k])
            rest += power[(size_t) k];
    }

    // Keeps the logarithm and the division finite for silence, which then reads 0 dBc because both
    // sums equal the floor.
    const auto floor = 1.0e-30;
    nonHarmonic = 10.0 * std::log10 ((rest + floor) / (fundamental + floor));
    levelsDb.resize ((size_t) numBins);
    const auto peak = power[(size_t) fundamentalBin] + floor;
    for (int k = 0; k < numBins; ++k)
        levelsDb[(size_t) k] = (float) (10.0 * std::log10 ((power[(size_t) k] + floor) / peak));
}
} // namespace halcyon
