#pragma once

#include "dsp/math/BlockMathWide.h"

#include <array>
#include <cstddef>

namespace halcyon::dsp
{
/** One stage of 2x up- and downsampling through a polyphase IIR half-band: two cascades of
    first-order allpass sections in z^2 (a direct and a delayed path) whose sum is a
    low-pass at a quarter of the higher rate. One or two channels go through at once: each
    step runs both paths of both channels in the four lanes of one vector, so the cost is
    that of one path of one channel. Where the chain takes its AVX2 build, so do these passes:
    with fused multiply-adds, a section's feedback is one instruction. Processing never
    allocates. */
class HalfBandStage
{
public:
    static constexpr int maxSectionsPerPath = 8;

    /** Designs the stage: transition width as a fraction of the higher rate, stopband in dB.
        The cost is that of the longer path: half the design's sections, rounded up. */
    void design (double transitionWidth, double stopbandDb);

    /** Delay of an up and a down pass together, in samples of the lower rate, at low
        frequencies (not a whole number). */
    double getLatency() const noexcept { return latency; }

    int getSectionsPerPath() const noexcept { return sectionsPerPath; }

    void reset() noexcept;

    /** `numSamples` samples of each of `numChannels` (1 or 2) inputs become 2 * numSamples outputs. */
    void up (const float* const* inputs, float* const* outputs, int numChannels, int numSamples) noexcept;

    /** 2 * `numSamples` samples of each input become `numSamples` outputs, which then pass a
        first-order Thiran allpass with the coefficient `topUp` points to, if any (topUpFor): a
        delay at low frequencies of about 0.6 to 1.6 samples, run in the same pass. */
    void down (const float* const* inputs, float* const* outputs, int numChannels, int numSamples, const float* topUp = nullptr) noexcept;

    /** The Thiran coefficient of a delay of `samples`. */
    static float topUpFor (double samples) noexcept { return (float) ((1.0 - samples) / (1.0 + samples)); }

private:
    void upAnyBuild (const float* const* inputs, float* const* outputs, int numChannels, int numSamples) noexcept;
    void downAnyBuild (const float* const* inputs, float* const* outputs, int numChannels, int numSamples, const float* topUp) noexcept;
#if HALCYON_HAS_FUSED_BUILD
    HALCYON_FUSED_BUILD void upFused (const float* const* inputs, float* const* outputs, int numChannels, int numSamples) noexcept;
    HALCYON_FUSED_BUILD void downFused (const float* const* inputs, float* const* outputs, int numChannels, int numSamples, const float* topUp) noexcept;
#endif

    using Quad = float __attribute__ ((vector_size (16)));

    template <std::size_t sections>
    static void cascade (const std::array<Quad, sections>& a, std::array<Quad, sections + 1>& previous, Quad& x) noexcept;
    template <std::size_t sections>
    void loadRegisters (std::array<Quad, sections>& a, std::array<Quad, sections + 1>& state, const std::array<Quad, maxSectionsPerPath + 1>& from) const noexcept;
    template <std::size_t sections>
    void upWith (const float* const* inputs, float* const* outputs, int numChannels, int numSamples) noexcept;
    template <std::size_t sections, bool toppedUp>
    void downWith (const float* const* inputs, float* const* outputs, int numChannels, int numSamples, float topUp) noexcept;

    // Lanes: channel 0 direct, channel 0 delayed, channel 1 direct, channel 1 delayed.
    std::array<Quad, maxSectionsPerPath> coefficients {};
    std::array<Quad, maxSectionsPerPath + 1> upState {}, downState {}; // last input, each section's last output
    std::array<float, 2> downDelay {}; // the delayed path's last output, per channel
    std::array<float, 2> topUpIn {}, topUpOut {}; // the Thiran allpass's last input and output
    int sectionsPerPath = 0;
    double latency = 0.0;
};
} // namespace halcyon::dsp
