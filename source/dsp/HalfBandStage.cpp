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
    const auto structure = juce::dsp::FilterDesign<double>::designIIRLowpassHalfBandPolyphaseAllpassMethod (transitionWidth, stopbandDb);
    const auto& alpha = structure.alpha;
    sectionsPerPath = juce::jmin (maxSectionsPerPath, (alpha.size() + 1) / 2);
    jassert (alpha.size() <= 2 * maxSectionsPerPath);

    // Coefficients alternate between the direct and the delayed path; the delayed path's
    // extra sample is the odd position of the interleaved higher rate. A path one section
    // short gets a = 1, which passes its input unchanged (its state stays exactly 0).
    auto directDelay = 0.0, delayedDelay = 1.0;
    for (int s = 0; s < sectionsPerPath; ++s)
    {
        const auto direct = 2 * s < alpha.size() ? alpha[2 * s] : 1.0;
        const auto delayed = 2 * s + 1 < alpha.size() ? alpha[2 * s + 1] : 1.0;
        coefficients[(size_t) s] = Quad { (float) direct, (float) delayed, (float) direct, (float) delayed };
        directDelay += sectionDelay (direct);
        delayedDelay += sectionDelay (delayed);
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
    topUpIn.fill (0.0f);
    topUpOut.fill (0.0f);
}

template <std::size_t sections>
void HalfBandStage::cascade (const std::array<Quad, sections>& a, std::array<Quad, sections + 1>& previous, Quad& x) noexcept
{
    // Section s: y[n] = a x[n] + x[n-1] - a y[n-1]. previous[s] is section s's last input, which
    // is also section s - 1's last output; only y[n-1] feeds back, through one multiply and one
    // subtraction, so the sections' recursions overlap from sample to sample.
    for (size_t s = 0; s < sections; ++s)
    {
        const Quad y = (a[s] * x + previous[s]) - a[s] * previous[s + 1];
        previous[s] = x;
        x = y;
    }
    previous[sections] = x;
}

template <std::size_t sections>
void HalfBandStage::loadRegisters (std::array<Quad, sections>& a, std::array<Quad, sections + 1>& state, const std::array<Quad, maxSectionsPerPath + 1>& from) const noexcept
{
    // Copies the block's coefficients and states into arrays of the cascade's own size, so
    // that the compiler keeps them in registers.
    for (size_t s = 0; s < sections; ++s)
        a[s] = coefficients[s];
    for (size_t s = 0; s <= sections; ++s)
        state[s] = from[s];
}

template <std::size_t sections>
void HalfBandStage::upWith (const float* const* inputs, float* const* outputs, int numChannels, int numSamples) noexcept
{
    const auto* in0 = inputs[0];
    const auto* in1 = numChannels > 1 ? inputs[1] : inputs[0];
    auto* out0 = outputs[0];
    auto* out1 = numChannels > 1 ? outputs[1] : nullptr;

    std::array<Quad, sections> a;
    std::array<Quad, sections + 1> state;
    loadRegisters<sections> (a, state, upState);

    for (int i = 0; i < numSamples; ++i)
    {
        Quad x { in0[i], in0[i], in1[i], in1[i] };
        cascade<sections> (a, state, x);
        out0[2 * i] = x[0];
        out0[2 * i + 1] = x[1];
        if (out1 != nullptr)
        {
            out1[2 * i] = x[2];
            out1[2 * i + 1] = x[3];
        }
    }

    for (size_t s = 0; s <= sections; ++s)
        upState[s] = state[s];
}

