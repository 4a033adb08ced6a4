/*
 * Turns one render's traces and summary into a picture and writes it as PNG or JPEG. Drawing works
 * from the outside in: title rows and footer cut their strips off the bounds, the levels panel
 * takes what is left less a share for gain reduction, and the time axis comes last, across both
 * panels. Envelope columns become dB values held at a common floor, and a panel maps those to
 * pixels for frame and curves alike. One static lock covers the drawing but not the encoding and
 * writing.
 */
#include "RenderPlot.h"

#include "OutputFile.h"
#include "Renderer.h"
#include "common/KXFonts.h"
#include "common/SystemNames.h"

#include <mutex>

namespace halcyon
{
namespace
{
    /** The plot's colours, taken from each skin's panel, meter face and lamps. */
    struct Palette
    {
        // The two skins below fill these by position, so a new colour goes into both lists at the
        // same place. reduction is indexed by channel modulo 2.
        juce::Colour background, plotArea, grid, text, dimText, input, output, reduction[2];
    };

    const Palette vintagePalette {
        juce::Colour (0xff4b5259), // hammertone panel
        juce::Colour (0xffefe6cb), // aged VU face
        juce::Colour (0x33362c20),
        juce::Colour (0xfff3ead2),
        juce::Colour (0xffc9b98f), // brass plate
        juce::Colour (0xff6f7f8f),
        juce::Colour (0xffb8322a), // the meter's red zone
        { juce::Colour (0xffe39a2d), juce::Colour (0xff7a5a1c) }, // amber lamp, dark brass
    };

    const Palette modernPalette {
        juce::Colour (0xff1c1d20), // dark anodised panel
        juce::Colour (0xff26282c),
        juce::Colour (0x30ffffff),
        juce::Colour (0xffeceae4),
        juce::Colour (0xff9a9ea6),
        juce::Colour (0xff8d99a8), // spun aluminium
        juce::Colour (0xffff6b57), // coral pointer
        { juce::Colour (0xffffb347), juce::Colour (0xffff6b57) }, // LED amber, coral
    };

    constexpr float floorDb = -60.0f;

    // Zero, negative and NaN gains fail the comparison and give the floor, so log10 never sees
    // them. A gain of 0.5 gives about -6 dB; 0.0001 would be -80 and is held at -60.
    float toDb (float gain)
    {
        return gain > 0.0f ? juce::jmax (floorDb, 20.0f * std::log10 (gain)) : floorDb;
    }

    /** A round step for about `wanted` ticks over the span. */
    double tickStep (double span, int wanted)
    {
        // The order must stay ascending, as the first step that fits is taken. For 200 s and 12
        // wanted, 15 s would give 13.3 intervals, so 30 s is chosen with 6.7.
        static constexpr double steps[] = { 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 1200, 1800, 3600 };
        for (auto s : steps)
            if (span / s <= wanted)
                return s;
        return 7200.0;
    }

    juce::String timeText (double seconds, double step)
    {
        if (seconds >= 60.0)
        {
            const auto whole = (int) std::lround (seconds);
            return juce::String (whole / 60) + ":" + juce::String (whole % 60).paddedLeft ('0', 2);
        }
        // The decimals follow the step so that neighbouring ticks read differently: two for a step
        // of 0.05, one for 0.5, none from 1 s up.
        return (step < 1.0 ? juce::String (seconds, step < 0.1 ? 2 : 1) : juce::String (std::lround (seconds))) + " s";
    }

    /** One panel with a dB axis: maps dB and columns to pixels and draws its frame and grid. */
    struct Panel
    {
        // The plotting area alone; tick labels and the unit are drawn to its left, outside it.
        // numColumns must be above zero, because x() divides by it.
        juce::Rectangle<float> area;
        float topDb, bottomDb;
        int numColumns;

        // Clamps before mapping, so a value outside the range lies on the panel's edge. With 0 to
        // -60 dB over 300 px, -15 dB lands 75 px below the top.
        float y (float db) const { return juce::jmap (juce::jlimit (bottomDb, topDb, db), topDb, bottomDb, area.getY(), area.getBottom()); }
        // Gives a column's left edge; numColumns itself gives the panel's right edge, which the x
        // (c + 1) calls need for the last column.
        float x (size_t column) const { return area.getX() + area.getWidth() * (float) column / (float) numColumns; }

