#pragma once

#include "dsp/blocks/DcBlockerChain.h"
#include "dsp/blocks/GainCurve.h"
#include "dsp/blocks/PeakHolder.h"
#include "dsp/blocks/StateVariableSection.h"
#include "dsp/blocks/SwitchingOnePole.h"
#include "dsp/chain/ChainConstants.h"
#include "dsp/chain/OverlappedStages.h"
#include "dsp/chain/SampleValues.h"
#include "dsp/math/BlockMath.h"

#include <cstring>
#include <type_traits>

namespace halcyon::dsp
{
/** What one channel's stages hand each other within a chunk: per sample one value per lane
    (interleaved when the chain runs the two channels side by side). */
struct ChannelScratch
{
    static constexpr int size = chunkSize * 2;

    float scaledInput[size];
    float curve[size]; // the deeper of both detectors' gain curves G(e; s), then its log10
    float grCurve[size]; // G(e; s) of the gain-reduction meter's envelope
    float gain[size]; // 0.05 * applied dB, then the applied gain
    float gainDb[size]; // smoothedGainDb
    float wet[size]; // the wet signal from stage to stage
    float dry[size], grLevel[size], meterLevel[size];
    float meteredDiff[size]; // the output-level meters' input difference

    /** The gain in dB that value i applies to its scaled input (the module's link step). */
    void setAppliedDb (int i, float db) noexcept { gain[i] = 0.05f * db; }
};

/** A loop's working copy of a recursion's state, written back when the loop is done. The
    loops store to scratch arrays of floats, which as far as the compiler knows could be the
    state's floats: on a member, every sample would store and reload the state, and the
    store-to-load round trip would lengthen each recursion's feedback. A local copy stays in
    registers. */
template <typename State>
struct Working
{
    State& home;
    State value;

    explicit Working (State& state) noexcept
        : home (state)
        , value (state)
    {
    }
    ~Working() { home = value; }
    State& operator*() noexcept { return value; }
    State* operator->() noexcept { return &value; }
    Working (const Working&) = delete;
    Working& operator= (const Working&) = delete;
};

/** One channel's chain: its detectors, wet chain, meters and dry chain, on the lane type V:
    ChannelSingle for one channel, ChannelPair for two channels side by side. Each stage runs over a
    chunk of samples, with the same arithmetic per sample as running the chain sample by sample. Arrays hold
    one value per lane and sample, interleaved; `meters` has one entry per lane. */
template <typename V>
struct ChannelChainOf
{
    using Lanes = LaneTraits<V>;
    static constexpr int lanes = Lanes::count;
    using WetDry = WetDryLanes<V>;
    using W = typename WetDry::type;

    // threshold lamp (the gate is 0 or 1, exact in float lanes)
    PeakHolder<V, V> thresholdHold;
    SwitchingOnePoleOf<V> thresholdLamp;
    // detectors
    V fastEnvelope = 0.0f;
    // the attack/release detector and the gain-reduction meter's envelope, side by side
    SwitchingOnePoleOf<W> envelopes;
    V smoothedGainDb = 0.0f;
    // wet chain; the filters it shares with the dry chain are below
    SvfSectionOf<V> boostBell;
    // output-level meters: the +4 dB and the +12 dB weighting side by side in the lanes of W
    // (where the wet and the dry chain run elsewhere)
    struct Weighting
    {
        W highPass = 0.0f;
        PeakHolder<W, W> hold;
        SwitchingOnePoleOf<W> level;
    };
    V meteredHistory = 0.0f;
    Weighting weightings;
    // gain-reduction meter
    PeakHolder<V, V> grHold;
    V grLevel = 0.0f;
    // meter bar and overload
    SwitchingOnePoleOf<V> meterBar;
    int meterBarPending = 0; // samples of the scratch's meterLevel the meter bar has yet to take
    PeakHolder<V, V> overloadHold;
    V overload = 0.0f;
    // The shelves, transient bells and DC blockers of the wet and the dry chain: the same
    // filters with the same coefficients, so the two run side by side in the lanes of W.
    SvfSectionOf<W> preShelf, postShelf, trans1, trans2;
    DcBlockerChain<8, W> dc;

