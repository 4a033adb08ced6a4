#pragma once

// The values that depend on the smoothed controls, computed per sample only when a
// smoothed value moved, and tracked over a chunk of samples.

#include "dsp/chain/BlockValues.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace halcyon::dsp
{
/** Values that depend only on the smoothed controls, shared by the channels of a sample; all
    but the input and output gains, which SampleValueTrack keeps per sample on their own. */
struct SampleValues
{
    BellCoefs trans1, trans2, boost;
    float inCalUndo; // 10^(-0.05 INCAL_s)
    float pad, bias, tanhBias, grCal, outMeter, outTrim;
    float grCalGain; // 10^(GRCAL_s / 20)
    float limPumpGain; // 10^(LIMPUMP_s / 20)
    float slopeFactor, releaseTime, releaseCoef, recoveryCoef;

    static SampleValues make (const float* smoothed, float knee, const RateConstants& k) noexcept;

    /** Brings values made from the smoothed values `before` (with the same knee) up to date for
        `smoothed`, recomputing only what depends on a value that moved: the same bits as make. */
    void update (const float* before, const float* smoothed, float knee, const RateConstants& k) noexcept;

    /** 10^((20 log10(max(tiny, levelMap(value))) + cal + offset) / 20) for `count` samples, with
        the block math: the input gain (offset 4 dB, INPUT_s and INCAL_s) and the output gain
        (offset 0, OUTPUT_s and OUTCAL_s) over arrays. */
    static void levelGains (const float* value, const float* cal, float offset, float* gain, int count) noexcept;

private:
    void setTransients (const float* sm, const RateConstants& k) noexcept;
    void setBoost (const float* sm, const RateConstants& k) noexcept;
    void setBias (const float* sm) noexcept;
    void setGrCal (const float* sm) noexcept;
    void setLimPump (const float* sm) noexcept;
    void setRelease (const float* sm, float knee, const RateConstants& k) noexcept;
};

/** Exact caching of SampleValues: they are recomputed only when a smoothed value differs (bit
    for bit) from the one they were computed from, and then only the values that depend on it,
    so a settled smoother costs no transcendental calls while every result stays identical to
    computing them every sample. INPUT_s, OUTPUT_s and OUTCAL_s are not part of the key: only
    the level gains depend on them. */
struct SampleValueCache
{
    std::array<float, numCommonSmoothers> key {};
    SampleValues values {};
    bool valid = false;
    unsigned generation = 0; // counts the recomputations

    const SampleValues& get (const float* smoothed, float knee, const RateConstants& k) noexcept
    {
        if (! valid || knee != cachedKnee || ! sameBits (key.data(), smoothed))
        {
            if (valid && knee == cachedKnee)
                values.update (key.data(), smoothed, knee, k);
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
    /** Whether the key holds exactly these smoothed values, bit for bit, leaving out those of
        the level gains (an inline loop: the C library's memcmp is a call per sample). */
    static bool sameBits (const float* a, const float* b) noexcept
    {
        std::uint32_t difference = 0;
        for (std::size_t i = 0; i < numCommonSmoothers; ++i)
        {
            std::uint32_t x, y;
            std::memcpy (&x, a + i, sizeof x);
            std::memcpy (&y, b + i, sizeof y);
            difference |= (i == smInput || i == smOutput || i == smOutCal) ? 0u : x ^ y;
        }
        return difference == 0;
    }
};

/** compute works through its block in chunks of at most this many samples: each stage of the
    chain runs over the whole chunk before the next, so that the memoryless nonlinearities
    between the recursive filters can be evaluated several samples at a time. */
inline constexpr int chunkSize = 128;

/** The SampleValues of every sample of a chunk: a table of the distinct values (one while the
    smoothers hold still) and each sample's entry, filled through the exact cache; and each
    sample's input and output gain. */
struct SampleValueTrack
{
    SampleValueCache cache;
    SampleValues table[chunkSize + 1] {};
    std::uint8_t entry[chunkSize] {};
    static_assert (chunkSize < 256, "an entry indexes the table in a byte");
    int used = 0;
    unsigned tableGeneration = 0;
    float inputGains[chunkSize] {}, outputGains[chunkSize] {};

    /** Starts a chunk, keeping the values in force as the first entry. */
    void beginChunk() noexcept
    {
        if (used > 1)
        {
            table[0] = table[used - 1];
            used = 1;
        }
    }

    void add (int n, const float* smoothed, float knee, const RateConstants& k) noexcept
    {
        const auto& values = cache.get (smoothed, knee, k);
        if (used == 0 || cache.generation != tableGeneration)
        {
            table[used++] = values;
            tableGeneration = cache.generation;
        }
        entry[n] = static_cast<std::uint8_t> (used - 1);
    }

    const SampleValues& operator[] (int n) const noexcept { return table[entry[n]]; }
    float inputGain (int n) const noexcept { return inputGains[n]; }
    float outputGain (int n) const noexcept { return outputGains[n]; }

    /** Whether every sample of the chunk has the same values (the smoothers hold still, or only
        the level gains move). */
    bool isUniform() const noexcept { return used == 1; }

    /** Calls body (values) with the chunk's values: as UniformSampleValues where the chunk is
        uniform, so that the chain's loops read them as constants, else as this track. */
    template <typename Body>
    void withValues (Body&& body) const noexcept;

    /** The values of the sample track last recorded: within onSamples (from, to), those of samples from ... to - 1. */
    const SampleValues& latest() const noexcept { return cache.values; }

    /** Starts a chunk of `length` samples: advances the smoothers and records each sample's
        values, then calls onSamples (from, to, smoothed) with the smoothed values that samples
        from ... to - 1 share. While the smoothers are settled, the first sample's values stand
        for the whole chunk, in one call; while they move, each sample has a call of its own,
        and the level gains of the whole chunk are computed first, eight at a time.
        Never inlined, so that the chain's fused build (CompressorModule::compute) calls this
        baseline code: the smoothers and the values derived from them follow their formulas
        to the last bit, as the chain's switching decisions amplify any difference there. */
    template <std::size_t N, typename OnSamples>
    [[gnu::noinline]] void track (int length, SmootherBank<N>& smoothers, const std::array<float, N>& targets, float knee, const RateConstants& k, OnSamples&& onSamples) noexcept
    {
        beginChunk();
        if (smoothers.isSettled (targets, k.smoothPole))
        {
            smoothers.advance (targets, k.smoothPole);
            add (0, smoothers.values.data(), knee, k);
            levelGainsHeld (length, smoothers.values.data());
            std::fill (entry + 1, entry + length, entry[0]);
            onSamples (0, length, smoothers.values.data());
            return;
        }

        smoothers.advanceOver (length, targets, k.smoothPole, chunkSmoothed);

        const bool inputMoves = moves (length, smInput) || moves (length, smInCal);
        const bool outputMoves = moves (length, smOutput) || moves (length, smOutCal);
        if (inputMoves)
            levelGainsOver (length, smInput, smInCal, inputCalibrationOffsetDb, inputGains);
        else
            std::fill (inputGains, inputGains + length, inputGains[lastLength - 1]);
        if (outputMoves)
            levelGainsOver (length, smOutput, smOutCal, outputCalibrationOffsetDb, outputGains);
        else
            std::fill (outputGains, outputGains + length, outputGains[lastLength - 1]);
        keepLast (length, chunkSmoothed[length - 1]);

        for (int n = 0; n < length; ++n)
        {
            add (n, chunkSmoothed[n], knee, k);
            onSamples (n, n + 1, chunkSmoothed[n]);
        }
    }

private:
    static constexpr std::size_t maxSmoothers = numCommonSmoothers + 1; // the stereo module's link

    /** Whether smoothed value i changes anywhere in the chunk, or from the last sample before it. */
    bool moves (int length, int i) const noexcept
    {
        std::uint32_t previous, difference = 0;
        std::memcpy (&previous, levelsValid ? &last[(std::size_t) i] : &chunkSmoothed[0][i], sizeof previous);
        for (int n = 0; n < length; ++n)
        {
            std::uint32_t now;
            std::memcpy (&now, &chunkSmoothed[n][i], sizeof now);
            difference |= now ^ previous;
            previous = now;
        }
        return difference != 0 || ! levelsValid;
    }

    /** Both level gains over a chunk in which the smoothers hold still at `smoothed`. */
    void levelGainsHeld (int length, const float* smoothed) noexcept
    {
        const bool same = levelsValid && std::memcmp (last.data(), smoothed, sizeof last) == 0;
        if (! same)
        {
            SampleValues::levelGains (smoothed + smInput, smoothed + smInCal, inputCalibrationOffsetDb, inputGains, 1);
            SampleValues::levelGains (smoothed + smOutput, smoothed + smOutCal, outputCalibrationOffsetDb, outputGains, 1);
        }
        else
        {
            inputGains[0] = inputGains[lastLength - 1];
            outputGains[0] = outputGains[lastLength - 1];
        }
        std::fill (inputGains + 1, inputGains + length, inputGains[0]);
        std::fill (outputGains + 1, outputGains + length, outputGains[0]);
        keepLast (length, smoothed);
    }

    /** Records the smoothed values of the chunk's last sample, which the level gains were
        computed from. */
    void keepLast (int length, const float* smoothed) noexcept
    {
        std::memcpy (last.data(), smoothed, sizeof last);
        lastLength = length;
        levelsValid = true;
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
    std::array<float, numCommonSmoothers> last {}; // the last sample's, as of the last chunk
    int lastLength = 0;
    bool levelsValid = false; // last and the gains' last entries hold a chunk's
};

/** The values of a chunk in which every sample has the same (SampleValueTrack::isUniform), as a
    copy of their own: the chain's loops then read them as constants, rather than through each
    sample's entry. The level gains are still each sample's own. */
struct UniformSampleValues
{
    SampleValues values;
    const float* inputGains;
    const float* outputGains;

    explicit UniformSampleValues (const SampleValueTrack& track) noexcept
        : values (track[0])
        , inputGains (track.inputGains)
        , outputGains (track.outputGains)
    {
    }

    const SampleValues& operator[] (int) const noexcept { return values; }
    float inputGain (int n) const noexcept { return inputGains[n]; }
    float outputGain (int n) const noexcept { return outputGains[n]; }
};

template <typename Body>
void SampleValueTrack::withValues (Body&& body) const noexcept
{
    if (isUniform())
        body (UniformSampleValues (*this));
    else
        body (*this);
}
} // namespace halcyon::dsp
