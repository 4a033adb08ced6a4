#pragma once

// The control cells both compressor modules declare, and how they are declared and reset.

#include "dsp/UI.h"
#include "dsp/math/Conversions.h"

namespace halcyon::dsp
{
/** The control cells common to both modules. */
struct Controls
{
    float input, slope, release, inPad, meter, mix, output, outTrim;
    float attack, knee;
    float inCal, outCal, grCal, outMeter;
    float bias, boost, drive, limPump, preFreq, preGain, transAmount, trans;
};

/** One slider declaration: label, cell, init, min, max, step and an order key (nullptr when the
    slider has only the "style"="knob" key). */
struct SliderDecl
{
    const char* label;
    float Controls::*cell;
    float init, min, max, step;
    const char* order;
};

inline constexpr SliderDecl controlsGroup[] = {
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

inline constexpr SliderDecl releaseGroup[] = {
    // the stereo module declares "Mismatch" first
    { "attack", &Controls::attack, 0.0005f, 0.00001f, 0.002f, 0.00001f, nullptr },
    { "knee", &Controls::knee, 0.02f, 0.00001f, 0.05f, 0.00001f, nullptr },
};

inline constexpr SliderDecl calibrationGroup[] = {
    { "INCAL", &Controls::inCal, -14.0f, -24.0f, 24.0f, 0.1f, "0" },
    { "OUTCAL", &Controls::outCal, 3.0f, -24.0f, 24.0f, 0.1f, "1" },
    { "GRCAL", &Controls::grCal, 0.0f, -6.0f, 6.0f, 0.1f, "2" },
    { "OutMeter", &Controls::outMeter, 0.0f, -10.0f, 10.0f, 0.1f, "3" },
};

inline constexpr SliderDecl distortionGroup[] = {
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
} // namespace halcyon::dsp
