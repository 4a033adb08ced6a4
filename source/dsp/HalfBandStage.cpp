#include "dsp/HalfBandStage.h"

#include <juce_dsp/juce_dsp.h>

namespace halcyon::dsp
{
namespace
{
    /** Delay at DC, in samples of the higher rate, of the allpass (a + z^-2) / (1 + a z^-2). */
    double sectionDelay (double a)
    {
        return 2.0 * (1.0 - a) / (1.0 + a);
    }
} // namespace

void HalfBandStage::design (double transitionWidth, double stopbandDb)
{
    // The design's order grows with the stopband; step it down until the count is even.
    auto structure = juce::dsp::FilterDesign<double>::designIIRLowpassHalfBandPolyphaseAllpassMethod (transitionWidth, stopbandDb);
    for (auto db = stopbandDb; structure.alpha.size() % 2 != 0;)
        structure = juce::dsp::FilterDesign<double>::designIIRLowpassHalfBandPolyphaseAllpassMethod (transitionWidth, db -= 1.0);

    const auto& alpha = structure.alpha;
    sectionsPerPath = juce::jmin (maxSectionsPerPath, alpha.size() / 2);
    jassert (sectionsPerPath * 2 == alpha.size());

    // Coefficients alternate between the direct and the delayed path; the delayed path's
    // extra sample is the odd position of the interleaved higher rate.
    auto directDelay = 0.0, delayedDelay = 1.0;
    for (int s = 0; s < sectionsPerPath; ++s)
    {
        const auto direct = (float) alpha[2 * s], delayed = (float) alpha[2 * s + 1];
        coefficients[(size_t) s] = Quad { direct, delayed, direct, delayed };
        directDelay += sectionDelay (alpha[2 * s]);
        delayedDelay += sectionDelay (alpha[2 * s + 1]);
    }

    // Near DC the two paths agree in phase, so their sum is delayed by their mean, in samples
    // of the higher rate; up and down together delay by that mean in samples of the lower rate.
    latency = (directDelay + delayedDelay) / 2.0;
    reset();
}

void HalfBandStage::reset() noexcept
{
    upState.fill (Quad {});
    downState.fill (Quad {});
    downDelay.fill (0.0f);
}

template <int sections>
void HalfBandStage::upWith (const float* const* inputs, float* const* outputs, int numChannels, int numSamples) noexcept
{
    const auto* in0 = inputs[0];
    const auto* in1 = numChannels > 1 ? inputs[1] : inputs[0];
    auto* out0 = outputs[0];
    auto* out1 = numChannels > 1 ? outputs[1] : nullptr;

    std::array<Quad, sections> a, state;
    for (int s = 0; s < sections; ++s)
    {
        a[(size_t) s] = coefficients[(size_t) s];
        state[(size_t) s] = upState[(size_t) s];
    }

    for (int i = 0; i < numSamples; ++i)
    {
        Quad x { in0[i], in0[i], in1[i], in1[i] };
        for (int s = 0; s < sections; ++s)
        {
            const Quad y = a[(size_t) s] * x + state[(size_t) s];
            state[(size_t) s] = x - a[(size_t) s] * y;
            x = y;
        }
        out0[2 * i] = x[0];
        out0[2 * i + 1] = x[1];
        if (out1 != nullptr)
        {
            out1[2 * i] = x[2];
            out1[2 * i + 1] = x[3];
        }
    }

    for (int s = 0; s < sections; ++s)
        upState[(size_t) s] = state[(size_t) s];
}

template <int sections>
void HalfBandStage::downWith (const float* const* inputs, float* const* outputs, int numChannels, int numSamples) noexcept
{
    const auto* in0 = inputs[0];
    const auto* in1 = numChannels > 1 ? inputs[1] : inputs[0];
    auto* out0 = outputs[0];
    auto* out1 = numChannels > 1 ? outputs[1] : nullptr;

    std::array<Quad, sections> a, state;
    for (int s = 0; s < sections; ++s)
    {
        a[(size_t) s] = coefficients[(size_t) s];
        state[(size_t) s] = downState[(size_t) s];
    }
    auto delay0 = downDelay[0], delay1 = downDelay[1];

    for (int i = 0; i < numSamples; ++i)
    {
        Quad x { in0[2 * i], in0[2 * i + 1], in1[2 * i], in1[2 * i + 1] };
        for (int s = 0; s < sections; ++s)
        {
            const Quad y = a[(size_t) s] * x + state[(size_t) s];
            state[(size_t) s] = x - a[(size_t) s] * y;
            x = y;
        }
        out0[i] = 0.5f * (delay0 + x[0]);
        delay0 = x[1];
        if (out1 != nullptr)
            out1[i] = 0.5f * (delay1 + x[2]);
        delay1 = x[3];
    }

    for (int s = 0; s < sections; ++s)
        downState[(size_t) s] = state[(size_t) s];
    downDelay = { delay0, delay1 };
}

namespace
{
    /** Calls `run` with the section count as a compile-time constant, so the states stay in registers. */
    template <typename Run>
    void withSections (int sections, Run&& run)
    {
        switch (sections)
        {
            case 1:
                return run (std::integral_constant<int, 1>());
            case 2:
                return run (std::integral_constant<int, 2>());
            case 3:
                return run (std::integral_constant<int, 3>());
            case 4:
                return run (std::integral_constant<int, 4>());
            case 5:
                return run (std::integral_constant<int, 5>());
            case 6:
                return run (std::integral_constant<int, 6>());
            case 7:
                return run (std::integral_constant<int, 7>());
            case 8:
                return run (std::integral_constant<int, 8>());
            default:
                return;
        }
    }
} // namespace

void HalfBandStage::up (const float* const* inputs, float* const* outputs, int numChannels, int numSamples) noexcept
{
    withSections (sectionsPerPath, [&] (auto sections)
                  { upWith<decltype (sections)::value> (inputs, outputs, numChannels, numSamples); });
}

void HalfBandStage::down (const float* const* inputs, float* const* outputs, int numChannels, int numSamples) noexcept
{
    withSections (sectionsPerPath, [&] (auto sections)
                  { downWith<decltype (sections)::value> (inputs, outputs, numChannels, numSamples); });
}
} // namespace halcyon::dsp
