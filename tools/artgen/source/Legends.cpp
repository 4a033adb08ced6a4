/*
 * Prints the names, scales and position labels around the controls of one panel. What to print
 * sits in the two tables; paintLegends walks them, hands each entry to paintDial or paintSelector,
 * then names the two lamps. Positions come from controlCentre and the knob's own reach, so ticks
 * and labels move outwards as a knob grows, and every shape ends up as a path printed with the
 * skin's ink.
 */
#include "Legends.h"

#include "Typesetter.h"

namespace artgen
{
namespace
{
    /** Where a control's name goes: the row over the controls, the row
        under them, or just under the control itself. */
    enum class NameRow
    {
        upper,
        lower,
        underControl
    };

    struct DialDecl
    {
        Control control;
        const char* name;
        double min, max;
        // Values that get a long tick and a printed number. Each has to be reached exactly by
        // stepping minorStep from min, or its number stands beside no long tick.
        std::vector<double> numbers;
        double minorStep;
        // Must point at a string, since its first character is read; an empty one prints no unit.
        const char* unit;
        NameRow row;
    };

    struct SelectorDecl
    {
        Control control;
        const char* name;
        // Indexed by the value given to selectorAngle, so the order here decides which label
        // stands at which angle.
        const char* positions[3];
        const char* unit;
        NameRow row;
    };

