/*
 * Turns the sample rate into filter constants, and the controls into smoother targets and
 * coefficients. RateConstants::make comes first, since BlockValues::make scales its targets and
 * times with the result.
 */
#include "dsp/chain/BlockValues.h"

namespace halcyon::dsp
{
RateConstants RateConstants::make (int sampleRate) noexcept
{
    const float r = clampedRate (sampleRate);
    RateConstants k {};
    // Gain and pole sum to 1, so a smoother fed a target already multiplied by the gain settles on
    // the control's own value. At 44.1 kHz they are 0.001 and 0.999.
    k.smoothGain = 44.1f / r;
    k.smoothPole = 1.0f - k.smoothGain;
    k.piOverRate = 3.1415927f / r;
    k.boostG = std::tan (6283.1855f / r);
    // DcBlockerChain multiplies its feedback by dcGain too, so the two belong together.
    k.dcPole = 1.0f - 31.415926f / r;
    k.dcGain = 1.0f / (1.0f + 31.415926f / r);
    k.fastPole = std::exp (-100000.0f / r);
    k.fastGain = 1.0f - k.fastPole;
    k.hold50 = 0.05f * r;
    k.hold10 = 0.01f * r;
    k.hold1 = 0.001f * r;
    // The exponent is -1 / (time * rate): 1000 / r means a time constant of 1 ms, 20 / r one of 50
    // ms.
    k.lampRise = std::exp (-1000.0f / r);
    k.lampFall = std::exp (-20.0f / r);
    k.slow80 = std::exp (-12.5f / r);
    k.slow80Gain = 1.0f - k.slow80;
    k.vu250 = std::exp (-4.0f / r);
    k.vu120 = std::exp (-8.333333f / r);
    k.decay10 = std::exp (-100.0f / r);
    k.decay10Gain = 1.0f - k.decay10;
    k.bar100 = std::exp (-10.0f / r);
    k.invRate = 1.0f / r;
    return k;
}

BlockValues BlockValues::make (const Controls& c, const RateConstants& k) noexcept
{
    BlockValues b {};
    b.meterSource = meterSourceFor (c.meter);

    auto& t = b.targets;
    // Converted to gain before smoothing, like pad and output trim; the calibrations stay in
    // decibels and SampleValues converts them after smoothing.
    t[smOutMeter] = k.smoothGain * dbToGain (c.outMeter);
    t[smTransAmount] = k.smoothGain * c.transAmount;
    t[smTrans] = k.smoothGain * c.trans;
    t[smBias] = k.smoothGain * c.bias;
    t[smOutput] = k.smoothGain * (levelMapOffsetDb + c.output);
    t[smOutCal] = k.smoothGain * c.outCal;
    t[smInCal] = k.smoothGain * c.inCal;
    t[smBoost] = k.smoothGain * c.boost;
    t[smInput] = k.smoothGain * (levelMapOffsetDb + c.input);
    t[smPad] = k.smoothGain * dbToGain (padDbFor (c.inPad));
    t[smSlope] = k.smoothGain * c.slope;
    t[smLimPump] = k.smoothGain * c.limPump;
    t[smRelease] = k.smoothGain * c.release;
    t[smGrCal] = k.smoothGain * c.grCal;
    t[smOutTrim] = k.smoothGain * dbToGain (c.outTrim);

    b.attackCoef = timeToCoef (c.attack, k.invRate);
    b.knee = c.knee;

    const float preA = dbToAmplitude (c.preGain);
    const float preT = std::tan (k.piOverRate * c.preFreq);
    const float postA = dbToAmplitude (-c.preGain);
    b.preShelf = ShelfCoefs::make (preT * std::sqrt (preA), preA);
    b.postShelf = ShelfCoefs::make (preT * std::sqrt (postA), postA);

    // The first conversion's result is itself read as decibels: a drive of 0 gives 1, hence gains
    // of +1 dB and -1 dB that cancel.
    const float driveLin = dbToGain (c.drive);
    b.driveGain = dbToGain (driveLin);
    b.driveInverse = dbToGain (-driveLin);

    b.wetAmount = 0.01f * c.mix;
    b.dryAmount = 1.0f - b.wetAmount;
    return b;
}
} // namespace halcyon::dsp
