/*
 * Computes the compressor's output and meter cells one sample at a time. process turns the
 * controls into smoother targets and block constants; then, for each sample, it advances the
 * shared smoothers, finds each channel's gain in a first pass, and in a second pass applies it and
 * runs the wet path, the meters and the dry path. Two passes are needed because linking takes the
 * lower gain of both channels. The state lives in the object and carries over between calls, so
 * blocks must come in order and a new run needs a new object.
 */
#pragma once

// A literal, test-only reference of the compressor modules: every formula written out per
// sample, with no caching, no skipped logarithms and the standard single-precision math
// functions. Controls are kept by label; each block reads them once at its start, as the
// modules do. One or two channels; with two, the link and channel 1's mismatch apply.

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <utility>

namespace halcyon::test::dsp
{
class ReferenceChain
{
public:
    ReferenceChain (int numChannelsIn, int sampleRate)
        : numChannels (numChannelsIn)
    {
        const float r = std::min (192000.0f, std::max (1.0f, (float) sampleRate));
        // Gain and pole add up to 1, so a smoother settles on the control's own value. At 44100 Hz
        // they are 0.001 and 0.999, a time constant of about 23 ms.
        smoothGain = 44.1f / r;
        smoothPole = 1.0f - smoothGain;
        piOverRate = 3.1415927f / r;
        // The argument is pi * 2000 / r, so the boost bell is centred on 2 kHz.
        boostG = std::tan (6283.1855f / r);
        dcPole = 1.0f - 31.415926f / r;
        dcGain = 1.0f / (1.0f + 31.415926f / r);
        fastPole = std::exp (-100000.0f / r);
        fastGain = 1.0f - fastPole;
        // The hold lengths are in samples, about 2400, 480 and 48 at 48 kHz. The exponentials
        // around them are one-pole coefficients: exp (-1000 / r) is a time constant of 1 ms, exp
        // (-20 / r) one of 50 ms.
        hold50 = 0.05f * r;
        hold10 = 0.01f * r;
        hold1 = 0.001f * r;
        lampRise = std::exp (-1000.0f / r);
        lampFall = std::exp (-20.0f / r);
        slow80 = std::exp (-12.5f / r);
        slow80Gain = 1.0f - slow80;
        vu250 = std::exp (-4.0f / r);
        vu120 = std::exp (-8.333333f / r);
        decay10 = std::exp (-100.0f / r);
        decay10Gain = 1.0f - decay10;
        bar100 = std::exp (-10.0f / r);
        invRate = 1.0f / r;
        // A hundredth of smoothGain, which turns the 0 to 100 control into a link of 0 to 1 while
        // it is smoothed.
        linkGain = 0.441f / r;
    }

    /** The control values by label; the test fills in every label before the first block. */
    std::map<std::string, float> controls;

    /** The three output cells of a channel, plus the overload smoother before its floor (a
        comparison near an integer there may flip with the last bit of the math functions). */
    struct Meters
    {
        float threshold = 0.0f, meterBar = 0.0f, overload = 0.0f, overloadSmoothed = 0.0f;
    };

    const Meters& meters (int channel) const { return chans[(std::size_t) channel].out; }

