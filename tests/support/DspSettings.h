#pragma once

// What the DSP tests and benchmarks set the compressor modules and the graph to: the
// processor's default parameter values and the internal constants of each voicing, written
// down once, apart from the processor's own table, which its tests hold against these.

namespace halcyon::test
{
/** The internal constants that MODE selects. */
struct Voicing
{
    float attack, knee, limPump, trans, transAmount, boost, bias, mismatch;
};

/** MODE on. */
inline constexpr Voicing vintageVoicing { 0.0005f, 0.0001f, 0.0f, 600.0f, -24.0f, 0.0f, 0.1f, 0.2f };
/** MODE off, the processor's default. */
inline constexpr Voicing modernVoicing { 0.0012f, 0.02f, 2.5f, 2000.0f, -36.0f, 0.0f, 0.1f, 0.05f };

inline const Voicing& voicingFor (bool modeOn) { return modeOn ? vintageVoicing : modernVoicing; }

/** The host parameters' default values, in the units the modules take. */
struct ParameterValues
{
    float input = -25.0f, output = -25.0f, meter = 0.0f, pad = 0.0f, mix = 100.0f;
    float hpf = 0.0f, slope = 2.0f, release = 5.0f, outTrim = 0.0f;
};
inline constexpr ParameterValues parameterDefaults {};

/** Writes a voicing through `set (label, value)` (a control map, a test rig). The stereo
    module also has the channel mismatch. */
template <typename Set>
void setVoicing (Set&& set, const Voicing& v, bool stereo)
{
    set ("attack", v.attack);
    set ("knee", v.knee);
    set ("LimPump", v.limPump);
    set ("Trans", v.trans);
    set ("TransAmount", v.transAmount);
    set ("Boost", v.boost);
    set ("Bias", v.bias);
    if (stereo)
        set ("Mismatch", v.mismatch);
}

/** Writes the host parameters' values through `set (label, value)`; HPF exists in stereo only. */
template <typename Set>
void setParameters (Set&& set, const ParameterValues& p, bool stereo)
{
    set ("INPUT", p.input);
    set ("OUTPUT", p.output);
    set ("METER", p.meter);
    set ("IN-PAD", p.pad);
    set ("MIX", p.mix);
    set ("SLOPE", p.slope);
    set ("RELEASE", p.release);
    set ("OUTTRIM", p.outTrim);
    if (stereo)
        set ("HPF", p.hpf);
}

/** Writes parameter values and a voicing through the graph's setters, in the order the
    processor pushes them. */
template <typename Graph>
void pushToGraph (Graph& g, const ParameterValues& p = parameterDefaults, const Voicing& v = modernVoicing)
{
    g.setInputTrim (p.input);
    g.setOutputTrim (p.output);
    g.setMeter (p.meter);
    g.setPad (p.pad);
    g.setMix (p.mix);
    g.setHPF (p.hpf);
    g.setSlope (p.slope);
    g.setRelease (p.release);
    g.setOutTrim (p.outTrim);
    g.setAttack (v.attack);
    g.setKnee (v.knee);
    g.setLimPump (v.limPump);
    g.setTrans (v.trans);
    g.setTransAmount (v.transAmount);
    g.setBoost (v.boost);
    g.setBias (v.bias);
    g.setMismatch (v.mismatch);
}
} // namespace halcyon::test