        void drawFrame (juce::Graphics& g, const Palette& p, float dbStep, const juce::String& unit, float fontSize) const
        {
            g.setColour (p.plotArea);
            g.fillRoundedRectangle (area.expanded (2.0f), 4.0f);

            g.setFont (KXFonts::light (fontSize));
            for (auto db = topDb; db >= bottomDb - 0.01f; db -= dbStep)
            {
                const auto yy = y (db);
                g.setColour (p.grid);
                g.drawHorizontalLine ((int) yy, area.getX(), area.getRight());
                g.setColour (p.dimText);
                g.drawText (juce::String (db, std::abs (db - std::round (db)) < 0.01f ? 0 : 1), juce::Rectangle<float> (area.getX() - 70.0f, yy - fontSize, 60.0f, fontSize * 2.0f), juce::Justification::centredRight);
            }
            g.setColour (p.dimText);
            g.drawText (unit, juce::Rectangle<float> (area.getX() - 70.0f, area.getY() - fontSize * 2.4f, 60.0f, fontSize * 1.4f), juce::Justification::centredRight);
        }

        /** The band between two curves, column by column. */
        juce::Path band (const std::vector<float>& upper, const std::vector<float>& lower) const
        {
            // lower needs at least as many columns as upper. The RMS window reaches into
            // neighbouring columns, so a quiet column beside a loud one can have an RMS above its
            // own peak: for a peak of -40 and an RMS of -20 dB, the minimum puts both edges at -40
            // and the rectangle is flat.
            juce::Path path;
            for (size_t c = 0; c < upper.size(); ++c)
            {
                const auto left = x (c), right = x (c + 1), top = y (upper[c]), bottom = y (juce::jmin (upper[c], lower[c]));
                path.addRectangle (left, top, right - left, juce::jmax (0.0f, bottom - top));
            }
            return path;
        }

        /** A filled area from the bottom (or, upside down, from the top) to the values. */
        juce::Path fill (const std::vector<float>& db, bool fromTop) const
        {
            // Two points at the same height hold each value over its column's full width, which
            // makes steps instead of slopes. The base points close the area along the panel's
            // edge.
            juce::Path path;
            const auto base = fromTop ? area.getY() : area.getBottom();
            path.startNewSubPath (x (0), base);
            for (size_t c = 0; c < db.size(); ++c)
            {
                path.lineTo (x (c), y (db[c]));
                path.lineTo (x (c + 1), y (db[c]));
            }
            path.lineTo (x (db.size()), base);
            path.closeSubPath();
            return path;
        }

        juce::Path line (const std::vector<float>& db) const
        {
            juce::Path path;
            for (size_t c = 0; c < db.size(); ++c)
            {
                const auto point = juce::Point<float> (x (c) + 0.5f * (x (c + 1) - x (c)), y (db[c]));
                if (c == 0)
                    path.startNewSubPath (point);
                else
                    path.lineTo (point);
            }
            return path;
        }
    };

    std::vector<float> peaksOf (const EnvelopeTrace& trace)
    {
        std::vector<float> db;
        for (const auto& c : trace.getColumns())
            db.push_back (toDb (c.peak));
        return db;
    }

    /** RMS over a window of at least 50 ms around each column, as a level meter
        would read it, so that low notes do not ripple when columns are short. */
    std::vector<float> rmsOf (const EnvelopeTrace& trace, double samplesPerColumn, double sampleRate)
    {
        const auto& columns = trace.getColumns();
        // Columns to take on either side for 25 ms each way. At 48 kHz with 100 samples per column
        // that is 1200 / 100 = 12, a window of 25 columns or about 52 ms. Rounding up brings in
        // one neighbour on each side even when columns are long.
        const auto half = (int) std::ceil (0.025 * sampleRate / juce::jmax (1.0, samplesPerColumn));

        std::vector<float> db;
        for (int c = 0; c < (int) columns.size(); ++c)
        {
            // Squares and counts are summed before dividing, so columns weigh by the samples they
            // hold. The count covers all channels, and at the ends the window is cut short, not
            // padded.
            double sum = 0.0;
            juce::int64 count = 0;
            for (int k = juce::jmax (0, c - half); k <= juce::jmin ((int) columns.size() - 1, c + half); ++k)
            {
                sum += columns[(size_t) k].sumOfSquares;
                count += columns[(size_t) k].count;
            }
            // The count is zero when the window holds no samples, as can happen when the signal
            // has fewer samples than the picture has columns; the level is then the floor.
            db.push_back (toDb (count > 0 ? (float) std::sqrt (sum / (double) count) : 0.0f));
        }
        return db;
    }

