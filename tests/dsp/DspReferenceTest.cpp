// The compressor modules against the literal per-sample reference (ReferenceChain.h), over
// signals, control settings, moving controls and sample rates. The modules may restructure,
// cache and batch their work, but what they compute must stay that of the formulas.
//
// Tolerance: the modules and the reference may differ in the last bits of the single-precision
// math functions (exp, pow, tan, log10, tanh, sin) and of their arguments (the reference writes
// 10^(x/20), a module may write 10^(0.05 x)). The chain magnifies such last-bit differences: the
// first transient bell cuts by up to 36 dB before the sine clipper and the second restores it,
// and the dB-domain gains turn a relative error into an absolute one. Measured over this table,
// the argument rounding alone (same math library) moves the output by up to 5.2e-5 relative
// to max(1, |ref|), so the bound is 1e-4 * max(1, |ref|), about 1600 float ULP at full scale:
// a wrong coefficient, a missed state update or a time constant off by 0.1% is far beyond it.
// The three meter cells get the same bound (the meter bar is in dB, |value| up to 20). The
// overload lamp is the floor of a smoothed value; it is compared only where that value is not
// within 1e-4 of 1, where a last-bit difference may flip the floor.

#include "DspTestHelpers.h"
#include "ReferenceChain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace halcyon::test::dsp;