    void process (int count, const float* const* in, float* const* out)
    {
        // at throws on a missing label, so a control that was never filled in stops the test
        // instead of reading as zero.
        auto c = [this] (const char* name)
        { return controls.at (name); };
        const float meter = c ("METER");
        const float padDb = c ("IN-PAD") == 0.0f ? -30.0f : c ("IN-PAD") == 1.0f ? -18.0f
                                                                                 : -4.0f;
        // Each target already holds the smoothing gain, so the sample loop only adds it. The order
        // must match the sm[] indices read below. OutMeter, the pad and OUTTRIM are converted from
        // dB first and so glide as linear gains, while INPUT and OUTPUT glide in dB, shifted up by
        // 40.
        const float targets[numSmoothers] = {
            smoothGain * fromDb (c ("OutMeter")), smoothGain * c ("TransAmount"), smoothGain * c ("Trans"), smoothGain * c ("Bias"), smoothGain * (40.0f + c ("OUTPUT")), smoothGain * c ("OUTCAL"), smoothGain * c ("INCAL"), smoothGain * c ("Boost"), smoothGain * (40.0f + c ("INPUT")), smoothGain * fromDb (padDb), smoothGain * c ("SLOPE"), smoothGain * c ("LimPump"), smoothGain * c ("RELEASE"), smoothGain * c ("GRCAL"), smoothGain * fromDb (c ("OUTTRIM")), linkGain * c ("HPF")
        };
        const float attackCoef = coefFor (c ("attack"));
        const float knee = c ("knee");
        const float preA = std::pow (10.0f, c ("PreGain") / 40.0f);
        const float preT = std::tan (piOverRate * c ("PreFreq"));
        const float preG = preT * std::sqrt (preA);
        // The post shelf has the same corner as the pre shelf and the inverse gain, so without the
        // saturation between them the two cancel.
        const float postA = std::pow (10.0f, -c ("PreGain") / 40.0f);
        const float postG = preT * std::sqrt (postA);
        const float driveLin = fromDb (c ("Drive"));
        // Drive passes through fromDb twice: a Drive of 0 gives driveLin 1, then a driveGain of
        // 10^(1/20) = 1.122 and a driveInverse of 0.891. The two multiply to 1, so the stage keeps
        // the level of small signals near zero bias.
        const float driveGain = fromDb (driveLin);
        const float driveInverse = fromDb (-driveLin);
        const float wetAmount = 0.01f * c ("MIX");
        const float dryAmount = 1.0f - wetAmount;
        const float mismatch = c ("Mismatch");

        // After a reset the smoothers start where these targets settle them: the exact fixed
        // point of y = pole * y + target, then the float recursion until it stands still.
        if (startSettled)
        {
            for (int i = 0; i < numSmoothers; ++i)
            {
                auto& y = smoothers[(std::size_t) i];
                // Done in double because 1 - smoothPole is small and a float division would land
                // further from the fixed point. At most 64 float steps then remove what is left.
                y = (float) ((double) targets[i] / (1.0 - (double) smoothPole));
                for (int step = 0; step < 64 && smoothPole * y + targets[i] != y; ++step)
                    y = smoothPole * y + targets[i];
            }
            // Cleared after the first block, so later control changes glide from the current
            // values.
            startSettled = false;
        }

        for (int n = 0; n < count; ++n)
        {
            float sm[numSmoothers];
            for (int i = 0; i < numSmoothers; ++i)
                sm[i] = smoothers[(std::size_t) i] = smoothPole * smoothers[(std::size_t) i] + targets[i];
            const float outMeterS = sm[0], transAmountS = sm[1], transS = sm[2], biasS = sm[3], outputS = sm[4], outCalS = sm[5], inCalS = sm[6], boostS = sm[7], inputS = sm[8], padS = sm[9], slopeS = sm[10], limPumpS = sm[11], releaseS = sm[12], grCalS = sm[13], outTrimS = sm[14];
            // With a link of zero the second channel's release stretch and the gain linking both
            // drop out.
            const float link = numChannels == 2 ? sm[15] : 0.0f;

            const float tA = std::pow (10.0f, transAmountS / 40.0f);
            const float tAinv = std::pow (10.0f, -transAmountS / 40.0f);
            const float tG = std::tan (piOverRate * transS);
            const float mOut = levelMap (outputS);
            const float bA = std::pow (10.0f, boostS / 40.0f);
            const float mIn = levelMap (inputS);
            // Subtracted after the saturation below, so that silence in gives silence out for any
            // bias.
            const float tanhBias = std::tanh (biasS);

            // Picks the segment of the table, where a breakpoint belongs to the segment above it.
            // SLOPE 2 reads 0.096 and gives 0.904; SLOPE 10 reads 0.9 and gives 0.1, the gentlest
            // compression.
            const float slopeFactor = 1.0f - interpolate (slopePoints, slopeS >= 2 && slopeS < 5 ? 1 : slopeS >= 5 && slopeS < 6 ? 2
                                                                                                   : slopeS >= 6 && slopeS < 7   ? 3
                                                                                                   : slopeS >= 7                 ? 4
                                                                                                                                 : 0,
                                                          slopeS);
            // The result is in seconds: RELEASE 6.5 lies halfway between 0.1 at 5 and 0.8 at 8 and
            // gives 0.45.
            const float releaseTime = interpolate (releasePoints, releaseS >= 2 && releaseS < 5 ? 1 : releaseS >= 5 && releaseS < 8 ? 2
                                                                                                  : releaseS >= 8                   ? 3
                                                                                                                                    : 0,
                                                   releaseS);
            const float recoveryTime = std::max (0.0001f, knee * std::min (1.0f, releaseS));

            float scaled[2], magnitude[2], gainDb[2];
            for (int ch = 0; ch < numChannels; ++ch)
            {
                auto& s = chans[(std::size_t) ch];
                const float x = finiteOrZero (in[ch][n]);
                // The gains add up in dB. INPUT at -20 is smoothed as 20 dB, which levelMap leaves
                // alone, so with the fixed 4 dB the signal gains 24 dB plus INCAL on top of the
                // pad.
                scaled[ch] = (x * padS) * fromDb (toDb (mIn) + inCalS + 4.0f);

                // The signed sample is tested, so only positive half-waves open the gate; the 50
                // ms hold carries it over the negative ones.
                const int gate = scaled[ch] > 0.01f ? 1 : 0;
                const int held = peakHold (s.gateHeld, s.gateTimer, gate, hold50);
                const float lamp = onePole (s.lamp, (float) held, lampRise, lampFall);
                s.out.threshold = std::max (0.0f, std::min (1.0f, lamp));

                const float a = std::fabs (scaled[ch]);
                magnitude[ch] = a;
                s.fastEnvelope = fastGain * a + fastPole * s.fastEnvelope;
                // Only the second channel's release is stretched: a mismatch of 0.1 at a link of
                // 0.5 makes it 1.05 times as long.
                const float release = ch == 0 ? releaseTime : releaseTime * (mismatch * link + 1.0f);
                const float ar = onePole (s.arEnvelope, a, attackCoef, coefFor (release));
                // The deeper reduction of the two detectors wins. LimPump shifts only the fast
                // one, so raising it leaves more of the work to the slower envelope.
                const float g = std::min (toDb (curve (s.fastEnvelope, slopeFactor)) + limPumpS, toDb (curve (ar, slopeFactor)));
                // Gain drops at once and recovers over recoveryTime.
                if (g <= s.smoothedGainDb)
                    s.smoothedGainDb = g;
                else
                {
                    const float coef = coefFor (recoveryTime);
                    s.smoothedGainDb = g * (1.0f - coef) + s.smoothedGainDb * coef;
                }
                gainDb[ch] = s.smoothedGainDb;
            }

            const float linkedDb = numChannels == 2 ? std::min (gainDb[0], gainDb[1]) : gainDb[0];
            for (int ch = 0; ch < numChannels; ++ch)
            {
                auto& s = chans[(std::size_t) ch];
                const float x = finiteOrZero (in[ch][n]);
                // The link moves each channel towards the lower gain. With -6 and -2 dB at a link
                // of 0.5, the second goes to -4 dB and the first stays at -6.
                const float applied = numChannels == 2 ? link * (linkedDb - gainDb[ch]) + gainDb[ch] : gainDb[ch];
                const float compressed = scaled[ch] * fromDb (applied);

                // The last factor takes INCAL back out, so it changes how hard the detectors are
                // driven and not the level after them.
                const float boosted = s.boost.bell (compressed, boostG, 2.0f / bA, bA) * std::pow (10.0f, -0.05f * inCalS);
                const float levelled = boosted * fromDb (toDb (mOut) + outCalS);
                const float emphasised = s.wetPre.shelf (levelled, preG, preA);
                const float saturated = std::tanh (driveGain * emphasised + biasS) - tanhBias;
                const float restored = s.wetPost.shelf (driveInverse * saturated, postG, postA);
                const float b1 = s.wetT1.bell (restored, tG, 43.47826f / tA, tA);
                // Limits the signal to sin (1), about 0.84. The bell before it and the one after
                // it have inverse gains, so they cancel wherever the clipper is nearly linear.
                const float clipped = std::sin (std::min (1.0f, std::max (-1.0f, b1)));
                const float b2 = s.wetT2.bell (clipped, tG, 43.47826f / tAinv, tAinv);
                const float wet = std::tanh (s.wetDc.run (b2, dcPole, dcGain));

                const float o = wet * outMeterS;
                // The difference is the input of a high-pass whose recursion is in Weighting. Both
                // weightings run for every METER setting, so switching finds their state up to
                // date.
                const float d = o - s.meteredHistory;
                s.meteredHistory = o;
                const float level4 = s.plus4.run (d, 1.5848932f, *this);
                const float level12 = s.plus12.run (d, 3.9810717f, *this);

                const float e = onePole (s.grEnvelope, magnitude[ch], slow80, vu250);
                const float r = std::fabs (fromDb (toDb (curve (e, slopeFactor)) + grCalS));
                const float hv = std::fabs (peakHold (s.grHeld, s.grTimer, r, hold1));
                // A rise is taken at once and a fall follows with a 10 ms time constant. The value
                // is a gain, so 1 means no reduction and deeper reduction reads lower.
                s.grLevel = std::max (hv, decay10 * s.grLevel + decay10Gain * hv);

                const float src = meter == 0.0f ? s.grLevel : meter == 1.0f ? level12
                                                                            : level4;
                const float meterDb = std::min (3.0f, std::max (-20.0f, toDb (src)));
                s.out.meterBar = onePole (s.meterBarState, meterDb, slow80, bar100);

                // Reaches 1 when the wet signal is at 1 / 2.818383 = 0.355, which is -9 dB. As wet
                // stays within 1, the root stays under 1.68 and the floor below gives 0 or 1.
                const float q = std::sqrt (2.818383f * std::fabs (wet));
                const float heldQ = peakHold (s.overloadHeld, s.overloadTimer, q, hold10);
                s.overloadState = slow80Gain * std::fabs (heldQ) + slow80 * s.overloadState;
                s.out.overloadSmoothed = s.overloadState;
                s.out.overload = std::max (0.0f, std::min (1.0f, std::floor (s.overloadState)));

                // The dry signal runs through the same filters, with states of its own but without
                // the gain and the saturation, so the DC chain's phase shift is alike on both
                // sides of the mix.
                const float shelved = s.dryPost.shelf (s.dryPre.shelf (x, preG, preA), postG, postA);
                const float belled = s.dryT2.bell (s.dryT1.bell (shelved, tG, 43.47826f / tA, tA), tG, 43.47826f / tAinv, tAinv);
                const float dry = s.dryDc.run (belled, dcPole, dcGain);

                // OUTTRIM acts on the wet part only; at MIX 0 it has no effect.
                out[ch][n] = dryAmount * dry + (wetAmount * outTrimS) * wet;
            }
        }
    }

private:
    static constexpr float eps = 1.1920929e-7f;
    static constexpr float tiny = 1.1754944e-38f;
    static constexpr int numSmoothers = 16;

