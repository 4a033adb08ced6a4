#pragma once

// The values that depend on the smoothed controls, computed per sample only when a
// smoothed value moved, and tracked over a chunk of samples.

#include "dsp/BlockValues.h"

#include <cstdint>
#include <cstring>

namespace halcyon::dsp
{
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
    float pad, bias, tanhBias, grCal, outMeter, outTrim;
    float grCalGain; // 10^(GRCAL_s / 20)
    float limPumpGain; // 10^(LIMPUMP_s / 20)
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
    void setLimPump (const float* sm) noexcept;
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

/** The values of a chunk in which every sample has the same (SampleValueTrack::isUniform), as a
    copy of their own: the chain's loops then read them as constants, rather than through each
    sample's entry. */
struct UniformSampleValues
{
    SampleValues values;

    const SampleValues& operator[] (int) const noexcept { return values; }
};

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

    /** Whether every sample of the chunk has the same values (the smoothers hold still). */
    bool isUniform() const noexcept { return used == 1; }

    /** The values of the sample track last recorded: within onSample (n), those of sample n. */
    const SampleValues& latest() const noexcept { return cache.values; }

    /** Starts a chunk of `length` samples: advances the smoothers and records each sample's
        values, then calls onSample (n, smoothed) with the smoothed values of sample n. While the
        smoothers are settled, the first sample's values stand for the whole chunk; while they
        move, the level gains of the whole chunk are computed first, eight at a time.
        Never inlined, so that the chain's fused build (CompressorModule::compute) calls this
        baseline code: the smoothers and the values derived from them follow their formulas
        to the last bit, as the chain's switching decisions amplify any difference there. */
    template <std::size_t N, typename OnSample>
    [[gnu::noinline]] void track (int length, SmootherBank<N>& smoothers, const std::array<float, N>& targets, float knee, const RateConstants& k, OnSample&& onSample) noexcept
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
} // namespace halcyon::dsp