    void drawLegend (juce::Graphics& g, juce::Point<float> at, const std::vector<std::pair<juce::String, juce::Colour>>& entries, const Palette& p, float fontSize)
    {
        g.setFont (KXFonts::medium (fontSize));
        for (const auto& [name, colour] : entries)
        {
            g.setColour (colour);
            g.fillRoundedRectangle (at.x, at.y - fontSize * 0.3f, fontSize * 1.4f, fontSize * 0.6f, 2.0f);
            g.setColour (p.text);
            const auto width = g.getCurrentFont().getStringWidthFloat (name);
            g.drawText (name, juce::Rectangle<float> (at.x + fontSize * 1.9f, at.y - fontSize, width + 4.0f, fontSize * 2.0f), juce::Justification::centredLeft);
            at.x += fontSize * 3.2f + width;
        }
    }
    /** The picture's sizes, from its width and height. */
    struct Metrics
    {
        float scale, font, margin;
    };

    /** The title row (the file, the product, the settings) and the figures along the bottom;
        the area left for the panels. */
    juce::Rectangle<float> drawTitleAndFigures (juce::Graphics& g, const RenderPlot& plot, juce::Rectangle<float> bounds, const Palette& p, const Metrics& m)
    {
        const auto& summary = plot.summary;
        // bounds is a copy, and each removeFrom call cuts a strip off it, so the order of these
        // calls is the layout from the edges inwards.
        auto titleRow = bounds.removeFromTop (m.font * 2.2f);
        g.setColour (p.dimText);
        g.setFont (KXFonts::light (m.font));
        g.drawText (juce::String ("KX Halcyon 480 Levelkeeper  |  ") + (plot.vintage ? "Vintage" : "Modern"), titleRow, juce::Justification::centredRight);
        g.setColour (p.text);
        g.setFont (KXFonts::medium (m.font * 1.6f));
        g.drawText (plot.title, titleRow, juce::Justification::centredLeft);
        g.setColour (p.dimText);
        g.setFont (KXFonts::light (m.font));
        const auto preset = summary.presetName.isNotEmpty() ? "Preset " + summary.presetName + "  |  " : juce::String();
        g.drawFittedText (preset + summary.parameterValues.joinIntoString ("  ·  "), bounds.removeFromTop (m.font * 2.8f).toNearestInt(), juce::Justification::topLeft, 2, 1.0f);

        auto footer = bounds.removeFromBottom (m.font * 1.8f);
        juce::String figures = "Input  " + describeLoudness (summary.inputLoudness) + "        Output  " + describeLoudness (summary.outputLoudness);
        if (summary.gainReduction)
            figures << "        GR deepest " << juce::String (summary.gainReduction->deepest(), 1) << " dB, mean " << juce::String (summary.gainReduction->mean(), 1) << " dB";
        g.setColour (p.text);
        g.setFont (KXFonts::light (m.font));
        g.drawText (figures, footer, juce::Justification::centredLeft);

        bounds.removeFromBottom (m.font * 2.6f); // time labels
        // At scale 1 the caller's border of 31.5 px and this left trim of 58.5 px add up to the 90
        // px margin, which holds the tick labels starting 70 px left of the panel.
        return bounds.withTrimmedLeft (m.margin - m.margin * 0.35f).withTrimmedTop (m.font * 2.0f).withTrimmedRight (m.margin * 0.2f);
    }

