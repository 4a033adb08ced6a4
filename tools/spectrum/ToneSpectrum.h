#pragma once

#include <vector>

namespace halcyon
{
/** The power spectrum of one stretch of a tone's render: a 65536-point Blackman window from
    `start`, one value per bin, in dB relative to the fundamental's energy. */
struct ToneSpectrum
{
    static constexpr int order = 16;
    static constexpr int size = 1 << order;
    static constexpr int lobeBins = 48; // a line's energy: its bin and this many either side (35 Hz); the window's leakage beyond lies below -119 dBc

    /** Channels are summed in power. Needs start + size samples in every channel; a tone
        not between 0 Hz and half the sample rate gives NaN and no levels. */
    ToneSpectrum (const std::vector<const float*>& channels, double sampleRate, double toneHz, int start);

    /** Energy of everything that is neither a harmonic of the tone below half the rate nor
        DC, relative to the fundamental, in dB. Harmonics folded back count: they are aliases. */
    double nonHarmonicDb() const { return nonHarmonic; }

    std::vector<float> levelsDb; // size / 2 bins
    double binHz = 0.0;

private:
    double nonHarmonic = 0.0;
};
} // namespace halcyon
