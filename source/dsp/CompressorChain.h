#pragma once

// The parts of the compressor chain that the mono module (dsp408M) and the stereo module
// (dsp408S) share: the control cells and their declaration, the rate constants, the
// per-block values, the parameter smoothers, the per-sample values derived from the smoothed
// controls, and ONE channel's chain (detectors, wet chain, meters, dry chain). The mono module
// runs the channel once per sample, the stereo module twice with the link step between.
//
// The text's "state pairs (current, previous)" are realised as plain state variables: every
// block reads a state's previous value before it writes the new one, and no state is read after
// it has been written within the same sample, so the results are those of the pair algorithm.

#include "dsp/BuildingBlocks.h"
#include "dsp/UI.h"

#include <array>

namespace halcyon::dsp
{
//==============================================================================
/** The 22 control cells common to both modules. */
struct Controls
{
    float input, slope, release, inPad, meter, mix, output, outTrim;
    float attack, knee;
    float inCal, outCal, grCal, outMeter;
    float bias, boost, drive, limPump, preFreq, preGain, transAmount, trans;
};

/** One slider declaration: label, cell, init, min, max, step and an order key (nullptr when the
    slider has only the "style"="knob" key). */
struct SliderSpec
{
    const char* label;
    float Controls::*cell;
    float init, min, max, step;
    const char* order;
};

inline constexpr SliderSpec controlsGroup[] = {
    { "INPUT", &Controls::input, -40.0f, -50.0f, 0.0f, 0.1f, "0" },
    { "SLOPE", &Controls::slope, 2.0f, 0.0f, 10.0f, 0.01f, "1" },
    { "RELEASE", &Controls::release, 5.0f, 0.0f, 10.0f, 0.01f, "2" },
    { "IN-PAD", &Controls::inPad, 2.0f, 0.0f, 2.0f, 1.0f, "3" },
    { "METER", &Controls::meter, 0.0f, 0.0f, 2.0f, 1.0f, "4" },
    // the stereo module declares "HPF" here, order key "5"
    { "MIX", &Controls::mix, 100.0f, 0.0f, 100.0f, 1.0f, "6" },
    { "OUTPUT", &Controls::output, -40.0f, -50.0f, 0.0f, 0.1f, "7" },
    { "OUTTRIM", &Controls::outTrim, 0.0f, -12.0f, 12.0f, 0.1f, "8" },
};
inline constexpr int hpfInsertIndex = 5; // before "MIX"

inline constexpr SliderSpec releaseGroup[] = {
    // the stereo module declares "Mismatch" first
    { "attack", &Controls::attack, 0.0005f, 0.00001f, 0.002f, 0.00001f, nullptr },
    { "knee", &Controls::knee, 0.02f, 0.00001f, 0.05f, 0.00001f, nullptr },
};

inline constexpr SliderSpec calibrationGroup[] = {
    { "INCAL", &Controls::inCal, -14.0f, -24.0f, 24.0f, 0.1f, "0" },
    { "OUTCAL", &Controls::outCal, 3.0f, -24.0f, 24.0f, 0.1f, "1" },
    { "GRCAL", &Controls::grCal, 0.0f, -6.0f, 6.0f, 0.1f, "2" },
    { "OutMeter", &Controls::outMeter, 0.0f, -10.0f, 10.0f, 0.1f, "3" },
};

inline constexpr SliderSpec distortionGroup[] = {
    { "Bias", &Controls::bias, 0.05f, -1.0f, 1.0f, 0.001f, nullptr },
    { "Boost", &Controls::boost, 0.0f, -6.0f, 6.0f, 0.1f, nullptr },
    { "Drive", &Controls::drive, -12.0f, -48.0f, 12.0f, 0.1f, nullptr },
    { "LimPump", &Controls::limPump, 0.0f, 0.0f, 6.0f, 0.1f, nullptr },
    { "PreFreq", &Controls::preFreq, 2000.0f, 200.0f, 20000.0f, 0.1f, nullptr },
    { "PreGain", &Controls::preGain, -6.0f, -12.0f, 12.0f, 0.1f, nullptr },
    { "TransAmount", &Controls::transAmount, -24.0f, -48.0f, 48.0f, 0.1f, nullptr },
    { "Trans", &Controls::trans, 600.0f, 200.0f, 6000.0f, 0.1f, nullptr },
};

/** The stereo-only controls. */
inline constexpr float hpfInit = 0.0f;
inline constexpr float mismatchInit = 0.05f;

/** Writes every common control's init value. */
void resetControls (Controls& c) noexcept;

/** The three output cells of one channel; they start at 0 and only compute writes them. */
struct MeterOutputs
{
    MeterCell threshold { 0.0f };
    MeterCell meterBar { 0.0f };
    MeterCell overload { 0.0f };
};

/** The declaration sequence for a module with the given root group. The stereo
    module passes its "HPF" and "Mismatch" cells (the mono module nullptr) and its two channels'
    meters; each meter label is declared once per channel, channel 0 first. */
void declareModule (UI* ui, const char* root, Controls& c, float* hpf, float* mismatch, MeterOutputs* meters, int numChannels);

//==============================================================================
/** The 21 rate constants of the mono module (the stereo module adds linkGain). */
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

//==============================================================================
/** Indices of the 15 parameter smoothers both modules have. */
enum SmootherIndex : int
{
    smOutMeter,
    smTransAmount,
    smTrans,
    smBias,
    smOutput,
    smOutCal,
    smInCal,
    smBoost,
    smInput,
    smPad,
    smSlope,
    smLimPump,
    smRelease,
    smGrCal,
    smOutTrim,
    numCommonSmoothers
};

/** A bank of N parameter smoothers advanced together. */
template <std::size_t N>
struct SmootherBank
{
    std::array<ParamSmoother, N> smoothers {};
    std::array<float, N> values {}; // the smoothed values of the current sample

