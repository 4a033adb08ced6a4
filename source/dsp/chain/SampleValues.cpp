#include "dsp/chain/SampleValues.h"

#include "dsp/math/BlockMath.h"

namespace halcyon::dsp
{
namespace
{
    /** Whether smoothed value i differs, bit for bit, between the two sets. */
    bool moved (const float* before, const float* now, int i) noexcept
    {
        return std::memcmp (before + i, now + i, sizeof (float)) != 0;
    }
} // namespace

// Each group of values depends on the smoothed values named in its test in update; make
// computes every group, update only those whose smoothed values moved.
void SampleValues::setTransients (const float* sm, const RateConstants& k) noexcept
{
    const float tA = dbToAmplitude (sm[smTransAmount]);
    const float tAinv = dbToAmplitude (-sm[smTransAmount]);
    const float tG = std::tan (k.piOverRate * sm[smTrans]);
    trans1 = BellCoefs::make (tG, 43.47826f / tA, tA);
    trans2 = BellCoefs::make (tG, 43.47826f / tAinv, tAinv);
}

void SampleValues::setBoost (const float* sm, const RateConstants& k) noexcept
{
    const float bA = dbToAmplitude (sm[smBoost]);
    boost = BellCoefs::make (k.boostG, 2.0f / bA, bA);
}

void SampleValues::levelGains (const float* value, const float* cal, float offset, float* gain, int count) noexcept
{
    // 10^(v/20), the level map and its floor, 20 log10, the calibration, 10^(dB/20): the same
    // float steps as dbToGain, levelMap and gainToDb, with the block math for the functions
    for (int n = 0; n < count; ++n)
        gain[n] = 0.05f * value[n];
    blockmath::applyInPlace<blockmath::Exp10> (gain, count);
    for (int n = 0; n < count; ++n)
        gain[n] = std::max (tiny, interpolate (levelTable, gain[n] >= 0.56234133f ? 1 : 0, gain[n]));
    blockmath::applyInPlace<blockmath::Log10> (gain, count);
    for (int n = 0; n < count; ++n)
        gain[n] = 0.05f * (20.0f * gain[n] + cal[n] + offset);
    blockmath::applyInPlace<blockmath::Exp10> (gain, count);
}

void SampleValues::setBias (const float* sm) noexcept
{
    bias = sm[smBias];
    tanhBias = blockmath::tanhOf (bias); // as the saturator computes tanh, so that silence stays 0
}

void SampleValues::setGrCal (const float* sm) noexcept
{
    grCal = sm[smGrCal];
    grCalGain = dbToGain (grCal);
}

void SampleValues::setLimPump (const float* sm) noexcept
{
    limPumpGain = dbToGain (sm[smLimPump]);
}

void SampleValues::setRelease (const float* sm, float knee, const RateConstants& k) noexcept
{
    releaseTime = releaseTimeFor (sm[smRelease]);
    releaseCoef = timeToCoef (releaseTime, k.invRate);
    recoveryCoef = timeToCoef (std::max (shortestRecoverySeconds, knee * std::min (1.0f, sm[smRelease])), k.invRate);
}

SampleValues SampleValues::make (const float* sm, float knee, const RateConstants& k) noexcept
{
    SampleValues s {};
    s.setTransients (sm, k);
    s.setBoost (sm, k);
    s.inCalUndo = std::pow (10.0f, -0.05f * sm[smInCal]);
    s.setBias (sm);
    s.setGrCal (sm);
    s.setRelease (sm, knee, k);
    s.pad = sm[smPad];
    s.setLimPump (sm);
    s.outMeter = sm[smOutMeter];
    s.outTrim = sm[smOutTrim];
    s.slopeFactor = slopeFactorFor (sm[smSlope]);
    return s;
}

void SampleValues::update (const float* before, const float* sm, float knee, const RateConstants& k) noexcept
{
    if (moved (before, sm, smTransAmount) || moved (before, sm, smTrans))
        setTransients (sm, k);
    if (moved (before, sm, smBoost))
        setBoost (sm, k);
    if (moved (before, sm, smInCal))
        inCalUndo = std::pow (10.0f, -0.05f * sm[smInCal]);
    if (moved (before, sm, smBias))
        setBias (sm);
    if (moved (before, sm, smGrCal))
        setGrCal (sm);
    if (moved (before, sm, smRelease))
        setRelease (sm, knee, k);
    if (moved (before, sm, smSlope))
        slopeFactor = slopeFactorFor (sm[smSlope]);
    pad = sm[smPad];
    if (moved (before, sm, smLimPump))
        setLimPump (sm);
    outMeter = sm[smOutMeter];
    outTrim = sm[smOutTrim];
}
} // namespace halcyon::dsp
