#pragma once

#include "dsp/HalcyonC480Graph.h"
#include "processor/ParamIDs.h"

#include <iterator>

/** Every fact of the ten automatable parameters, one row each, in host order: the layout
    hosts see, the texts of their values, and the graph setter each block pushes them with.
    The parameter layout, `setParams`, the value texts and the tools' lists are made from it. */
namespace ParameterTable
{
enum class Kind
{
    decimal, // juce::AudioParameterFloat, linear range
    whole, // juce::AudioParameterInt
    toggle // juce::AudioParameterBool
};

/** How a value reads (ParameterText). */
enum class Text
{
    decibels, // "-12.0", with the label dB
    signedDecibels, // "+3.5"
    slope, // "2.00 · 3.7:1": position and ratio
    release, // "100 ms", "1.25 s"
    percent, // "35", with the label %
    meterLegend, // "GR", "+12", "+4"
    padLegend, // "-30 dB", "-18 dB", "-4 dB"
    voicing // "Vintage", "Modern"
};

using Graph = HalcyonC480Graph<float>;

struct Row
{
    const char* id;
    const char* name;
    Kind kind;
    float start, end, step, defaultValue;
    const char* unit; // the label hosts show beside the text
    Text text;
    void (Graph::*push) (float); // nullptr: MODE, which chooses the voicing instead
};

// clang-format off
inline constexpr Row rows[] = {
    { ParamIDs::input,   "Input",       Kind::decimal, -50.0f,   0.0f, 0.1f,  -25.0f, "dB", Text::decibels,       &Graph::setInputTrim },
    { ParamIDs::slope,   "Slope",       Kind::decimal,   0.0f,  10.0f, 0.01f,   2.0f, "",   Text::slope,          &Graph::setSlope },
    { ParamIDs::release, "Release",     Kind::decimal,   0.0f,  10.0f, 0.01f,   5.0f, "",   Text::release,        &Graph::setRelease },
    { ParamIDs::hpf,     "Mismatch",    Kind::decimal,   0.0f, 100.0f, 1.0f,    0.0f, "%",  Text::percent,        &Graph::setHPF },
    { ParamIDs::output,  "Output",      Kind::decimal, -50.0f,   0.0f, 0.1f,  -25.0f, "dB", Text::decibels,       &Graph::setOutputTrim },
    { ParamIDs::mix,     "Mix",         Kind::decimal,   0.0f, 100.0f, 1.0f,  100.0f, "%",  Text::percent,        &Graph::setMix },
    { ParamIDs::meter,   "Meter",       Kind::whole,     0.0f,   2.0f, 1.0f,    0.0f, "",   Text::meterLegend,    &Graph::setMeter },
    { ParamIDs::pad,     "Pad",         Kind::whole,     0.0f,   2.0f, 1.0f,    0.0f, "",   Text::padLegend,      &Graph::setPad },
    { ParamIDs::outtrim, "Output Trim", Kind::decimal, -12.0f,  12.0f, 0.1f,    0.0f, "dB", Text::signedDecibels, &Graph::setOutTrim },
    { ParamIDs::mode,    "Mode",        Kind::toggle,    0.0f,   1.0f, 1.0f,    0.0f, "",   Text::voicing,        nullptr },
};
// clang-format on

constexpr bool matchesIDs() noexcept
{
    if (std::size (rows) != std::size (ParamIDs::all))
        return false;
    for (size_t i = 0; i < std::size (rows); ++i)
        if (! ParamIDs::sameID (rows[i].id, ParamIDs::all[i]))
            return false;
    return true;
}
static_assert (matchesIDs(), "one row per ID of ParamIDs::all, in the same order");

/** The row of an ID; nullptr for any other. */
inline const Row* find (const juce::String& id) noexcept
{
    for (const auto& row : rows)
        if (id == row.id)
            return &row;
    return nullptr;
}

/** The ten IDs, as the tools list them: "INPUT SLOPE ... MODE". */
inline juce::String idList()
{
    juce::StringArray ids;
    for (const auto& row : rows)
        ids.add (row.id);
    return ids.joinIntoString (" ");
}
} // namespace ParameterTable