    /** The levels: the input as a soft area up to its peaks; the output as a band from its
        RMS up to its peaks, so both stay readable where they overlap. */
    void drawLevels (juce::Graphics& g, const RenderPlot& plot, const Panel& levels, const Palette& p, const Metrics& m)
    {
        levels.drawFrame (g, p, 12.0f, "dBFS", m.font * 0.85f);
        drawLegend (g, { levels.area.getX() + m.font * 6.0f, levels.area.getY() - m.font * 1.3f }, { { "Input peak / RMS", p.input }, { "Output peak / RMS", p.output } }, p, m.font * 0.85f);

        const auto samplesPerColumn = (double) plot.summary.lengthInSamples / (double) juce::jmax (1, levels.numColumns);
        const auto inputRms = rmsOf (plot.input, samplesPerColumn, plot.summary.sampleRate);
        const auto outputRms = rmsOf (plot.output, samplesPerColumn, plot.summary.sampleRate);
        const auto outputPeaks = peaksOf (plot.output);
        // Painting goes from back to front: the translucent input area, the translucent output
        // band, then the two RMS curves on top.
        g.setColour (p.input.withAlpha (plot.vintage ? 0.4f : 0.3f));
        g.fillPath (levels.fill (peaksOf (plot.input), false));
        g.setColour (p.output.withAlpha (plot.vintage ? 0.35f : 0.4f));
        g.fillPath (levels.band (outputPeaks, outputRms));
        g.setColour (p.input.darker (plot.vintage ? 0.5f : 0.0f).brighter (plot.vintage ? 0.0f : 0.3f));
        g.strokePath (levels.line (inputRms), juce::PathStrokeType (juce::jmax (1.0f, 1.6f * m.scale)));
        g.setColour (p.output);
        g.strokePath (levels.line (outputRms), juce::PathStrokeType (juce::jmax (1.2f, 2.4f * m.scale)));
    }

    /** The gain reduction per channel in its own panel; the panel's area. */
    juce::Rectangle<float> drawReduction (juce::Graphics& g, const GainReductionTrace& reduction, juce::Rectangle<float> area, int columns, const Palette& p, const Metrics& m)
    {
        float deepest = 0.0f;
        for (int c = 0; c < reduction.getNumChannels(); ++c)
            deepest = juce::jmax (deepest, reduction.getDeepest (c));
        // Round ticks: 0, 2, 4, 6 dB; 0, 3, ... 12; 0, 5, ... 20.
        const auto range = deepest > 12.0f ? 20.0f : (deepest > 6.0f ? 12.0f : 6.0f);
        // A deepest reading of 7.5 dB picks the 12 dB range with a tick every 3 dB; readings
        // beyond 20 are held at the lower edge by y().
        const Panel gr { area, 0.0f, -range, columns };
        gr.drawFrame (g, p, range == 6.0f ? 2.0f : range / 4.0f, "GR dB", m.font * 0.85f);

        std::vector<std::pair<juce::String, juce::Colour>> entries;
        // Runs backwards so that channel 0 is painted last, on top; entries go in at the front to
        // keep the legend in channel order.
        for (int c = reduction.getNumChannels(); --c >= 0;)
        {
            // Columns without a reading hold -1, which the maximum turns into 0 dB. Readings are
            // stored positive and negated here, because the axis runs from 0 down.
            std::vector<float> db;
            for (auto v : reduction.getColumns (c))
                db.push_back (-juce::jmax (0.0f, v));

            const auto colour = p.reduction[c % 2];
            // Alpha 0 makes the fill of later channels invisible, so only channel 0 has a filled
            // area and the rest just a line.
            g.setColour (colour.withAlpha (c == 0 ? 0.55f : 0.0f));
            g.fillPath (gr.fill (db, true));
            g.setColour (colour);
            g.strokePath (gr.line (db), juce::PathStrokeType (juce::jmax (1.0f, 1.8f * m.scale)));
            entries.insert (entries.begin(), { reduction.getNumChannels() == 1 ? juce::String ("Gain reduction") : juce::String (c == 0 ? "Gain reduction L" : "Gain reduction R"), colour });
        }
        drawLegend (g, { gr.area.getX() + m.font * 6.0f, gr.area.getY() - m.font * 1.3f }, entries, p, m.font * 0.85f);
        return gr.area;
    }