    void clear() noexcept
    {
        const ChannelChainOf cleared;
        *this = cleared;
    }

    /** The detection over a chunk of sanitised input x, with each sample's release
        coefficients: input scaling, threshold lamp, both detectors, gain curve and recovery, and
        the gain-reduction meter's envelope, gain curve and level. Leaves gainDb (unlinked) and
        grLevel in w. */
    template <typename Values>
    [[gnu::always_inline]] void detect (int count, const float* x, const Values& values, const float* releaseCoef, const BlockValues& block, const RateConstants& constants, ChannelScratch& w, MeterOutputs* meters) noexcept
    {
        // local copies: no store to the scratch arrays can touch them, so their loads leave the loops
        const BlockValues b = block;
        const RateConstants k = constants;
        // The gain curves of the three envelopes, a memoryless step: run on groups of samples
        // apart from the recursions, where the compiler can take several samples at a time.
        // min (20 log10 F + LIMPUMP_s, 20 log10 A) is 20 log10 min (F 10^(LIMPUMP_s / 20), A):
        // one logarithm rather than two (F is at most 1, the gain at most 2)
        runOverlapped (
            count, [&] (auto&& then)
            { scaleAndFollow (x, values, releaseCoef, b, k, w, then); },
            [&] (int from, int to)
            {
                gainCurves (from * lanes, to * lanes, values, w);
                blockmath::applyInPlace<blockmath::Log10> (w.curve + from * lanes, (to - from) * lanes);
            },
            [&] (auto&& then)
            { recover (count, values, k, w, then); });
        if (count > 0)
            storeMeter (&MeterOutputs::threshold, meters, clampTo (thresholdLamp.y, 0.0f, 1.0f));
    }

    /** The meter bar's last samples, which render leaves to the next chunk's detection, and its
        meter cell: after a block's last chunk. */
    void finishBlock (const RateConstants& k, const ChannelScratch& w, MeterOutputs* meters) noexcept
    {
        if (meterBarPending == 0)
            return;
        {
            Working bar (meterBar);
            for (int n = 0; n < meterBarPending; ++n)
                barStep (*bar, w, n, k);
        }
        meterBarPending = 0;
        storeMeter (&MeterOutputs::meterBar, meters, meterBar.y);
    }

    /** The rest of the chain over a chunk, from the applied dB the module set in w: gain, wet
        chain, meters, dry chain (from the sanitised input x) and the mix into out. The stages
        in order; between them, the memoryless curves run over the whole chunk at once. */
    template <typename Values>
    [[gnu::always_inline]] void render (int count, const float* x, const Values& values, const BlockValues& block, const RateConstants& constants, ChannelScratch& w, float* out, MeterOutputs* meters) noexcept
    {
        // local copies: no store to the scratch arrays can touch them, so their loads leave the loops
        const BlockValues b = block;
        const RateConstants k = constants;
        blockmath::applyInPlace<blockmath::Exp10> (w.gain, count * lanes);
        runOverlapped (
            count, [&] (auto&& then)
            { gainAndPreShelves (x, values, b, w, then); },
            [&] (int from, int to)
            { blockmath::applyInPlace<blockmath::Tanh> (w.wet + from * lanes, (to - from) * lanes); },
            [&] (auto&& then)
            { postShelvesAndFirstBells (values, b, w, then); });
        blockmath::applyInPlace<blockmath::Sin> (w.wet, count * lanes);
        secondBellsAndDcBlockers (count, values, k, w);
        blockmath::applyInPlace<blockmath::Tanh> (w.wet, count * lanes);
        mixAndMeterDifferences (count, values, b, w, out);
        outputMetersAndOverload (count, b, k, w);

        // the meter bar's recursion waits for the next chunk's detection (or finishBlock),
        // where it overlaps with the recovery
        blockmath::applyInPlace<blockmath::Log10> (w.meterLevel, count * lanes);
        meterBarPending = count;

        if (count > 0)
            storeMeter (&MeterOutputs::overload, meters, clampTo (floorOf (overload), 0.0f, 1.0f));
    }

private:
    /** Gain, 2 kHz bell, output level, the pre-shelves of the wet and the dry chain. */
    template <typename Values, typename Then>
    [[gnu::always_inline]] void gainAndPreShelves (const float* x, const Values& values, const BlockValues b, ChannelScratch& w, Then&& then) noexcept
    {
        Working bell (boostBell);
        Working shelf (preShelf);
        then ([&] (int n) noexcept
              {
            const auto& s = values[n];
            const V compressed = at (w.scaledInput, n) * at (w.gain, n);
            const V boosted = bell->bell (compressed, s.boost) * s.inCalUndo;
            const V levelled = boosted * values.outputGain (n);
            const W emphasised = shelf->highShelf (WetDry::combine (levelled, at (x, n)), b.preShelf);
            put (w.wet, n, b.driveGain * WetDry::wetOf (emphasised) + s.bias);
            put (w.dry, n, WetDry::dryOf (emphasised)); });
    }

