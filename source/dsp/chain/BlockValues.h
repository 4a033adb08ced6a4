#pragma once

// What stays fixed over a block: the constants of the sample rate, and the values that
// depend only on the control cells.

#include "dsp/blocks/StateVariableSection.h"
#include "dsp/chain/ChainConstants.h"
#include "dsp/chain/ChainControls.h"
#include "dsp/chain/ChainCurves.h"
#include "dsp/chain/SmootherBank.h"

#include <array>

namespace halcyon::dsp
{
/** The constants that follow from the sample rate (the stereo module adds its linkGain). */
struct RateConstants
{
    float smoothGain, smoothPole, piOverRate, boostG, dcPole, dcGain, fastPole, fastGain;
    float hold50, hold10, hold1, lampRise, lampFall, slow80, slow80Gain, vu250, vu120;
    float decay10, decay10Gain, bar100, invRate;

    static float clampedRate (int sampleRate) noexcept
    {
        return std::min (192000.0f, std::max (1.0f, static_cast<float> (sampleRate)));
    }

    static RateConstants make (int sampleRate) noexcept;
};

/** METER selects: 0 gain reduction, 1 the +12 dB output weighting, anything else +4 dB. */
enum class MeterSource
{
    gainReduction,
    output12,
    output4
};

inline MeterSource meterSourceFor (float meter) noexcept
{
    return meter == 0.0f ? MeterSource::gainReduction : meter == 1.0f ? MeterSource::output12
                                                                      : MeterSource::output4;
}

/** IN-PAD: -30 dB at 0, -18 dB at 1, -4 dB for any other value. */
inline float padDbFor (float inPad) noexcept
{
    return inPad == 0.0f ? -30.0f : inPad == 1.0f ? -18.0f
                                                  : -4.0f;
}

/** Values that depend only on the control cells: computed once at the top of compute. */
struct BlockValues
{
    MeterSource meterSource;
    std::array<float, numCommonSmoothers> targets; // already multiplied by smoothGain
    float attackCoef, knee;
    ShelfCoefs preShelf, postShelf;
    float driveGain, driveInverse;
    float wetAmount, dryAmount;

    static BlockValues make (const Controls& c, const RateConstants& k) noexcept;
};
} // namespace halcyon::dsp