    void advance (const std::array<float, N>& targets, float pole) noexcept
    {
        for (std::size_t i = 0; i < N; ++i)
            values[i] = smoothers[i].process (targets[i], pole);
    }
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

/** Values that depend only on the smoothed controls, shared by the channels of a sample. */
struct SampleValues
{
    BellCoefs trans1, trans2, boost;
    float inputGain; // 10^((20 log10(max(tiny, mIn)) + INCAL_s + 4) / 20)
    float inCalUndo; // 10^(-0.05 INCAL_s)
    float outputGain; // 10^((20 log10(max(tiny, mOut)) + OUTCAL_s) / 20)
    float pad, bias, tanhBias, limPump, grCal, outMeter, outTrim;
    float grCalGain; // |10^((20 log10(G = 1) + GRCAL_s) / 20)|: the GR meter's value at or below the threshold
    float slopeFactor, releaseTime, releaseCoef, recoveryCoef;

    static SampleValues make (const float* smoothed, float knee, const RateConstants& k) noexcept;
};

/** Exact caching of SampleValues: they are recomputed only when a smoothed value differs (bit
    for bit) from the one they were computed from, so a settled smoother costs no transcendental
    calls while every result stays identical to computing them every sample. */
struct SampleValueCache
{
    std::array<float, numCommonSmoothers> key {};
    SampleValues values {};
    bool valid = false;

    const SampleValues& get (const float* smoothed, float knee, const RateConstants& k) noexcept
    {
        if (! valid || knee != cachedKnee || std::memcmp (key.data(), smoothed, sizeof key) != 0)
        {
            std::memcpy (key.data(), smoothed, sizeof key);
            cachedKnee = knee;
            values = SampleValues::make (smoothed, knee, k);
            valid = true;
        }
        return values;
    }

    float cachedKnee = 0.0f;
};

//==============================================================================
/** One channel's chain: its detectors, wet chain, meters and dry chain (59 state pairs). */
struct ChannelChain
{
    // threshold lamp
    PeakHolder<int> thresholdHold;
    SwitchingOnePole thresholdLamp;
    // detectors
    float fastEnvelope = 0.0f;
    SwitchingOnePole arEnvelope;
    float smoothedGainDb = 0.0f;
    // wet chain
    SvfSection boostBell, wetPreShelf, wetPostShelf, wetTrans1, wetTrans2;
    DcBlockerChain<8> wetDc;
    // output-level meters
    struct Weighting
    {
        float highPass = 0.0f;
        PeakHolder<float> hold;
        SwitchingOnePole level;
    };
    float meteredHistory = 0.0f;
    Weighting plus4, plus12;
    // gain-reduction meter
    SwitchingOnePole grEnvelope;
    PeakHolder<float> grHold;
    float grLevel = 0.0f;
    // meter bar and overload
    SwitchingOnePole meterBar;
    PeakHolder<float> overloadHold;
    float overload = 0.0f;
    // dry chain
    SvfSection dryPreShelf, dryPostShelf, dryTrans1, dryTrans2;
    DcBlockerChain<8> dryDc;

    void clear() noexcept { *this = ChannelChain {}; }

    struct Detection
    {
        float scaledInput; // the input after pad, input level and calibration
        float magnitude; // |scaledInput|
        float gainDb; // the channel's (unlinked) smoothedGainDb
    };