    /** Saturator offset, the post-shelves, the first transient bells, the wet clip range
        (the dry chain has no gain stage, no saturator and no clipper). */
    template <typename Values, typename Then>
    [[gnu::always_inline]] void postShelvesAndFirstBells (const Values& values, const BlockValues b, ChannelScratch& w, Then&& then) noexcept
    {
        Working shelf (postShelf);
        Working bell (trans1);
        then ([&] (int n) noexcept
              {
            const auto& s = values[n];
            const V saturated = at (w.wet, n) - s.tanhBias;
            const W restored = shelf->highShelf (WetDry::combine (b.driveInverse * saturated, at (w.dry, n)), b.postShelf);
            const W bell1 = bell->bell (restored, s.trans1);
            put (w.wet, n, minOf (1.0f, maxOf (-1.0f, WetDry::wetOf (bell1))));
            put (w.dry, n, WetDry::dryOf (bell1)); });
    }

    /** The second transient bells and the DC blockers. */
    template <typename Values>
    [[gnu::always_inline]] void secondBellsAndDcBlockers (int count, const Values& values, const RateConstants k, ChannelScratch& w) noexcept
    {
        Working bell (trans2);
        Working blockers (dc);
        blockers->run (
            count, k.dcPole, k.dcGain, [&] (int n) noexcept
            { return bell->bell (WetDry::combine (at (w.wet, n), at (w.dry, n)), values[n].trans2); },
            [&] (int n, W blocked) noexcept
            {
                put (w.wet, n, WetDry::wetOf (blocked));
                put (w.dry, n, WetDry::dryOf (blocked));
            });
    }

    /** The mix into out, and the output-level meters' input difference o[n] - o[n - 1] with
        o = wet OUTMETER_s: memoryless steps, run apart from the meters' recursions. */
    template <typename Values>
    [[gnu::always_inline]] void mixAndMeterDifferences (int count, const Values& values, const BlockValues b, ChannelScratch& w, float* out) noexcept
    {
        if (count <= 0)
            return;
        for (int i = 0; i < count * lanes; ++i)
            out[i] = b.dryAmount * w.dry[i] + (b.wetAmount * values[i / lanes].outTrim) * w.wet[i];
        const V firstMetered = at (w.wet, 0) * values[0].outMeter;
        put (w.meteredDiff, 0, firstMetered - meteredHistory);
        meteredHistory = at (w.wet, count - 1) * values[count - 1].outMeter;
        // both products rounded as written: a vectorised loop would fuse one or the other,
        // depending on the instruction set, and the meters would differ between builds
        for (int i = lanes; i < count * lanes; ++i)
            w.meteredDiff[i] = rounded (w.wet[i] * values[i / lanes].outMeter) - rounded (w.wet[i - lanes] * values[i / lanes - 1].outMeter);
    }

