#pragma once

#include "DspSettings.h"
#include "dsp/MapUI.h"
#include "dsp/dsp408M.h"
#include "dsp/dsp408S.h"
#include "dsp/math/BlockMathWide.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace halcyon::test::dsp
{
inline constexpr int sampleRate = 48000;
inline constexpr double twoPi = 6.283185307179586;
/** The building blocks' tests' rate, as the blocks take it. */
inline constexpr float rate = 48000.0f;

/** True when two floats have the same bits (-0 and +0 differ, a NaN equals itself). */
inline bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0; }

/** For a test that chooses the block math's and the chain's builds: when it ends, however it
    ends (an assertion returns early), the tests after it run on the builds this CPU takes again. */
struct RestoresCpuBuilds
{
    RestoresCpuBuilds() = default;
    ~RestoresCpuBuilds()
    {
        halcyon::dsp::blockmath::wide::setEnabled (true);
        halcyon::dsp::blockmath::wide::setAvx512Enabled (true);
    }
    RestoresCpuBuilds (const RestoresCpuBuilds&) = delete;
    RestoresCpuBuilds& operator= (const RestoresCpuBuilds&) = delete;
};

using Signal = std::vector<float>;

/** A module with its own control map, declared and initialised, driven in fixed-size blocks. */
template <typename Module>
struct Rig
{
    Module module;
    MapUI map;

    explicit Rig (int rate = sampleRate)
    {
        // The map learns the labels from this call, so it has to come before the first set or get.
        module.buildUserInterface (&map);
        module.init (rate);
    }

    void set (const char* name, float value) { map.setParamValue (name, value); }
    float get (const char* name) const { return map.getParamValue (name); }

    /** The internal constants the processor writes for MODE on or off. */
    void setMode (bool on)
    {
        setVoicing ([this] (const char* name, float value)
                    { set (name, value); },
                    voicingFor (on),
                    std::is_same_v<Module, dsp408S>);
    }

    Signal run (const Signal& in, int blockSize = 480)
    {
        Signal out (in.size());
        for (std::size_t start = 0; start < in.size(); start += (std::size_t) blockSize)
        {
            // The last block is cut to what is left: 1000 samples in blocks of 480 run as 480, 480
            // and 40, so nothing is read or written past the end.
            const int count = (int) std::min<std::size_t> ((std::size_t) blockSize, in.size() - start);
            float* ins[] = { const_cast<float*> (in.data() + start) };
            float* outs[] = { out.data() + start };
            module.compute (count, ins, outs);
        }
        return out;
    }

    std::pair<Signal, Signal> run (const Signal& left, const Signal& right, int blockSize = 480)
    {
        Signal outL (left.size()), outR (right.size());
        for (std::size_t start = 0; start < left.size(); start += (std::size_t) blockSize)
        {
            // The count comes from left alone, so right must be at least as long.
            const int count = (int) std::min<std::size_t> ((std::size_t) blockSize, left.size() - start);
            float* ins[] = { const_cast<float*> (left.data() + start), const_cast<float*> (right.data() + start) };
            float* outs[] = { outL.data() + start, outR.data() + start };
            module.compute (count, ins, outs);
        }
        return { outL, outR };
    }
};

using MonoRig = Rig<dsp408M>;
using StereoRig = Rig<dsp408S>;

inline std::size_t samples (double seconds) { return (std::size_t) std::lround (seconds * sampleRate); }

inline Signal silence (double seconds) { return Signal (samples (seconds), 0.0f); }

inline Signal sine (double freq, double amplitude, double seconds)
{
    Signal s (samples (seconds));
    for (std::size_t n = 0; n < s.size(); ++n)
        s[n] = (float) (amplitude * std::sin (twoPi * freq * (double) n / sampleRate));
    return s;
}

inline Signal dc (float value, double seconds) { return Signal (samples (seconds), value); }

/** A deterministic drum-like signal: decaying noise bursts with a pitched thump, one hit every
    `period` seconds, peaking near `amplitude`. */
inline Signal drums (double amplitude, double seconds, std::uint32_t seed = 12345u, double period = 0.25)
{
    Signal s (samples (seconds));
    std::uint32_t state = seed;
    const auto hitLength = samples (period);
    for (std::size_t n = 0; n < s.size(); ++n)
    {
        // The 32-bit wrap-around is part of the generator. Its top 24 bits divided by 2^23, less
        // 1, give noise from -1 to just under 1.
        state = state * 1664525u + 1013904223u;
        const double noise = ((double) (state >> 8) / 8388608.0) - 1.0;
        // Time restarts with each hit: at the default period, sample 12000 has t = 0 again. The
        // period must cover at least one sample, or the modulo would divide by zero.
        const double t = (double) (n % hitLength) / sampleRate;
        const double body = std::sin (twoPi * 60.0 * t) * std::exp (-t * 18.0);
        const double snap = noise * std::exp (-t * 35.0);
        s[n] = (float) (amplitude * (0.6 * body + 0.4 * snap));
    }
    return s;
}

inline Signal concat (std::initializer_list<Signal> parts)
{
    Signal s;
    for (const auto& p : parts)
        s.insert (s.end(), p.begin(), p.end());
    return s;
}

// Covers from up to, but not including, to. The range must not be empty, since the sum is divided
// by its length.
inline double rms (const Signal& s, std::size_t from, std::size_t to)
{
    double sum = 0.0;
    for (std::size_t n = from; n < to; ++n)
        sum += (double) s[n] * (double) s[n];
    return std::sqrt (sum / (double) (to - from));
}

// Digital silence gives minus infinity.
inline double rmsDb (const Signal& s, std::size_t from, std::size_t to) { return 20.0 * std::log10 (rms (s, from, to)); }

inline double maxAbsDiff (const Signal& a, const Signal& b, std::size_t from = 0)
{
    double m = 0.0;
    for (std::size_t n = from; n < a.size(); ++n)
        m = std::max (m, std::fabs ((double) a[n] - (double) b[n]));
    return m;
}

inline bool allFinite (const Signal& s)
{
    for (float v : s)
        if (! std::isfinite (v))
            return false;
    return true;
}
/** The amplitude ratio a filter gives a sine of `freq` at 48 kHz, once it has settled. */
inline double steadyGain (float freq, const std::function<float (float)>& filter)
{
    // amplitude ratio of a sine over the last 0.5 s of 1.5 s
    const int n = 72000;
    double inSum = 0.0, outSum = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const float x = (float) std::sin (6.283185307179586 * freq * i / 48000.0f);
        const float y = filter (x);
        if (i >= n - 24000)
        {
            inSum += (double) x * x;
            outSum += (double) y * y;
        }
    }
    return std::sqrt (outSum / inSum);
}
} // namespace halcyon::test::dsp