    static float fromDb (float db) { return std::pow (10.0f, db / 20.0f); }
    // The floor keeps the logarithm finite: zero or a negative gain gives about -759 dB.
    static float toDb (float gain) { return 20.0f * std::log10 (std::max (tiny, gain)); }
    // A time of zero gives a coefficient of 0, so the follower takes its input at once and nothing
    // is divided by zero.
    float coefFor (float time) const { return std::fabs (time) < eps ? 0.0f : std::exp (-invRate / time); }

    static float finiteOrZero (float x) { return std::isfinite (x) ? x : 0.0f; }

    static float onePole (float& y, float x, float rise, float fall)
    {
        const float coef = x > y ? rise : fall;
        y = x * (1.0f - coef) + y * coef;
        return y;
    }

    template <typename T>
    static T peakHold (T& held, int& timer, T v, float length)
    {
        // An equal value restarts the hold as well. With a length of 3, a lone peak is returned
        // for four samples, its own included, before a lower value replaces it.
        const bool reset = v >= held || (float) timer >= length;
        timer = reset ? 0 : timer + 1;
        if (reset)
            held = v;
        return held;
    }

    using Points = std::array<std::pair<float, float>, 6>;
    static constexpr Points slopePoints { { { 0.0f, 0.002f }, { 2.0f, 0.096f }, { 5.0f, 0.24f }, { 6.0f, 0.35f }, { 7.0f, 0.65f }, { 10.0f, 0.9f } } };
    // The sixth pair only fills the array: the highest segment index used is 3, which reads pairs
    // 3 and 4.
    static constexpr Points releasePoints { { { 0.0f, 0.001f }, { 2.0f, 0.05f }, { 5.0f, 0.1f }, { 8.0f, 0.8f }, { 10.0f, 4.0f }, { 0.0f, 0.0f } } };
    static constexpr Points levelPoints { { { 0.31988952f, 0.0f }, { 0.56234133f, 0.56234133f }, { 100.0f, 100.0f }, {}, {}, {} } };