    /** The output-level meters, the meter source, the overload detector. */
    [[gnu::always_inline]] void outputMetersAndOverload (int count, const BlockValues b, const RateConstants k, ChannelScratch& w) noexcept
    {
        Working weighting (weightings);
        Working hold (overloadHold);
        Working level (overload);
        for (int n = 0; n < count; ++n)
        {
            const V wetSignal = at (w.wet, n);
            const V diff = at (w.meteredDiff, n);
            const W levels = weigh (*weighting, WetDry::combine (V (meterWeightPlus4), V (meterWeightPlus12)), WetDry::combine (diff, diff), k);
            const V level4 = WetDry::wetOf (levels);
            const V level12 = WetDry::dryOf (levels);

            const V src = b.meterSource == MeterSource::gainReduction ? at (w.grLevel, n)
                          : b.meterSource == MeterSource::output12    ? level12
                                                                      : level4;
            put (w.meterLevel, n, maxOf (tiny, src));

            const V q = sqrtOf (overloadScale * absOf (wetSignal));
            const V heldQ = hold->process (q, k.hold10);
            *level = k.slow80Gain * absOf (heldQ) + k.slow80 * *level;
        }
    }

    /** Input scaling, the threshold lamp and the three envelopes: the fast detector, the
        attack/release detector and the gain-reduction meter's. */
    template <typename Values, typename Then>
    [[gnu::always_inline]] void scaleAndFollow (const float* x, const Values& values, const float* releaseCoef, const BlockValues b, const RateConstants k, ChannelScratch& w, Then&& then) noexcept
    {
        Working hold (thresholdHold);
        Working lamp (thresholdLamp);
        Working fast (fastEnvelope);
        Working slow (envelopes);
        then ([&] (int n) noexcept
              {
            const auto& s = values[n];
            const V scaledInput = (at (x, n) * s.pad) * values.inputGain (n);
            put (w.scaledInput, n, scaledInput);

            const V gate = choose (isGreater (scaledInput, thresholdLampLevel), V (1.0f), V (0.0f));
            lamp->process (hold->process (gate, k.hold50), k.lampRise, k.lampFall);

            const V a = absOf (scaledInput);
            *fast = rounded (k.fastGain * a) + k.fastPole * *fast; // at most the feedback's product fuses
            const W e = slow->process (WetDry::combine (a, a), WetDry::combine (V (b.attackCoef), V (k.slow80)), WetDry::combine (at (releaseCoef, n), V (k.vu250)));
            put (w.curve, n, *fast);
            put (w.gain, n, WetDry::wetOf (e));
            put (w.grCurve, n, WetDry::dryOf (e)); });
    }

    /** The recovery, and beside it the gain-reduction meter and the last chunk's meter bar
        (render): short recursions that overlap in one loop. */
    template <typename Values, typename Then>
    [[gnu::always_inline]] void recover (int count, const Values& values, const RateConstants k, ChannelScratch& w, Then&& then) noexcept
    {
        Working smoothed (smoothedGainDb);
        Working hold (grHold);
        Working level (grLevel);
        Working bar (meterBar);
        const int overlapped = std::min (count, meterBarPending);
        const auto recoverSample = [&] (int n) noexcept
        {
            const auto& s = values[n];
            const V gainDb = 20.0f * at (w.curve, n);

            // both products rounded as written: a fused one moves the recovery's last bits in dB,
            // which the gain turns into far more than last bits of the output
            *smoothed = choose (isLessOrEqual (gainDb, *smoothed),
                                gainDb,
                                rounded (gainDb * (1.0f - s.recoveryCoef)) + rounded (*smoothed * s.recoveryCoef));
            put (w.gainDb, n, *smoothed);

            // |10^((20 log10 G + GRCAL_s) / 20)|, by the identity 10^((20 log10 G + c) / 20) = G 10^(c / 20)
            const V hv = absOf (hold->process (absOf (at (w.grCurve, n) * s.grCalGain), k.hold1));
            *level = maxOf (hv, k.decay10 * *level + k.decay10Gain * hv);
            put (w.grLevel, n, *level);
        };
        then ([&] (int n) noexcept
              {
            recoverSample (n);
            if (n < overlapped)
                barStep (*bar, w, n, k); });
        for (int n = overlapped; n < meterBarPending; ++n)
            barStep (*bar, w, n, k);
        meterBarPending = 0;
    }

