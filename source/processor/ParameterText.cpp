/*
 * Converts parameter values to display text and back, choosing the form by the Text kind in the
 * parameter's table row. format writes the value directly or through the slope and release curves.
 * parse first normalises the text, then hands it to a helper for that kind; ratios and release
 * times are turned back into knob positions by searching the same curves format uses, so both
 * directions agree. An unknown ID formats as a bare number and parses to nothing.
 */
#include "processor/ParameterText.h"

#include "dsp/blocks/GainCurve.h"
#include "dsp/chain/ChainCurves.h"
#include "processor/ParameterTable.h"

#include <cmath>

namespace ParameterText
{
namespace
{
    constexpr float knobEnd = 10.0f; // SLOPE and RELEASE run from 0 to 10
    constexpr float curveThreshold = 0.01f; // where the gain curve starts to reduce (-40 dB)
    constexpr float ratioSpanDb = 20.0f;

    // The index of a legend is the switch position it stands for, in both arrays.
    const juce::String padTexts[] = { "-30 dB", "-18 dB", "-4 dB" };
    const juce::String meterTexts[] = { "GR", "+12", "+4" };

    /** The text without spaces, in lower case, with the typographic minus read as '-'. */
    juce::String normalised (const juce::String& text)
    {
        // The helpers below compare against lower-case text without spaces, so "-12.0 dB" must
        // reach them as "-12.0db".
        return text.replaceCharacter (0x2212, '-').removeCharacters (" \t").toLowerCase();
    }

    /** A number at the start of the text and what follows it; nothing when there is no number. */
    std::optional<std::pair<float, juce::String>> leadingNumber (const juce::String& text)
    {
        const auto utf8 = text.toStdString();
        // strtod would also accept words such as "inf" and "nan"; the first character rules them
        // out, and the finite check below catches signed ones such as "-inf".
        if (utf8.empty() || ! (std::isdigit ((unsigned char) utf8[0]) || utf8[0] == '-' || utf8[0] == '+' || utf8[0] == '.'))
            return std::nullopt;
        char* end = nullptr;
        const auto value = std::strtod (utf8.c_str(), &end);
        if (end == utf8.c_str() || ! std::isfinite (value))
            return std::nullopt;
        return std::pair { (float) value, juce::String::fromUTF8 (end) };
    }

    /** A number followed by nothing or by one of the given units. */
    std::optional<float> numberWithUnit (const juce::String& text, std::initializer_list<const char*> units)
    {
        const auto number = leadingNumber (text);
        if (! number)
            return std::nullopt;
        if (number->second.isEmpty())
            return number->first;
        for (auto* unit : units)
            if (number->second == unit)
                return number->first;
        return std::nullopt;
    }

    /** The knob position (0 ... 10) at which a rising function of it reaches a target, limited to the ends. */
    template <typename Function>
    float positionFor (Function&& rising, float target)
    {
        float low = 0.0f, high = knobEnd;
        // Bisection: each pass halves the interval and keeps the half that holds the target, and
        // forty passes shrink it below float precision. A target the function doesn't reach drives
        // the result to the nearer end, so no range check is needed.
        for (int i = 0; i < 40; ++i)
        {
            const auto middle = 0.5f * (low + high);
            (rising (middle) < target ? low : high) = middle;
        }
        return 0.5f * (low + high);
    }

    /** Which of three legends (or switch positions 0, 1, 2) a text names. */
    std::optional<float> switchPosition (const juce::String& text, const juce::String (&legends)[3], std::initializer_list<std::pair<float, int>> numbers)
    {
        for (int i = 0; i < 3; ++i)
            if (text == normalised (legends[i]))
                return (float) i;
        // For METER, "12" isn't the legend "+12" but still gives position 1 through the number
        // table.
        if (const auto number = numberWithUnit (text, { "db" }))
        {
            for (auto [legend, position] : numbers)
                if (*number == legend)
                    return (float) position;
            // A bare 0, 1 or 2 is a switch position, checked after the legends' numbers. With "db"
            // behind it the number is a level, so "2db" gives nothing.
            if (! text.endsWith ("db") && (*number == 0.0f || *number == 1.0f || *number == 2.0f))
                return *number;
        }
        return std::nullopt;
    }

    juce::String releaseText (float seconds)
    {
        // 0.05 s reads "50.0 ms", 0.25 s "250 ms" and 1.25 s "1.25 s".
        const auto ms = seconds * 1000.0f;
        if (ms < 100.0f)
            return juce::String (ms, 1) + " ms";
        if (ms < 1000.0f)
            return juce::String (juce::roundToInt (ms)) + " ms";
        return juce::String (seconds, 2) + " s";
    }