template <std::size_t sections, bool toppedUp>
void HalfBandStage::downWith (const float* const* inputs, float* const* outputs, int numChannels, int numSamples, float topUp) noexcept
{
    const auto* in0 = inputs[0];
    const auto* in1 = numChannels > 1 ? inputs[1] : inputs[0];
    auto* out0 = outputs[0];
    auto* out1 = numChannels > 1 ? outputs[1] : nullptr;

    std::array<Quad, sections> a;
    std::array<Quad, sections + 1> state;
    loadRegisters<sections> (a, state, downState);
    auto delay0 = downDelay[0], delay1 = downDelay[1];
    auto in0Last = topUpIn[0], in1Last = topUpIn[1], out0Last = topUpOut[0], out1Last = topUpOut[1];

    for (int i = 0; i < numSamples; ++i)
    {
        Quad x { in0[2 * i], in0[2 * i + 1], in1[2 * i], in1[2 * i + 1] };
        cascade<sections> (a, state, x);
        // The two channels' Thiran recursions overlap with the cascades of the next sample.
        const auto y0 = 0.5f * (delay0 + x[0]), y1 = 0.5f * (delay1 + x[2]);
        delay0 = x[1];
        delay1 = x[3];
        if constexpr (toppedUp)
        {
            out0Last = (topUp * y0 + in0Last) - topUp * out0Last;
            out1Last = (topUp * y1 + in1Last) - topUp * out1Last;
            in0Last = y0;
            in1Last = y1;
        }
        else
        {
            out0Last = y0;
            out1Last = y1;
        }
        out0[i] = out0Last;
        if (out1 != nullptr)
            out1[i] = out1Last;
    }

    for (size_t s = 0; s <= sections; ++s)
        downState[s] = state[s];
    downDelay = { delay0, delay1 };
    topUpIn = { in0Last, in1Last };
    topUpOut = { out0Last, out1Last };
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
                return run (std::integral_constant<size_t, 1>());
            case 2:
                return run (std::integral_constant<size_t, 2>());
            case 3:
                return run (std::integral_constant<size_t, 3>());
            case 4:
                return run (std::integral_constant<size_t, 4>());
            case 5:
                return run (std::integral_constant<size_t, 5>());
            case 6:
                return run (std::integral_constant<size_t, 6>());
            case 7:
                return run (std::integral_constant<size_t, 7>());
            case 8:
                return run (std::integral_constant<size_t, 8>());
            default:
                return;
        }
    }
} // namespace

void HalfBandStage::up (const float* const* inputs, float* const* outputs, int numChannels, int numSamples) noexcept
{
#if HALCYON_HAS_FUSED_BUILD
    if (blockmath::wide::isEnabled())
        return upFused (inputs, outputs, numChannels, numSamples);
#endif
    upAnyBuild (inputs, outputs, numChannels, numSamples);
}

void HalfBandStage::down (const float* const* inputs, float* const* outputs, int numChannels, int numSamples, const float* topUp) noexcept
{
#if HALCYON_HAS_FUSED_BUILD
    if (blockmath::wide::isEnabled())
        return downFused (inputs, outputs, numChannels, numSamples, topUp);
#endif
    downAnyBuild (inputs, outputs, numChannels, numSamples, topUp);
}

#if HALCYON_HAS_FUSED_BUILD
HALCYON_FUSED_BUILD void HalfBandStage::upFused (const float* const* inputs, float* const* outputs, int numChannels, int numSamples) noexcept
{
    upAnyBuild (inputs, outputs, numChannels, numSamples);
}

HALCYON_FUSED_BUILD void HalfBandStage::downFused (const float* const* inputs, float* const* outputs, int numChannels, int numSamples, const float* topUp) noexcept
{
    downAnyBuild (inputs, outputs, numChannels, numSamples, topUp);
}
#endif

void HalfBandStage::upAnyBuild (const float* const* inputs, float* const* outputs, int numChannels, int numSamples) noexcept
{
    withSections (sectionsPerPath, [&] (auto sections)
                  { upWith<decltype (sections)::value> (inputs, outputs, numChannels, numSamples); });
}

void HalfBandStage::downAnyBuild (const float* const* inputs, float* const* outputs, int numChannels, int numSamples, const float* topUp) noexcept
{
    withSections (sectionsPerPath, [&] (auto sections)
                  {
                      if (topUp != nullptr)
                          downWith<decltype (sections)::value, true> (inputs, outputs, numChannels, numSamples, *topUp);
                      else
                          downWith<decltype (sections)::value, false> (inputs, outputs, numChannels, numSamples, 0.0f); });
}
} // namespace halcyon::dsp
