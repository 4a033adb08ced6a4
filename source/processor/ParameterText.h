#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** The text of every parameter's value as a musician reads it, and the value of such a text.
    The host (automation lanes, generic editors), the footer and the value bubble all show
    these texts; a host that sends text back gets the value parsed from the same forms.

    The units that stay the same (dB, %) are the parameters' labels and are not part of the
    text; the others (the release time in ms or s, the pad in dB, the slope's ratio) are. */
namespace ParameterText
{
/** The text of a plain (not normalised) value of the parameter with this ID. */
juce::String format (const juce::String& parameterID, float value);

/** The plain value a text means, not yet limited to the range; nothing for junk. Takes the
    forms `format` writes, with or without the unit, and the bare values hosts store: a
    position for SLOPE ("2.5", or a ratio "4:1"), milliseconds for RELEASE unless "s" follows,
    a switch position or the panel's legend for METER ("GR", "+12", "+4") and PAD ("-30 dB"). */
std::optional<float> parse (const juce::String& parameterID, const juce::String& text);

/** The ratio the gain curve gives at a SLOPE position over the 20 dB above its threshold. */
float slopeRatio (float position);

/** The release time in seconds the chain uses at a RELEASE position. */
float releaseSeconds (float position);
} // namespace ParameterText