    juce::String ratioText (float ratio)
    {
        return (ratio >= 10.0f ? juce::String (juce::roundToInt (ratio)) : juce::String (ratio, 1)) + ":1";
    }
} // namespace

float slopeRatio (float position)
{
    const auto factor = halcyon::dsp::slopeFactorFor (position);
    const auto level = curveThreshold * std::pow (10.0f, ratioSpanDb / 20.0f);
    const auto outputRiseDb = 20.0f * std::log10 (level * halcyon::dsp::gainCurve (level, factor) / curveThreshold);
    // The input level lies 20 dB above the threshold. If the curve takes off 15 dB there, the
    // output rises 5 dB and the ratio is 4. The floor keeps the divisor positive when the output
    // barely rises or falls.
    return ratioSpanDb / std::max (outputRiseDb, 1.0e-3f);
}

float releaseSeconds (float position)
{
    return halcyon::dsp::releaseTimeFor (position);
}

juce::String format (const juce::String& id, float value)
{
    const auto* row = ParameterTable::find (id);
    if (row == nullptr)
        return juce::String (value);

    using Text = ParameterTable::Text;
    switch (row->text)
    {
        case Text::decibels:
            return juce::String (value, 1);
        case Text::signedDecibels:
            // A negative value brings its own minus, and zero gets no sign.
            return (value > 0.0f ? "+" : "") + juce::String (value, 1);
        case Text::slope:
            return juce::String (value, 2) + juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 ")) + ratioText (slopeRatio (value));
        case Text::release:
            return releaseText (releaseSeconds (value));
        case Text::percent:
            return juce::String (juce::roundToInt (value));
        case Text::meterLegend:
            // The limit keeps the array index valid for a value outside 0 to 2.
            return meterTexts[juce::jlimit (0, 2, juce::roundToInt (value))];
        case Text::padLegend:
            return padTexts[juce::jlimit (0, 2, juce::roundToInt (value))];
        case Text::voicing:
            break;
    }
    return value >= 0.5f ? "Vintage" : "Modern";
}

namespace
{
    std::optional<float> parseSlope (const juce::String& text)
    {
        // "2.00 · 3.7:1" is read by its position; a ratio alone by the curve.
        const auto dot = juce::String (juce::CharPointer_UTF8 ("\xc2\xb7"));
        // Must come before the ":1" test, because the full text ends in ":1" too. "2.00·3.7:1"
        // gives 2.0, and the ratio after the dot is ignored.
        if (text.contains (dot))
            return numberWithUnit (text.upToFirstOccurrenceOf (dot, false, false), {});
        if (! text.endsWith (":1"))
            return numberWithUnit (text, {});
        const auto ratio = numberWithUnit (text.dropLastCharacters (2), {});
        if (! ratio || *ratio < 1.0f)
            return std::nullopt;
        // positionFor needs a rising function. Negating both ratio and target provides one, which
        // relies on slopeRatio falling as the position goes up.
        return positionFor ([] (float p)
                            { return -slopeRatio (p); },
                            -*ratio);
    }

    std::optional<float> parseRelease (const juce::String& text)
    {
        const auto number = leadingNumber (text);
        if (! number || ! (number->second.isEmpty() || number->second == "ms" || number->second == "s") || number->first < 0.0f)
            return std::nullopt;
        // A number without a unit counts as milliseconds: "250" becomes 0.25 s, while "1.25s"
        // stays 1.25 s.
        const auto seconds = number->second == "s" ? number->first : number->first / 1000.0f;
        return positionFor (releaseSeconds, seconds);
    }

    std::optional<float> parseVoicing (const juce::String& text)
    {
        if (text == "vintage" || text == "on" || text == "true" || text == "1")
            return 1.0f;
        if (text == "modern" || text == "off" || text == "false" || text == "0")
            return 0.0f;
        return std::nullopt;
    }
} // namespace

std::optional<float> parse (const juce::String& id, const juce::String& rawText)
{
    const auto text = normalised (rawText);
    const auto* row = ParameterTable::find (id);
    if (text.isEmpty() || row == nullptr)
        return std::nullopt;

    using Text = ParameterTable::Text;
    switch (row->text)
    {
        case Text::decibels:
        case Text::signedDecibels:
            return numberWithUnit (text, { "db" });
        case Text::percent:
            return numberWithUnit (text, { "%", "%wet" });
        case Text::meterLegend:
            // "GR" has no number, so only its legend or a bare 0 selects position 0.
            return switchPosition (text, meterTexts, { { 12.0f, 1 }, { 4.0f, 2 } });
        case Text::padLegend:
            return switchPosition (text, padTexts, { { -30.0f, 0 }, { -18.0f, 1 }, { -4.0f, 2 } });
        case Text::slope:
            return parseSlope (text);
        case Text::release:
            return parseRelease (text);
        case Text::voicing:
            break;
    }
    return parseVoicing (text);
}
} // namespace ParameterText
