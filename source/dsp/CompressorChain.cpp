/*
 * Builds a compressor's control panel and turns its controls into numbers at three rates of
 * change. RateConstants::make depends on the sample rate, BlockValues::make adds a block's
 * controls, and SampleValues adds the smoothed controls. BlockValues::make scales the smoother
 * targets by smoothGain in advance; smoothed values arrive as the array sm, from which
 * SampleValues derives gains and filter coefficients. SampleValues::make has to fill an object
 * before update may refresh it, because update leaves unmoved groups as they were.
 */
#include "dsp/CompressorChain.h"

namespace halcyon::dsp
{
namespace
{
    // N is deduced from the array, so a slider added to a group is reset without a change here.
    template <std::size_t N>
    void resetGroup (const SliderSpec (&group)[N], Controls& c) noexcept
    {
        for (const auto& s : group)
            c.*(s.cell) = s.init;
    }

    void declareSlider (UI* ui, const char* label, float* cell, float init, float min, float max, float step, const char* order)
    {
        // A null order leaves this key out, as for the Mismatch slider.
        if (order != nullptr)
            ui->declare (cell, order, "");
        ui->declare (cell, "style", "knob");
        ui->addHorizontalSlider (label, cell, init, min, max, step);
    }

    void declareSlider (UI* ui, const SliderSpec& s, Controls& c)
    {
        declareSlider (ui, s.label, &(c.*(s.cell)), s.init, s.min, s.max, s.step, s.order);
    }
} // namespace

// Covers the cells listed in the four groups. The hpf and mismatch cells reach declareModule as
// separate pointers and are not passed here.
void resetControls (Controls& c) noexcept
{
    resetGroup (controlsGroup, c);
    resetGroup (releaseGroup, c);
    resetGroup (calibrationGroup, c);
    resetGroup (distortionGroup, c);
}

void declareModule (UI* ui, const char* root, Controls& c, float* hpf, float* mismatch, MeterOutputs* meters, int numChannels)
{
    ui->openVerticalBox (root);

    ui->declare (nullptr, "0", "");
    ui->openHorizontalBox ("A");
    {
        ui->declare (nullptr, "1", "");
        ui->openHorizontalBox ("Controls");
        for (int i = 0; i < (int) std::size (controlsGroup); ++i)
        {
            // HPF goes in just before controlsGroup[hpfInsertIndex], so that index must stay below
            // the group's size or the slider is never declared. A null hpf leaves it out.
            if (i == hpfInsertIndex && hpf != nullptr)
                declareSlider (ui, "HPF", hpf, hpfInit, 0.0f, 100.0f, 0.1f, "5");
            declareSlider (ui, controlsGroup[i], c);
        }
        ui->closeBox();

        ui->declare (nullptr, "4", "");
        ui->openHorizontalBox ("Release");
        if (mismatch != nullptr)
            declareSlider (ui, "Mismatch", mismatch, mismatchInit, 0.0f, 0.5f, 0.001f, nullptr);
        for (const auto& s : releaseGroup)
            declareSlider (ui, s, c);
        ui->closeBox();
    }
    ui->closeBox();

    ui->declare (nullptr, "1", "");
    ui->openHorizontalBox ("B");
    {
        ui->declare (nullptr, "2", "");
        ui->openHorizontalBox ("Calibration");
        for (const auto& s : calibrationGroup)
            declareSlider (ui, s, c);
        ui->closeBox();

        ui->declare (nullptr, "3", "");
        ui->openHorizontalBox ("Distortion");
        for (const auto& s : distortionGroup)
            declareSlider (ui, s, c);
        ui->closeBox();
    }
    ui->closeBox();

    struct MeterSpec
    {
        const char* label;
        // A member pointer, so one row serves whichever channel's MeterOutputs the loop applies it
        // to.
        MeterCell MeterOutputs::*cell;
        const char* order;
        float min, max;
    };
    static constexpr MeterSpec meterSpecs[] = {
        { "THRESHOLD", &MeterOutputs::threshold, "4", 0.0f, 1.0f },
        { "METERBAR", &MeterOutputs::meterBar, "5", -20.0f, 3.0f },
        { "OVERLOAD", &MeterOutputs::overload, "6", 0.0f, 1.0f },
    };
    for (const auto& m : meterSpecs)
    {
        // meters must hold at least numChannels elements. The channels share a label, so a lookup
        // by name meets it once per channel, and reordering these loops could change which cell it
        // finds.
        for (int ch = 0; ch < numChannels; ++ch)
        {
            MeterCell* cell = &(meters[ch].*(m.cell));
            ui->declare (cell, m.order, "");
            ui->addHorizontalBargraph (m.label, cell, m.min, m.max);
        }
    }

    ui->closeBox();
}

//==============================================================================
RateConstants RateConstants::make (int sampleRate) noexcept
{
    const float r = clampedRate (sampleRate);
    RateConstants k {};
    // At 44100 Hz the gain is 0.001 and the pole 0.999: a one-pole smoother closes a thousandth of
    // the remaining gap per sample, a time constant of about 23 ms. Gain and pole sum to 1, so it
    // settles on its target.
    k.smoothGain = 44.1f / r;
    k.smoothPole = 1.0f - k.smoothGain;
    k.piOverRate = 3.1415927f / r;
    // 6283.1855 is pi times 2000, making this the prewarped tan(pi f / r) for 2000 Hz. It depends
    // on the rate alone, so setBoost needs no tangent.
    k.boostG = std::tan (6283.1855f / r);
    k.dcPole = 1.0f - 31.415926f / r;
    k.dcGain = 1.0f / (1.0f + 31.415926f / r);
    // A pole exp(-x / r) has a time constant of 1/x seconds: 10 microseconds here, 1 ms for
    // lampRise, 50 ms for lampFall, 80 ms for slow80.
    k.fastPole = std::exp (-100000.0f / r);
    k.fastGain = 1.0f - k.fastPole;
    // Hold lengths are in samples and stay fractional: at 44100 Hz, 2205 for hold50 but 44.1 for
    // hold1.
    k.hold50 = 0.05f * r;
    k.hold10 = 0.01f * r;
    k.hold1 = 0.001f * r;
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
    // The targets already contain smoothGain, so the smoother must not multiply by it again.
    // outMeter, inPad and outTrim become linear gains before smoothing; input and output are
    // smoothed as levels and converted later by levelGains.
    t[smOutMeter] = k.smoothGain * dbToGain (c.outMeter);
    t[smTransAmount] = k.smoothGain * c.transAmount;
    t[smTrans] = k.smoothGain * c.trans;
    t[smBias] = k.smoothGain * c.bias;
    t[smOutput] = k.smoothGain * (40.0f + c.output);
    t[smOutCal] = k.smoothGain * c.outCal;
    t[smInCal] = k.smoothGain * c.inCal;
    t[smBoost] = k.smoothGain * c.boost;
    t[smInput] = k.smoothGain * (40.0f + c.input);
    t[smPad] = k.smoothGain * dbToGain (padDbFor (c.inPad));
    t[smSlope] = k.smoothGain * c.slope;
    t[smLimPump] = k.smoothGain * c.limPump;
    t[smRelease] = k.smoothGain * c.release;
    t[smGrCal] = k.smoothGain * c.grCal;
    t[smOutTrim] = k.smoothGain * dbToGain (c.outTrim);

    // From here on the values bypass the smoothers and change in a step from one block to the
    // next.
    b.attackCoef = timeToCoef (c.attack, k.invRate);
    b.knee = c.knee;

    const float preA = dbToAmplitude (c.preGain);
    const float preT = std::tan (k.piOverRate * c.preFreq);
    // The post shelf takes the negated gain at the same frequency, mirroring the pre shelf.
    const float postA = dbToAmplitude (-c.preGain);
    b.preShelf = ShelfCoefs::make (preT * std::sqrt (preA), preA);
    b.postShelf = ShelfCoefs::make (preT * std::sqrt (postA), postA);

    const float driveLin = dbToGain (c.drive);
    // The drive goes through dbToGain twice: a drive of 0 gives driveLin 1, then a driveGain of
    // about 1.122 and a driveInverse of about 0.891. Their product is 1 apart from rounding.
    b.driveGain = dbToGain (driveLin);
    b.driveInverse = dbToGain (-driveLin);

    b.wetAmount = 0.01f * c.mix;
    b.dryAmount = 1.0f - b.wetAmount;
    return b;
}

namespace
{
    /** Whether smoothed value i differs, bit for bit, between the two sets. */
    bool moved (const float* before, const float* now, int i) noexcept
    {
        // Comparing bits makes an unchanged NaN count as unmoved, while a change from 0 to -0
        // counts as moved.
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

// gain is both work buffer and result. It is overwritten before cal is read, so it must not
// overlap cal.
void SampleValues::levelGains (const float* value, const float* cal, float offset, float* gain, int count) noexcept
{
    // 10^(v/20), the level map and its floor, 20 log10, the calibration, 10^(dB/20): the same
    // float steps as dbToGain, levelMap and gainToDb, with the block math for the functions
    for (int n = 0; n < count; ++n)
        gain[n] = 0.05f * value[n];
    blockmath::applyInPlace<blockmath::Exp10> (gain, count);
    // 0.56234133 is 10^(-5/20): levels from -5 dB up use segment 1, lower ones segment 0. The
    // floor keeps zero or negative results away from the logarithm.
    for (int n = 0; n < count; ++n)
        gain[n] = std::max (tiny, interpolate (levelTable, gain[n] >= 0.56234133f ? 1 : 0, gain[n]));
    blockmath::applyInPlace<blockmath::Log10> (gain, count);
    // With a logarithm of -0.5, a calibration of 2 and an offset of 4, this gives 0.05 * (-10 + 2
    // + 4) = -0.2, a final gain of about 0.631.
    for (int n = 0; n < count; ++n)
        gain[n] = 0.05f * (20.0f * gain[n] + cal[n] + offset);
    blockmath::applyInPlace<blockmath::Exp10> (gain, count);
}

// A non-null computedAhead must point at the gain for this very sample, as sm is then ignored.
void SampleValues::setLevelGain (float& gain, const float* computedAhead, const float* sm, int value, int cal, float offset) noexcept
{
    if (computedAhead != nullptr)
        gain = *computedAhead;
    else
        levelGains (sm + value, sm + cal, offset, &gain, 1);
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

void SampleValues::setRelease (const float* sm, float knee, const RateConstants& k) noexcept
{
    releaseTime = releaseTimeFor (sm[smRelease]);
    releaseCoef = timeToCoef (releaseTime, k.invRate);
    // Release values above 1 no longer lengthen the recovery: a knee of 0.2 gives 0.2 at release 3
    // and 0.1 at release 0.5. The floor of 0.0001 keeps the time above zero.
    recoveryCoef = timeToCoef (std::max (0.0001f, knee * std::min (1.0f, sm[smRelease])), k.invRate);
}

SampleValues SampleValues::make (const float* sm, float knee, const RateConstants& k) noexcept
{
    SampleValues s {};
    s.setTransients (sm, k);
    setLevelGain (s.outputGain, nullptr, sm, smOutput, smOutCal, 0.0f);
    s.setBoost (sm, k);
    // The offset of 4 dB must match the one in update, or the input gain would jump at the first
    // change.
    setLevelGain (s.inputGain, nullptr, sm, smInput, smInCal, 4.0f);
    s.inCalUndo = std::pow (10.0f, -0.05f * sm[smInCal]);
    s.setBias (sm);
    s.setGrCal (sm);
    s.setRelease (sm, knee, k);
    s.pad = sm[smPad];
    s.limPump = sm[smLimPump];
    s.outMeter = sm[smOutMeter];
    s.outTrim = sm[smOutTrim];
    s.slopeFactor = slopeFactorFor (sm[smSlope]);
    return s;
}

// before must hold the smoothed values this object was last computed from; otherwise a change
// could go unnoticed and leave a stale group.
void SampleValues::update (const float* before, const float* sm, float knee, const RateConstants& k, LevelGains gains) noexcept
{
    if (moved (before, sm, smTransAmount) || moved (before, sm, smTrans))
        setTransients (sm, k);
    if (moved (before, sm, smOutput) || moved (before, sm, smOutCal))
        setLevelGain (outputGain, gains.output, sm, smOutput, smOutCal, 0.0f);
    if (moved (before, sm, smBoost))
        setBoost (sm, k);
    if (moved (before, sm, smInput) || moved (before, sm, smInCal))
        setLevelGain (inputGain, gains.input, sm, smInput, smInCal, 4.0f);
    // Tested apart from inputGain, so that moving the input alone does not cost this power.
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
    // Plain copies, for which a test would save nothing.
    pad = sm[smPad];
    limPump = sm[smLimPump];
    outMeter = sm[smOutMeter];
    outTrim = sm[smOutTrim];
}
} // namespace halcyon::dsp