    const DialDecl dials[] {
        { Control::input, "INPUT", -50.0, 0.0, { -50, -40, -30, -20, -10, 0 }, 5.0, "dB", NameRow::lower },
        { Control::output, "OUTPUT", -50.0, 0.0, { -50, -40, -30, -20, -10, 0 }, 5.0, "dB", NameRow::lower },
        { Control::slope, "SLOPE", 0.0, 10.0, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }, 0.5, "", NameRow::upper },
        { Control::release, "RELEASE", 0.0, 10.0, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }, 0.5, "", NameRow::lower },
        { Control::hpf, "MISMATCH", 0.0, 100.0, { 0, 50, 100 }, 10.0, "", NameRow::lower },
        { Control::mix, "MIX", 0.0, 100.0, { 0, 50, 100 }, 10.0, "%", NameRow::lower },
        { Control::outTrim, "OUT TRIM", -12.0, 12.0, { -12, 0, 12 }, 6.0, "dB", NameRow::underControl },
    };

    const SelectorDecl selectors[] {
        { Control::meter, "METER", { "GR", "+12", "+4" }, "", NameRow::upper },
        { Control::pad, "PAD", { "-30", "-18", "-4" }, "dB", NameRow::lower },
    };

    // Angle 0 points straight up and positive angles turn clockwise; the cosine is subtracted
    // because y grows downwards. At radius 10 and a quarter turn (pi / 2) the point lies 10 to the
    // right of centre.
    juce::Point<float> polar (juce::Point<float> centre, float radius, float angle)
    {
        return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
    }

    juce::String numberText (const DialDecl& dial, double value)
    {
        const auto text = juce::String (juce::roundToInt (value));
        // Only a range that crosses zero gets plus signs: OUT TRIM shows -12, 0 and +12, while
        // MIX, starting at 0, shows plain 50 and 100.
        return dial.min < 0.0 && dial.max > 0.0 && value > 0.0 ? "+" + text : text;
    }

    float numberSize (float reach)
    {
        if (reach >= 90.0f)
            return 24.0f;
        if (reach >= 40.0f)
            return 20.0f;
        return reach >= 20.0f ? 17.0f : 16.0f;
    }

    juce::Font numberFont (Skin skin, float size) { return Typesetter::medium (size, skin == Skin::modern ? 0.04f : 0.02f); }

    juce::Font nameFont (Skin skin)
    {
        return skin == Skin::vintage ? Typesetter::medium (25.0f, 0.16f) : Typesetter::medium (23.0f, 0.24f);
    }

    /** Prints a name; `below` is how far under the control's centre its legend ends. */
    void printName (juce::Graphics& g, Skin skin, const juce::String& name, juce::Point<float> centre, float below, NameRow row)
    {
        auto y = row == NameRow::upper ? upperNameRow (skin) : lowerNameRow (skin);
        auto font = nameFont (skin);
        if (row == NameRow::underControl)
        {
            font = font.withHeight (font.getHeight() * 0.8f);
            y = centre.y + below + font.getHeight();
        }
        inkFor (skin).print (g, Typesetter::line (font, name, { centre.x, y }));
    }

    void strokeTick (juce::Graphics& g, const Ink& ink, juce::Point<float> a, juce::Point<float> b, float width)
    {
        juce::Path tick;
        tick.startNewSubPath (a);
        tick.lineTo (b);
        // The ink prints paths, so the line is turned into its outline first. The rounded caps
        // reach half the width past a and b.
        juce::Path outline;
        juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (outline, tick);
        ink.print (g, outline);
    }

    void paintDial (juce::Graphics& g, Skin skin, const DialDecl& dial)
    {
        const auto knob = makeKnob (dial.control, skin);
        const auto centre = controlCentre (dial.control, skin);
        const auto reach = knob->reach();
        const auto ink = inkFor (skin);

        const auto inner = reach + std::max (4.0f, reach * 0.07f);
        const auto major = std::max (6.0f, reach * 0.11f);
        const auto size = numberSize (reach);
        // Stacks gap, long tick, 5 units of air and a share of the number size outwards from the
        // knob. For a reach of 100: inner 107, major 11, size 24, so the numbers sit at 107 + 11 +
        // 5 + 18.72 = 141.72.
        const auto labelRadius = inner + major + 5.0f + size * 0.78f;
        const auto width = std::max (2.2f, reach * 0.022f);
        // Maps min to 0 and max to 1, so max must exceed min; OUT TRIM at 0 gives 12 / 24 = 0.5.
        const auto position = [&] (double v)
        { return (float) ((v - dial.min) / (dial.max - dial.min)); };

        // The small tolerance keeps the tick at max if rounding leaves v a hair above it.
        for (auto v = dial.min; v <= dial.max + 1.0e-6; v += dial.minorStep)
        {
            const auto a = knobAngle (position (v));
            // Exact comparison works because the table's steps (0.5, 5, 6 and 10) and their sums
            // are exact in a double. A step such as 0.1 would drift and lose long ticks.
            const auto isMajor = std::find (dial.numbers.begin(), dial.numbers.end(), v) != dial.numbers.end();
            const auto length = isMajor ? major : major * 0.55f;
            strokeTick (g, ink, polar (centre, inner, a), polar (centre, inner + length, a), isMajor ? width : width * 0.7f);
        }

        const auto font = numberFont (skin, size);
        for (auto v : dial.numbers)
            ink.print (g, Typesetter::line (font, numberText (dial, v), polar (centre, labelRadius, knobAngle (position (v)))));

        if (*dial.unit != 0)
            ink.print (g, Typesetter::line (numberFont (skin, size * 0.9f), dial.unit, { centre.x, centre.y + labelRadius * 0.86f }));

        printName (g, skin, dial.name, centre, labelRadius * 0.86f + size * 0.5f, dial.row);
    }

    void paintSelector (juce::Graphics& g, Skin skin, const SelectorDecl& selector)
    {
        const auto knob = makeKnob (selector.control, skin);
        const auto centre = controlCentre (selector.control, skin);
        const auto reach = knob->reach();
        const auto ink = inkFor (skin);
        const auto size = 20.0f;
        const auto font = numberFont (skin, size);

        for (int value = 0; value < 3; ++value)
        {
            const auto a = selectorAngle (value);
            strokeTick (g, ink, polar (centre, reach + 4.0f, a), polar (centre, reach + 11.0f, a), 3.0f);
            ink.print (g, Typesetter::line (font, selector.positions[value], polar (centre, reach + 17.0f + size * 0.8f, a)));
        }

        if (*selector.unit != 0)
            ink.print (g, Typesetter::line (numberFont (skin, size * 0.9f), selector.unit, { centre.x, centre.y + reach + 22.0f }));

        printName (g, skin, selector.name, centre, reach + 22.0f, selector.row);
    }

    void paintLampName (juce::Graphics& g, Skin skin, Control lamp, const juce::String& name)
    {
        const auto bounds = controlBounds (lamp, skin).toFloat();
        const auto font = skin == Skin::vintage ? Typesetter::medium (19.0f, 0.16f) : Typesetter::medium (18.0f, 0.22f);
        // The vintage threshold name sits 2 above the lamp's bounds; the other lamp names keep 16.
        const auto gap = skin == Skin::vintage && lamp == Control::threshold ? 2.0f : 16.0f;
        inkFor (skin).print (g, Typesetter::line (font, name, { bounds.getCentreX(), bounds.getY() - gap }));
    }
} // namespace

void paintLegends (juce::Graphics& g, Skin skin)
{
    for (auto& dial : dials)
        paintDial (g, skin, dial);

    for (auto& selector : selectors)
        paintSelector (g, skin, selector);

    paintLampName (g, skin, Control::threshold, "THRESHOLD");
    paintLampName (g, skin, Control::overload, "OVERLOAD");
}
} // namespace artgen