    /** The gain curves of the three envelopes in w (curve: the fast one, gain: the detector's,
        grCurve: the gain-reduction meter's): min (max (tiny, G (F)) 10^(LIMPUMP_s / 20),
        max (tiny, G (A))) into curve and max (tiny, G (M)) into grCurve. Over the values [from, to),
        `lanes` to a sample; eight at a time where the values are uniform. */
    template <typename Values>
    [[gnu::always_inline]] static void gainCurves (int from, int to, const Values& values, ChannelScratch& w) noexcept
    {
        int i = from;
        if constexpr (std::is_same_v<Values, UniformSampleValues>)
        {
            // the formulas of gainCurve, std::max and std::min, lane by lane
            using Eight = float __attribute__ ((vector_size (32)));
            const SampleValues& s = values[0];
            const Eight one = Eight {} + 1.0f, floor = Eight {} + tiny;
            // max (tiny, G (e)) for the eight envelopes at data (through a reference: a vector
            // of eight floats passed by value would change the baseline build's calling convention)
            const auto flooredCurve = [&] (const float* data, Eight& curve) noexcept
            {
                Eight e;
                std::memcpy (&e, data, sizeof e);
                const Eight g = e <= gainCurveThreshold ? one : (e - s.slopeFactor * (e - gainCurveThreshold)) / (e + gainCurveFloor);
                curve = tiny < g ? g : floor;
            };
            for (; i + 8 <= to; i += 8)
            {
                Eight fastCurve, detectorCurve, grCurve;
                flooredCurve (w.curve + i, fastCurve);
                flooredCurve (w.gain + i, detectorCurve);
                flooredCurve (w.grCurve + i, grCurve);
                fastCurve *= s.limPumpGain;
                const Eight curve = detectorCurve < fastCurve ? detectorCurve : fastCurve;
                std::memcpy (w.curve + i, &curve, sizeof curve);
                std::memcpy (w.grCurve + i, &grCurve, sizeof grCurve);
            }
        }
        for (; i < to; ++i)
        {
            const auto& s = values[i / lanes];
            const float fastCurve = std::max (tiny, gainCurve (w.curve[i], s.slopeFactor));
            const float detectorCurve = std::max (tiny, gainCurve (w.gain[i], s.slopeFactor));
            w.curve[i] = std::min (fastCurve * s.limPumpGain, detectorCurve);
            w.grCurve[i] = std::max (tiny, gainCurve (w.grCurve[i], s.slopeFactor));
        }
    }

    static void barStep (SwitchingOnePoleOf<V>& bar, const ChannelScratch& w, int n, const RateConstants& k) noexcept
    {
        bar.process (minOf (3.0f, maxOf (-20.0f, 20.0f * at (w.meterLevel, n))), k.slow80, k.bar100);
    }

    static V at (const float* values, int n) noexcept { return Lanes::load (values + n * lanes); }
    static void put (float* values, int n, V v) noexcept { Lanes::store (values + n * lanes, v); }

    static void storeMeter (MeterCell MeterOutputs::*cell, MeterOutputs* meters, V v) noexcept
    {
        for (int i = 0; i < lanes; ++i)
            (meters[i].*cell).store (Lanes::lane (v, i), std::memory_order_relaxed);
    }

    static W weigh (Weighting& w, W weight, W diff, const RateConstants& k) noexcept
    {
        const W p = meterHighPassPole * w.highPass + weight * diff;
        w.highPass = p;
        const W held = w.hold.process (absOf (p), k.hold1);
        return w.level.process (absOf (held), k.vu250, k.vu120);
    }
};
} // namespace halcyon::dsp