    /** Per-sample steps 6 to 13: input scaling, threshold lamp, both detectors, gain curve and
        recovery, with the given release coefficient. x must already be sanitised. */
    Detection detect (float x, const BlockValues& b, const SampleValues& s, float releaseCoef, const RateConstants& k, MeterOutputs& meters) noexcept
    {
        const float scaledInput = (x * s.pad) * s.inputGain;

        const int gate = scaledInput > 0.01f ? 1 : 0;
        const int heldGate = thresholdHold.process (gate, k.hold50);
        const float lamp = thresholdLamp.process (static_cast<float> (heldGate), k.lampRise, k.lampFall);
        meters.threshold.store (clampTo (lamp, 0.0f, 1.0f), std::memory_order_relaxed);

        const float a = std::fabs (scaledInput);
        fastEnvelope = k.fastGain * a + k.fastPole * fastEnvelope;
        const float ar = arEnvelope.process (a, b.attackCoef, releaseCoef);

        const float fastGainDb = curveDb (fastEnvelope, s.slopeFactor) + s.limPump;
        const float arGainDb = curveDb (ar, s.slopeFactor);
        const float gainDb = std::min (fastGainDb, arGainDb);

        if (gainDb <= smoothedGainDb)
            smoothedGainDb = gainDb;
        else
            smoothedGainDb = gainDb * (1.0f - s.recoveryCoef) + smoothedGainDb * s.recoveryCoef;

        return { scaledInput, a, smoothedGainDb };
    }

    /** Per-sample steps 15 to 27 from the compressed signal: wet chain, meters, dry chain (from
        the sanitised input x) and the mix. Returns the output sample. */
    float render (float x, const Detection& d, float compressed, const BlockValues& b, const SampleValues& s, const RateConstants& k, MeterOutputs& meters) noexcept
    {
        // wet chain
        const float boosted = boostBell.bell (compressed, s.boost) * s.inCalUndo;
        const float levelled = boosted * s.outputGain;
        const float emphasised = wetPreShelf.highShelf (levelled, b.preShelf);
        const float saturated = std::tanh (b.driveGain * emphasised + s.bias) - s.tanhBias;
        const float restored = wetPostShelf.highShelf (b.driveInverse * saturated, b.postShelf);
        const float bell1 = wetTrans1.bell (restored, s.trans1);
        const float clipped = std::sin (std::min (1.0f, std::max (-1.0f, bell1)));
        const float bell2 = wetTrans2.bell (clipped, s.trans2);
        const float wetSignal = std::tanh (wetDc.process (bell2, k.dcPole, k.dcGain));

        // output-level meters
        const float o = wetSignal * s.outMeter;
        const float diff = o - meteredHistory;
        meteredHistory = o;
        const float level4 = weigh (plus4, 1.5848932f, diff, k);
        const float level12 = weigh (plus12, 3.9810717f, diff, k);

        // gain-reduction meter (the channel's own slower detector model)
        const float e = grEnvelope.process (d.magnitude, k.slow80, k.vu250);
        const float r = e <= 0.01f ? s.grCalGain // G = 1: exactly the same value, computed per sample-values
                                   : std::fabs (dbToGain (gainToDb (gainCurve (e, s.slopeFactor)) + s.grCal));
        const float hv = std::fabs (grHold.process (r, k.hold1));
        grLevel = std::max (hv, k.decay10 * grLevel + k.decay10Gain * hv);

        // meter bar
        const float src = b.meterSource == MeterSource::gainReduction ? grLevel
                          : b.meterSource == MeterSource::output12    ? level12
                                                                      : level4;
        const float meterDb = std::min (3.0f, std::max (-20.0f, gainToDb (src)));
        meters.meterBar.store (meterBar.process (meterDb, k.slow80, k.bar100), std::memory_order_relaxed);

        // overload
        const float q = std::sqrt (2.818383f * std::fabs (wetSignal));
        const float heldQ = overloadHold.process (q, k.hold10);
        overload = k.slow80Gain * std::fabs (heldQ) + k.slow80 * overload;
        meters.overload.store (clampTo (std::floor (overload), 0.0f, 1.0f), std::memory_order_relaxed);

        // dry chain: the same linear filters, no gain stage, no saturator, no clipper
        const float shelved = dryPostShelf.highShelf (dryPreShelf.highShelf (x, b.preShelf), b.postShelf);
        const float belled = dryTrans2.bell (dryTrans1.bell (shelved, s.trans1), s.trans2);
        const float drySignal = dryDc.process (belled, k.dcPole, k.dcGain);

        return b.dryAmount * drySignal + (b.wetAmount * s.outTrim) * wetSignal;
    }

    /** 20 log10(max(tiny, G(e; s))). At or below the threshold G is exactly 1, whose dB value
        is exactly 0 (log10(1) = +0), so the logarithm is skipped there without changing a bit. */
    static float curveDb (float e, float s) noexcept
    {
        return e <= 0.01f ? 0.0f : gainToDb (gainCurve (e, s));
    }

    /** 10^(db/20); exactly 1 for a gain of 0 dB (pow(x, 0) = 1), so the power is skipped there. */
    static float gainOfDb (float db) noexcept { return db == 0.0f ? 1.0f : dbToGain (db); }

private:
    static float weigh (Weighting& w, float weight, float diff, const RateConstants& k) noexcept
    {
        const float p = 0.995f * w.highPass + weight * diff;
        w.highPass = p;
        const float held = w.hold.process (std::fabs (p), k.hold1);
        return w.level.process (std::fabs (held), k.vu250, k.vu120);
    }
};
} // namespace halcyon::dsp