    static float interpolate (const Points& p, int i, float v)
    {
        float d = p[(std::size_t) i + 1].first - p[(std::size_t) i].first;
        // Keeps the divisor away from zero when two points share an x. A value outside the segment
        // is extrapolated, not clamped.
        d = d >= 0.0f ? std::max (eps, d) : std::min (-eps, d);
        return p[(std::size_t) i].second + (v - p[(std::size_t) i].first) * (p[(std::size_t) i + 1].second - p[(std::size_t) i].second) / d;
    }

    // Levels from -5 dB up pass unchanged. Below that the line falls faster and reaches zero at
    // -9.9 dB, then goes negative, which toDb turns into its floor.
    static float levelMap (float value)
    {
        const float g = fromDb (value);
        return interpolate (levelPoints, g >= 0.56234133f ? 1 : 0, g);
    }

    // Unity gain up to 0.01 (-40 dB); above it, the factor s of the excess is taken away. With s =
    // 0.904 an envelope of 1 gives 0.105, about -19.6 dB.
    static float curve (float e, float s) { return e <= 0.01f ? 1.0f : (e - s * (e - 0.01f)) / (e + 0.0001f); }

    struct Svf
    {
        float ic1 = 0.0f, ic2 = 0.0f;

        // One step of a state-variable filter with trapezoidal integrators: g is the pre-warped
        // frequency and k the damping. Dividing by D solves the feedback loop within the sample,
        // so both outputs must be computed before either state is updated.
        std::pair<float, float> tick (float x, float g, float k)
        {
            const float D = g * (g + k) + 1.0f;
            const float bp = (g * (x - ic2) + ic1) / D;
            const float lp = ic2 + g * bp;
            ic1 = 2.0f * bp - ic1;
            ic2 = 2.0f * lp - ic2;
            return { bp, lp };
        }