namespace
{
constexpr double tolerance = 1e-4; // see above

enum class Source
{
    drums,
    sines,
    silenceThenBurst,
    fullScaleNoise
};

Signal makeSignal (Source source, int channel, double seconds)
{
    switch (source)
    {
        case Source::drums:
            return drums (channel == 0 ? 0.7 : 0.45, seconds, 11u + (std::uint32_t) channel);
        case Source::sines:
            return sine (channel == 0 ? 440.0 : 97.0, channel == 0 ? 0.9 : 0.2, seconds);
        case Source::silenceThenBurst:
            return concat ({ silence (0.25), drums (channel == 0 ? 1.0 : 0.3, seconds - 0.25, 5u + (std::uint32_t) channel) });
        case Source::fullScaleNoise:
        {
            Signal s (samples (seconds));
            std::uint32_t state = 777u + (std::uint32_t) channel;
            for (auto& v : s)
            {
                state = state * 1664525u + 1013904223u;
                v = (float) ((double) (state >> 8) / 8388608.0 - 1.0);
            }
            return s;
        }
    }
    return {};
}

struct Setting
{
    const char* name;
    float value;
};

struct ReferenceCase
{
    const char* name;
    int channels;
    int rate;
    Source source;
    bool mode;
    std::vector<Setting> settings;
    bool moving = false; // change several controls before every block
    int blockSize = 331;
    double seconds = 0.6; // long enough for the smoothers to settle bit for bit: about 1.5 s
};

inline void PrintTo (const ReferenceCase& c, std::ostream* out) { *out << c.name; }

/** Moving controls: a different setting of the knobs before every block. */
std::vector<Setting> movingSettings (int block)
{
    const float b = (float) block;
    return { { "INPUT", -35.0f + std::fmod (b * 7.3f, 30.0f) },
             { "SLOPE", std::fmod (b * 3.7f, 10.0f) },
             { "RELEASE", std::fmod (b * 2.3f, 10.0f) },
             { "HPF", std::fmod (b * 37.0f, 100.0f) },
             { "MIX", std::fmod (b * 29.0f, 100.0f) },
             { "OUTPUT", -35.0f + std::fmod (b * 5.1f, 30.0f) },
             { "OUTTRIM", std::fmod (b * 1.7f, 12.0f) - 6.0f },
             { "Boost", std::fmod (b * 1.3f, 12.0f) - 6.0f },
             { "METER", (float) (block % 3) } };
}

class DspReference : public testing::TestWithParam<ReferenceCase>
{
};

template <typename Module>
void runAgainstReference (const ReferenceCase& c)
{
    Rig<Module> rig (c.rate);
    ReferenceChain ref (c.channels, c.rate);
    auto set = [&] (const char* name, float value)
    {
        if (std::string (name) == "HPF" && c.channels == 1)
            return;
        rig.set (name, value);
        ref.controls[name] = value;
    };

    rig.setMode (c.mode);
    for (const char* name : { "INPUT", "SLOPE", "RELEASE", "IN-PAD", "METER", "HPF", "MIX", "OUTPUT", "OUTTRIM", "Mismatch", "attack", "knee", "INCAL", "OUTCAL", "GRCAL", "OutMeter", "Bias", "Boost", "Drive", "LimPump", "PreFreq", "PreGain", "TransAmount", "Trans" })
        ref.controls[name] = c.channels == 1 && (std::string (name) == "HPF" || std::string (name) == "Mismatch") ? 0.0f : rig.get (name);
    for (const auto& s : c.settings)
        set (s.name, s.value);

    const Signal in[2] = { makeSignal (c.source, 0, c.seconds), makeSignal (c.source, 1, c.seconds) };
    Signal out[2] = { Signal (in[0].size()), Signal (in[1].size()) };
    Signal expected[2] = { Signal (in[0].size()), Signal (in[1].size()) };
    const char* meterNames[] = { "THRESHOLD", "METERBAR", "OVERLOAD" };

    int block = 0;
    for (std::size_t start = 0; start < in[0].size(); start += (std::size_t) c.blockSize, ++block)
    {
        if (c.moving)
            for (const auto& s : movingSettings (block))
                set (s.name, s.value);

        const int count = (int) std::min<std::size_t> ((std::size_t) c.blockSize, in[0].size() - start);
        const float* ins[] = { in[0].data() + start, in[1].data() + start };
        float* outs[] = { out[0].data() + start, out[1].data() + start };
        float* refOuts[] = { expected[0].data() + start, expected[1].data() + start };
        rig.module.compute (count, const_cast<float**> (ins), outs);
        ref.process (count, ins, refOuts);

        // the module's meter labels reach its last channel's cells
        const auto& m = ref.meters (c.channels - 1);
        const float refMeters[] = { m.threshold, m.meterBar, m.overload };
        for (int i = 0; i < 3; ++i)
        {
            if (i == 2 && std::fabs (m.overloadSmoothed - 1.0f) < 1e-4f)
                continue;
            ASSERT_NEAR (rig.get (meterNames[i]), refMeters[i], tolerance * std::max (1.0, (double) std::fabs (refMeters[i])))
                << meterNames[i] << " after block " << block;
        }
    }

    for (int ch = 0; ch < c.channels; ++ch)
        for (std::size_t n = 0; n < in[0].size(); ++n)
            ASSERT_NEAR (out[ch][n], expected[ch][n], tolerance * std::max (1.0, (double) std::fabs (expected[ch][n])))
                << "channel " << ch << " sample " << n;
}

TEST_P (DspReference, ModuleMatchesTheLiteralFormulas)
{
    const auto& c = GetParam();
    if (c.channels == 1)
        runAgainstReference<dsp408M> (c);
    else
        runAgainstReference<dsp408S> (c);
}

const ReferenceCase referenceCases[] = {
    { "MonoDrumsModeOff", 1, 48000, Source::drums, false, { { "INPUT", -20.0f }, { "OUTPUT", -25.0f } } },
    { "MonoDrumsModeOnSteep", 1, 44100, Source::drums, true, { { "INPUT", -15.0f }, { "SLOPE", 10.0f }, { "RELEASE", 0.0f } } },
    { "MonoSinesGentleSlowMix50", 1, 96000, Source::sines, false, { { "INPUT", -10.0f }, { "SLOPE", 0.0f }, { "RELEASE", 10.0f }, { "MIX", 50.0f }, { "METER", 1.0f } } },
    { "MonoBurstDryPad0Meter2", 1, 192000, Source::silenceThenBurst, true, { { "MIX", 0.0f }, { "IN-PAD", 0.0f }, { "METER", 2.0f }, { "INPUT", 0.0f } } },
    { "MonoNoisePad1", 1, 48000, Source::fullScaleNoise, false, { { "IN-PAD", 1.0f }, { "INPUT", -5.0f }, { "OUTPUT", -10.0f }, { "OUTTRIM", 6.0f } } },
    { "MonoMovingControls", 1, 48000, Source::drums, false, {}, true },
    { "MonoMovingBigBlocks", 1, 44100, Source::sines, true, {}, true, 4096 },
    { "MonoSettledControls", 1, 48000, Source::drums, false, { { "INPUT", -20.0f } }, false, 480, 2.5 },
    { "StereoDrumsUnlinked", 2, 48000, Source::drums, false, { { "INPUT", -20.0f }, { "HPF", 0.0f } } },
    { "StereoDrumsHalfLinkModeOn", 2, 44100, Source::drums, true, { { "INPUT", -18.0f }, { "HPF", 50.0f }, { "MIX", 50.0f } } },
    { "StereoSinesFullLinkSteepFast", 2, 96000, Source::sines, false, { { "INPUT", -12.0f }, { "HPF", 100.0f }, { "SLOPE", 10.0f }, { "RELEASE", 0.0f }, { "METER", 1.0f } } },
    { "StereoBurstFullLinkSlow", 2, 192000, Source::silenceThenBurst, true, { { "INPUT", -5.0f }, { "HPF", 100.0f }, { "RELEASE", 10.0f }, { "SLOPE", 0.0f }, { "METER", 2.0f } } },
    { "StereoNoiseDryPad0", 2, 48000, Source::fullScaleNoise, false, { { "MIX", 0.0f }, { "IN-PAD", 0.0f }, { "HPF", 70.0f } } },
    { "StereoNoisePad1Loud", 2, 44100, Source::fullScaleNoise, true, { { "IN-PAD", 1.0f }, { "INPUT", 0.0f }, { "OUTPUT", 0.0f }, { "HPF", 30.0f } } },
    { "StereoSettledControls", 2, 48000, Source::drums, true, { { "INPUT", -20.0f }, { "HPF", 60.0f } }, false, 480, 2.5 },
    { "StereoMovingControls", 2, 48000, Source::drums, true, {}, true },
    { "StereoMovingBigBlocks", 2, 96000, Source::silenceThenBurst, false, {}, true, 4096 },
};

INSTANTIATE_TEST_SUITE_P (DspTable,
                          DspReference,
                          testing::ValuesIn (referenceCases),
                          [] (const testing::TestParamInfo<ReferenceCase>& info)
                          { return std::string (info.param.name); });
} // namespace