    /** Time labels under the lowest panel, with grid lines through every panel. */
    void drawTimeAxis (juce::Graphics& g, double seconds, juce::Rectangle<float> top, juce::Rectangle<float> lowest, const Palette& p, const Metrics& m)
    {
        // The minimum of 0.01 gives an empty render a valid step, and the loop then draws the
        // single tick at 0. For 90 s the step is 10 s.
        const auto step = tickStep (juce::jmax (seconds, 0.01), 12);
        g.setFont (KXFonts::light (m.font * 0.85f));
        // The slack keeps the tick at the very end when repeated addition lands a hair above
        // seconds.
        for (double t = 0.0; t <= seconds + 1e-9; t += step)
        {
            const auto xx = top.getX() + top.getWidth() * (float) (seconds > 0.0 ? t / seconds : 0.0);
            g.setColour (p.grid);
            g.drawVerticalLine ((int) xx, top.getY(), lowest.getBottom());
            g.setColour (p.dimText);
            g.drawText (timeText (t, step), juce::Rectangle<float> (xx - 50.0f, lowest.getBottom() + m.font * 0.4f, 100.0f, m.font * 1.4f), juce::Justification::centred);
        }
    }
} // namespace

juce::Image RenderPlot::draw (int width, int height) const
{
    // JUCE's text drawing shares one FreeType face per typeface, which is not safe to use
    // from several threads at once: the renders of a batch draw their plots one at a time.
    static std::mutex textLock;
    const std::scoped_lock lock (textLock);

    const auto& p = vintage ? vintagePalette : modernPalette;
    juce::Image image (juce::Image::RGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    // The tighter side decides: 800 by 900 gives min (0.5, 1) = 0.5, so the font would be 8.5 and
    // is raised to 9, and the margin is 45.
    const auto scale = (float) juce::jmin (width / 1600.0, height / 900.0);
    const Metrics m { scale, juce::jmax (9.0f, 17.0f * scale), juce::jmax (40.0f, 90.0f * scale) };
    g.fillAll (p.background);

    auto plots = drawTitleAndFigures (g, *this, image.getBounds().toFloat().reduced (m.margin * 0.35f, m.margin * 0.25f), p, m);
    const auto columns = (int) input.getColumns().size();
    // Gain reduction takes 30% of the height, plus a gap of three font sizes for its legend. With
    // 700 px and a font of 17, that is 210 and 51, which leaves 439 for the levels.
    const auto reductionHeight = reduction != nullptr ? plots.getHeight() * 0.3f : 0.0f;
    const Panel levels { plots.removeFromTop (plots.getHeight() - reductionHeight - (reduction != nullptr ? m.font * 3.0f : 0.0f)), 0.0f, floorDb, columns };
    drawLevels (g, *this, levels, p, m);

    auto lowest = levels.area;
    if (reduction != nullptr)
    {
        plots.removeFromTop (m.font * 3.0f);
        lowest = drawReduction (g, *reduction, plots, columns, p, m);
    }
    drawTimeAxis (g, summary.seconds(), levels.area, lowest, p, m);
    return image;
}

bool isJpegName (const juce::File& file)
{
    return file.hasFileExtension ("jpg;jpeg");
}

juce::Result writeImage (const juce::Image& image, const juce::File& file)
{
    // The picture is encoded in memory first, so a failed encoding returns before the output file
    // is touched.
    juce::MemoryOutputStream encoded;
    juce::PNGImageFormat png;
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality (0.95f);
    // The cast gives both branches the common base type; without it the conditional has no single
    // type to refer to.
    auto& format = isJpegName (file) ? static_cast<juce::ImageFileFormat&> (jpeg) : png;
    if (! format.writeImageToStream (image, encoded))
        return cannotWriteFile (file, "the picture could not be encoded");
    return writeOutputFile (file, encoded.getData(), encoded.getDataSize());
}

juce::Result RenderPlot::write (const juce::File& file, int width, int height) const
{
    return writeImage (draw (width, height), file);
}
} // namespace halcyon
