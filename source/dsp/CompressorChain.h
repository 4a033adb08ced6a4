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

#include "dsp/BlockMath.h"
#include "dsp/BuildingBlocks.h"
#include "dsp/UI.h"

#include <array>
#include <cstdint>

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

    /** advance `length` times, writing each sample's smoothed values to a row of `rows`. The
        smoothers and targets are local copies, so that the rows' stores cannot alias them and
        the compiler can keep them in vector registers. */
    template <std::size_t Stride>
    void advanceOver (int length, const std::array<float, N>& targets, float pole, float (*rows)[Stride]) noexcept
    {
        static_assert (N <= Stride, "a row holds every smoothed value");
        auto bank = smoothers;
        const auto t = targets;
        for (int n = 0; n < length; ++n)
            for (std::size_t i = 0; i < N; ++i)
                rows[n][i] = bank[i].process (t[i], pole);
        smoothers = bank;
        if (length > 0)
            std::copy (rows[length - 1], rows[length - 1] + N, values.begin());
    }

    /** Puts every smoother where its target settles it, as if it had been running for ever:
        at the recursion's fixed point, taken exactly and then run in single precision until it
        stands still. After a reset the controls then act at their set values from the first
        sample on, instead of fading in from 0. */
    void settleAt (const std::array<float, N>& targets, float pole) noexcept
    {
        for (std::size_t i = 0; i < N; ++i)
        {
            auto& smoother = smoothers[i];
            smoother.y = static_cast<float> (static_cast<double> (targets[i]) / (1.0 - static_cast<double> (pole)));
            for (int step = 0; step < 64; ++step)
            {
                const float before = smoother.y;
                const float after = smoother.process (targets[i], pole);
                if (std::memcmp (&before, &after, sizeof before) == 0)
                    break;
            }
            values[i] = smoother.y;
        }
    }

    /** Whether advancing would leave every smoothed value as it is, bit for bit. Then every
        later advance with the same targets does so too, and a chunk can skip them. */
    bool isSettled (const std::array<float, N>& targets, float pole) const noexcept
    {
        for (std::size_t i = 0; i < N; ++i)
        {
            const float next = pole * smoothers[i].y + targets[i];
            if (std::memcmp (&next, &smoothers[i].y, sizeof next) != 0 || std::memcmp (&next, &values[i], sizeof next) != 0)
                return false;
        }
        return true;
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

/** The input and output gains of one sample, computed ahead for a chunk (where the level
    controls move, eight samples at a time); a null one is computed when needed. */
struct LevelGains
{
    const float* input = nullptr; // inputGain of this sample, or null
    const float* output = nullptr; // outputGain of this sample, or null
};

/** Values that depend only on the smoothed controls, shared by the channels of a sample. */
struct SampleValues
{
    BellCoefs trans1, trans2, boost;
    float inputGain; // 10^((20 log10(max(tiny, mIn)) + INCAL_s + 4) / 20)
    float inCalUndo; // 10^(-0.05 INCAL_s)
    float outputGain; // 10^((20 log10(max(tiny, mOut)) + OUTCAL_s) / 20)
    float pad, bias, tanhBias, limPump, grCal, outMeter, outTrim;
    float grCalGain; // 10^(GRCAL_s / 20)
    float slopeFactor, releaseTime, releaseCoef, recoveryCoef;

    static SampleValues make (const float* smoothed, float knee, const RateConstants& k) noexcept;

    /** Brings values made from the smoothed values `before` (with the same knee) up to date for
        `smoothed`, recomputing only what depends on a value that moved: the same bits as make. */
    void update (const float* before, const float* smoothed, float knee, const RateConstants& k, LevelGains gains = {}) noexcept;

    /** 10^((20 log10(max(tiny, levelMap(value))) + cal + offset) / 20) for `count` samples, with
        the block math: inputGain (offset 4 dB) and outputGain (offset 0) over arrays. */
    static void levelGains (const float* value, const float* cal, float offset, float* gain, int count) noexcept;

private:
    void setTransients (const float* sm, const RateConstants& k) noexcept;
    void setBoost (const float* sm, const RateConstants& k) noexcept;
    static void setLevelGain (float& gain, const float* computedAhead, const float* sm, int value, int cal, float offset) noexcept;
    void setBias (const float* sm) noexcept;
    void setGrCal (const float* sm) noexcept;
    void setRelease (const float* sm, float knee, const RateConstants& k) noexcept;
};

/** Exact caching of SampleValues: they are recomputed only when a smoothed value differs (bit
    for bit) from the one they were computed from, and then only the values that depend on it,
    so a settled smoother costs no transcendental calls while every result stays identical to
    computing them every sample. */
struct SampleValueCache
{
    std::array<float, numCommonSmoothers> key {};
    SampleValues values {};
    bool valid = false;
    unsigned generation = 0; // counts the recomputations

    const SampleValues& get (const float* smoothed, float knee, const RateConstants& k, LevelGains gains = {}) noexcept
    {
        if (! valid || knee != cachedKnee || ! sameBits (key.data(), smoothed))
        {
            if (valid && knee == cachedKnee)
                values.update (key.data(), smoothed, knee, k, gains);
            else
                values = SampleValues::make (smoothed, knee, k);
            std::memcpy (key.data(), smoothed, sizeof key);
            cachedKnee = knee;
            valid = true;
            ++generation;
        }
        return values;
    }

    float cachedKnee = 0.0f;

private:
    /** Whether the key holds exactly these smoothed values, bit for bit (an inline loop: the
        C library's memcmp is a call per sample). */
    bool sameBits (const float* a, const float* b) const noexcept
    {
        std::uint32_t difference = 0;
        for (std::size_t i = 0; i < numCommonSmoothers; ++i)
        {
            std::uint32_t x, y;
            std::memcpy (&x, a + i, sizeof x);
            std::memcpy (&y, b + i, sizeof y);
            difference |= x ^ y;
        }
        return difference == 0;
    }
};

//==============================================================================
/** compute works through its block in chunks of at most this many samples: each stage of the
    chain runs over the whole chunk before the next, so that the memoryless nonlinearities
    between the recursive filters can be evaluated several samples at a time. */
inline constexpr int chunkSize = 64;

/** The SampleValues of every sample of a chunk: a table of the distinct values (one while the
    smoothers hold still) and each sample's entry, filled through the exact cache. */
struct SampleValueTrack
{
    SampleValueCache cache;
    SampleValues table[chunkSize + 1] {};
    std::uint8_t entry[chunkSize] {};
    int used = 0;
    unsigned tableGeneration = 0;

    /** Starts a chunk, keeping the values in force as the first entry. */
    void beginChunk() noexcept
    {
        if (used > 1)
        {
            table[0] = table[used - 1];
            used = 1;
        }
    }

    void add (int n, const float* smoothed, float knee, const RateConstants& k, LevelGains gains = {}) noexcept
    {
        const auto& values = cache.get (smoothed, knee, k, gains);
        if (used == 0 || cache.generation != tableGeneration)
        {
            table[used++] = values;
            tableGeneration = cache.generation;
        }
        entry[n] = static_cast<std::uint8_t> (used - 1);
    }

    const SampleValues& operator[] (int n) const noexcept { return table[entry[n]]; }

    /** The values of the sample track last recorded: within onSample (n), those of sample n. */
    const SampleValues& latest() const noexcept { return cache.values; }

    /** Starts a chunk of `length` samples: advances the smoothers and records each sample's
        values, then calls onSample (n, smoothed) with the smoothed values of sample n. While the
        smoothers are settled, the first sample's values stand for the whole chunk; while they
        move, the level gains of the whole chunk are computed first, eight at a time. */
    template <std::size_t N, typename OnSample>
    void track (int length, SmootherBank<N>& smoothers, const std::array<float, N>& targets, float knee, const RateConstants& k, OnSample&& onSample) noexcept
    {
        beginChunk();
        if (smoothers.isSettled (targets, k.smoothPole))
        {
            smoothers.advance (targets, k.smoothPole);
            add (0, smoothers.values.data(), knee, k);
            for (int n = 0; n < length; ++n)
            {
                entry[n] = entry[0];
                onSample (n, smoothers.values.data());
            }
            return;
        }

        smoothers.advanceOver (length, targets, k.smoothPole, chunkSmoothed);

        const bool inputMoves = moves (length, smInput) || moves (length, smInCal);
        const bool outputMoves = moves (length, smOutput) || moves (length, smOutCal);
        if (inputMoves)
            levelGainsOver (length, smInput, smInCal, 4.0f, inputGains);
        if (outputMoves)
            levelGainsOver (length, smOutput, smOutCal, 0.0f, outputGains);

        for (int n = 0; n < length; ++n)
        {
            add (n, chunkSmoothed[n], knee, k, { inputMoves ? inputGains + n : nullptr, outputMoves ? outputGains + n : nullptr });
            onSample (n, chunkSmoothed[n]);
        }
    }

private:
    static constexpr std::size_t maxSmoothers = numCommonSmoothers + 1; // the stereo module's link

    /** Whether smoothed value i changes anywhere in the chunk, or from the last sample before it. */
    bool moves (int length, int i) const noexcept
    {
        std::uint32_t previous, difference = 0;
        std::memcpy (&previous, cache.valid ? &cache.key[(std::size_t) i] : &chunkSmoothed[0][i], sizeof previous);
        for (int n = 0; n < length; ++n)
        {
            std::uint32_t now;
            std::memcpy (&now, &chunkSmoothed[n][i], sizeof now);
            difference |= now ^ previous;
            previous = now;
        }
        return difference != 0 || ! cache.valid;
    }

    void levelGainsOver (int length, int valueIndex, int calIndex, float offset, float* gains) noexcept
    {
        float value[chunkSize], cal[chunkSize];
        for (int n = 0; n < length; ++n)
        {
            value[n] = chunkSmoothed[n][valueIndex];
            cal[n] = chunkSmoothed[n][calIndex];
        }
        SampleValues::levelGains (value, cal, offset, gains, length);
    }

    float chunkSmoothed[chunkSize][maxSmoothers] {}; // each sample's smoothed values, while they move
    float inputGains[chunkSize] {}, outputGains[chunkSize] {};
};

/** What one channel's stages hand each other within a chunk: per sample one value per lane
    (interleaved when the chain runs the two channels side by side). */
struct ChannelScratch
{
    static constexpr int size = chunkSize * 2;

    float scaledInput[size];
    float fastCurve[size], arCurve[size]; // G(e; s), then its log10
    float grCurve[size]; // G(e; s) of the gain-reduction meter's envelope
    float gain[size]; // 0.05 * applied dB, then the applied gain
    float gainDb[size]; // smoothedGainDb
    float wet[size]; // the wet signal from stage to stage
    float dry[size], grLevel[size], meterLevel[size];

    /** The gain in dB that value i applies to its scaled input (the module's link step). */
    void setAppliedDb (int i, float db) noexcept { gain[i] = 0.05f * db; }
};

//==============================================================================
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

//==============================================================================
/** One channel's chain: its detectors, wet chain, meters and dry chain (59 state pairs), on the
    lane type V: float for one channel, ChannelPair for two channels side by side. Each stage runs
    over a chunk of samples; the formulas per sample are those of the literal chain. Arrays hold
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
        the gain-reduction meter's envelope and gain curve. Leaves gainDb (unlinked) in w. */
    void detect (int count, const float* x, const SampleValueTrack& values, const float* releaseCoef, const BlockValues& block, const RateConstants& constants, ChannelScratch& w, MeterOutputs* meters) noexcept
    {
        // local copies: no store to the scratch arrays can touch them, so their loads leave the loops
        const BlockValues b = block;
        const RateConstants k = constants;
        {
            Working hold (thresholdHold);
            Working lamp (thresholdLamp);
            Working fast (fastEnvelope);
            Working slow (envelopes);
            for (int n = 0; n < count; ++n)
            {
                const auto& s = values[n];
                const V scaledInput = (at (x, n) * s.pad) * s.inputGain;
                put (w.scaledInput, n, scaledInput);

                const V gate = choose (isGreater (scaledInput, 0.01f), V (1.0f), V (0.0f));
                lamp->process (hold->process (gate, k.hold50), k.lampRise, k.lampFall);

                const V a = absOf (scaledInput);
                *fast = k.fastGain * a + k.fastPole * *fast;
                const W e = slow->process (WetDry::combine (a, a), WetDry::combine (V (b.attackCoef), V (k.slow80)), WetDry::combine (at (releaseCoef, n), V (k.vu250)));
                put (w.fastCurve, n, maxOf (tiny, gainCurve (*fast, s.slopeFactor)));
                const W curves = maxOf (tiny, gainCurve (e, s.slopeFactor));
                put (w.arCurve, n, WetDry::wetOf (curves));
                put (w.grCurve, n, WetDry::dryOf (curves));
            }
        }
        if (count > 0)
            storeMeter (&MeterOutputs::threshold, meters, clampTo (thresholdLamp.y, 0.0f, 1.0f));

        blockmath::applyInPlace<blockmath::Log10> (w.fastCurve, count * lanes);
        blockmath::applyInPlace<blockmath::Log10> (w.arCurve, count * lanes);

        Working smoothed (smoothedGainDb);
        for (int n = 0; n < count; ++n)
        {
            const auto& s = values[n];
            const V fastGainDb = 20.0f * at (w.fastCurve, n) + s.limPump;
            const V arGainDb = 20.0f * at (w.arCurve, n);
            const V gainDb = minOf (fastGainDb, arGainDb);

            *smoothed = choose (isLessOrEqual (gainDb, *smoothed),
                                gainDb,
                                gainDb * (1.0f - s.recoveryCoef) + *smoothed * s.recoveryCoef);
            put (w.gainDb, n, *smoothed);
        }
    }

    /** The rest of the chain over a chunk, from the applied dB the module set in w: gain, wet
        chain, meters, dry chain (from the sanitised input x) and the mix into out. */
    void render (int count, const float* x, const SampleValueTrack& values, const BlockValues& block, const RateConstants& constants, ChannelScratch& w, float* out, MeterOutputs* meters) noexcept
    {
        const BlockValues b = block;
        const RateConstants k = constants;
        blockmath::applyInPlace<blockmath::Exp10> (w.gain, count * lanes);

        // gain, 2 kHz bell, output level, the pre-shelves; the gain-reduction meter
        {
            Working bell (boostBell);
            Working shelf (preShelf);
            Working hold (grHold);
            Working level (grLevel);
            for (int n = 0; n < count; ++n)
            {
                const auto& s = values[n];
                const V compressed = at (w.scaledInput, n) * at (w.gain, n);
                const V boosted = bell->bell (compressed, s.boost) * s.inCalUndo;
                const V levelled = boosted * s.outputGain;
                const W emphasised = shelf->highShelf (WetDry::combine (levelled, at (x, n)), b.preShelf);
                put (w.wet, n, b.driveGain * WetDry::wetOf (emphasised) + s.bias);
                put (w.dry, n, WetDry::dryOf (emphasised));

                // |10^((20 log10 G + GRCAL_s) / 20)|, by the identity 10^((20 log10 G + c) / 20) = G 10^(c / 20)
                const V hv = absOf (hold->process (absOf (at (w.grCurve, n) * s.grCalGain), k.hold1));
                *level = maxOf (hv, k.decay10 * *level + k.decay10Gain * hv);
                put (w.grLevel, n, *level);
            }
        }

        blockmath::applyInPlace<blockmath::Tanh> (w.wet, count * lanes);

        // saturator offset, the post-shelves, the first transient bells, the wet clip range
        // (the dry chain has no gain stage, no saturator and no clipper)
        {
            Working shelf (postShelf);
            Working bell (trans1);
            for (int n = 0; n < count; ++n)
            {
                const auto& s = values[n];
                const V saturated = at (w.wet, n) - s.tanhBias;
                const W restored = shelf->highShelf (WetDry::combine (b.driveInverse * saturated, at (w.dry, n)), b.postShelf);
                const W bell1 = bell->bell (restored, s.trans1);
                put (w.wet, n, minOf (1.0f, maxOf (-1.0f, WetDry::wetOf (bell1))));
                put (w.dry, n, WetDry::dryOf (bell1));
            }
        }

        blockmath::applyInPlace<blockmath::Sin> (w.wet, count * lanes);

        // the second transient bells and the DC blockers
        {
            Working bell (trans2);
            Working blockers (dc);
            for (int n = 0; n < count; ++n)
            {
                const auto& s = values[n];
                const W blocked = blockers->process (bell->bell (WetDry::combine (at (w.wet, n), at (w.dry, n)), s.trans2), k.dcPole, k.dcGain);
                put (w.wet, n, WetDry::wetOf (blocked));
                put (w.dry, n, WetDry::dryOf (blocked));
            }
        }

        blockmath::applyInPlace<blockmath::Tanh> (w.wet, count * lanes);

        // output-level meters, meter source, overload, mix
        {
            Working history (meteredHistory);
            Working weighting (weightings);
            Working hold (overloadHold);
            Working level (overload);
            for (int n = 0; n < count; ++n)
            {
                const auto& s = values[n];
                const V wetSignal = at (w.wet, n);
                const V o = wetSignal * s.outMeter;
                const V diff = o - *history;
                *history = o;
                const W levels = weigh (*weighting, WetDry::combine (V (1.5848932f), V (3.9810717f)), WetDry::combine (diff, diff), k);
                const V level4 = WetDry::wetOf (levels);
                const V level12 = WetDry::dryOf (levels);

                const V src = b.meterSource == MeterSource::gainReduction ? at (w.grLevel, n)
                              : b.meterSource == MeterSource::output12    ? level12
                                                                          : level4;
                put (w.meterLevel, n, maxOf (tiny, src));

                const V q = sqrtOf (2.818383f * absOf (wetSignal));
                const V heldQ = hold->process (q, k.hold10);
                *level = k.slow80Gain * absOf (heldQ) + k.slow80 * *level;

                put (out, n, b.dryAmount * at (w.dry, n) + (b.wetAmount * s.outTrim) * wetSignal);
            }
        }

        blockmath::applyInPlace<blockmath::Log10> (w.meterLevel, count * lanes);

        {
            Working bar (meterBar);
            for (int n = 0; n < count; ++n)
                bar->process (minOf (3.0f, maxOf (-20.0f, 20.0f * at (w.meterLevel, n))), k.slow80, k.bar100);
        }

        if (count > 0)
        {
            storeMeter (&MeterOutputs::meterBar, meters, meterBar.y);
            storeMeter (&MeterOutputs::overload, meters, clampTo (floorOf (overload), 0.0f, 1.0f));
        }
    }

private:
    static V at (const float* values, int n) noexcept { return Lanes::load (values + n * lanes); }
    static void put (float* values, int n, V v) noexcept { Lanes::store (values + n * lanes, v); }

    static void storeMeter (MeterCell MeterOutputs::*cell, MeterOutputs* meters, V v) noexcept
    {
        for (int i = 0; i < lanes; ++i)
            (meters[i].*cell).store (Lanes::lane (v, i), std::memory_order_relaxed);
    }

    static W weigh (Weighting& w, W weight, W diff, const RateConstants& k) noexcept
    {
        const W p = 0.995f * w.highPass + weight * diff;
        w.highPass = p;
        const W held = w.hold.process (absOf (p), k.hold1);
        return w.level.process (absOf (held), k.vu250, k.vu120);
    }
};
} // namespace halcyon::dsp