        // A high shelf: at DC the band-pass is 0 and the low-pass equals x, which leaves x itself;
        // at the top both vanish and the gain is A * A.
        float shelf (float x, float g, float A)
        {
            const auto [bp, lp] = tick (x, g, 1.0f);
            return A * (A * x + (1.0f - A) * bp) + (1.0f - A * A) * lp;
        }

        // At the centre, k times the band-pass equals x, so the gain there is A * A; far from it
        // the band-pass vanishes and x passes unchanged.
        float bell (float x, float g, float k, float A) { return x + k * (A * A - 1.0f) * tick (x, g, k).first; }
    };

    struct DcChain
    {
        float history = 0.0f;
        float y[8] = {};

        float run (float x, float pole, float gain)
        {
            float previous = history;
            history = x;
            for (auto& stage : y)
            {
                // Each stage needs its input's previous value, which is the old output of the
                // stage before. It is therefore saved before being overwritten, and only the first
                // stage needs a history of its own.
                const float next = gain * (pole * stage + x - previous);
                previous = stage;
                stage = next;
                x = next;
            }
            return x;
        }
    };

    struct Weighting
    {
        float highPass = 0.0f, held = 0.0f, level = 0.0f;
        int timer = 0;

        float run (float d, float weight, const ReferenceChain& r)
        {
            // Together with the difference taken by the caller, this is a DC blocker with the
            // weight as its gain, about 4 dB or 12 dB. The pole is fixed, so its corner moves with
            // the sample rate.
            highPass = 0.995f * highPass + weight * d;
            return onePole (level, std::fabs (peakHold (held, timer, std::fabs (highPass), r.hold1)), r.vu250, r.vu120);
        }
    };

    // Wet and dry filters are separate because they share coefficients but carry different
    // signals.
    struct Channel
    {
        int gateHeld = 0, gateTimer = 0;
        float lamp = 0.0f, fastEnvelope = 0.0f, arEnvelope = 0.0f, smoothedGainDb = 0.0f;
        Svf boost, wetPre, wetPost, wetT1, wetT2;
        DcChain wetDc;
        float meteredHistory = 0.0f;
        Weighting plus4, plus12;
        float grEnvelope = 0.0f, grHeld = 0.0f, grLevel = 0.0f;
        int grTimer = 0;
        float meterBarState = 0.0f;
        float overloadHeld = 0.0f, overloadState = 0.0f;
        int overloadTimer = 0;
        Svf dryPre, dryPost, dryT1, dryT2;
        DcChain dryDc;
        Meters out;
    };

    int numChannels;
    float smoothGain, smoothPole, piOverRate, boostG, dcPole, dcGain, fastPole, fastGain;
    float hold50, hold10, hold1, lampRise, lampFall, slow80, slow80Gain, vu250, vu120;
    float decay10, decay10Gain, bar100, invRate, linkGain;
    std::array<float, numSmoothers> smoothers {};
    bool startSettled = true;
    std::array<Channel, 2> chans {};
};
} // namespace halcyon::test::dsp
