// halcyon-spectrum: the non-harmonic energy of a rendered tone, or a picture of spectra.
//
//   halcyon-spectrum measure TONE_HZ FILE...            one "dBc<TAB>FILE" line per file
//   halcyon-spectrum plot OUT.png TONE_HZ FILE LABEL... the spectra one above the other

#include "RenderPlot.h"
#include "SoundFile.h"
#include "ToneSpectrum.h"
#include "common/KXFonts.h"

#include <iostream>
#include <optional>

namespace
{
struct Measured
{
    halcyon::ToneSpectrum spectrum;
    // Kept beside the spectrum because drawPanel needs half of it as the right end of the
    // frequency axis.
    double sampleRate;
};

/** The spectrum from one second in, or why there is none. */
std::optional<Measured> measure (const juce::File& file, double toneHz, juce::String& error)
{
    auto opened = halcyon::openAudioFile (file);
    if (opened.reader == nullptr)
    {
        error = file.getFullPathName() + ": " + opened.error;
        return {};
    }

    auto& reader = *opened.reader;
    // Written as a negated range so that NaN is refused as well; text that is not a number parses
    // as 0 and also ends here. ToneSpectrum leaves its levels empty for such a tone.
    if (! (toneHz > 0.0 && toneHz < reader.sampleRate / 2.0))
    {
        error = file.getFullPathName() + ": the tone must lie between 0 Hz and half the sample rate";
        return {};
    }
    const auto start = (int) reader.sampleRate;
    // The analysis window begins one second in, so the file must hold both parts: at 48 kHz that
    // is 48000 samples plus the transform size.
    const auto length = start + halcyon::ToneSpectrum::size;
    if (reader.lengthInSamples < length)
    {
        error = file.getFullPathName() + ": shorter than one second and 65536 samples";
        return {};
    }

    juce::AudioBuffer<float> buffer ((int) reader.numChannels, length);
    // Reads from sample 0 rather than from the window's start, so that start is a valid index into
    // this buffer when ToneSpectrum adds it to each channel pointer.
    reader.read (&buffer, 0, length, 0, true, true);
    // These pointers borrow from buffer, which has to stay alive and unresized until the
    // ToneSpectrum in the return statement is built.
    std::vector<const float*> channels;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        channels.push_back (buffer.getReadPointer (c));
    return Measured { halcyon::ToneSpectrum (channels, reader.sampleRate, toneHz, start), reader.sampleRate };
}

/** One panel: level over frequency, 0 to half the rate, 0 to -160 dB. */
void drawPanel (juce::Graphics& g, juce::Rectangle<float> area, const Measured& m, const juce::String& label)
{
    const auto font = 22.0f;
    g.setColour (juce::Colour (0xff20242a));
    g.fillRect (area);
    // The margins hold the axis labels and the title. A 1600 by 500 panel leaves a plot 1460 wide
    // and 410 high.
    auto plot = area.reduced (70.0f, 40.0f).withTrimmedBottom (10.0f);
    const auto nyquist = m.sampleRate / 2.0;
    const auto floorDb = -160.0f;

    g.setFont (KXFonts::light (font * 0.8f));
    for (int db = 0; db >= (int) floorDb; db -= 20)
    {
        // Both numbers are negative or zero, so the quotient runs from 0 at the top to 1 at the
        // bottom: -40 / -160 puts its line a quarter of the way down.
        const auto y = plot.getY() + plot.getHeight() * (float) db / floorDb;
        g.setColour (juce::Colour (0xff3a404a));
        g.drawHorizontalLine ((int) y, plot.getX(), plot.getRight());
        g.setColour (juce::Colours::lightgrey);
        g.drawText (juce::String (db), juce::Rectangle<float> (area.getX(), y - font, 60.0f, font * 2.0f), juce::Justification::centredRight);
    }
    // The limit is cut to whole kHz: a 44.1 kHz file gives 22, so its last line is at 20, while a
    // 48 kHz file has one at 24, on the right edge.
    for (int khz = 0; khz <= (int) (nyquist / 1000.0); khz += 4)
    {
        const auto x = plot.getX() + plot.getWidth() * (float) (khz * 1000.0 / nyquist);
        g.setColour (juce::Colour (0xff3a404a));
        g.drawVerticalLine ((int) x, plot.getY(), plot.getBottom());
        g.setColour (juce::Colours::lightgrey);
        g.drawText (juce::String (khz) + (khz == 0 ? " kHz" : ""), juce::Rectangle<float> (x - 40.0f, plot.getBottom() + 4.0f, 80.0f, font), juce::Justification::centred);
    }

    // One point per pixel column: the loudest bin it covers, so no line disappears.
    juce::Path path;
    const auto& levels = m.spectrum.levelsDb;
    const auto columns = (int) plot.getWidth();
    for (int x = 0; x < columns; ++x)
    {
        const auto from = (size_t) ((double) x / columns * (double) levels.size());
        // At least one bin per column, even if the columns outnumber the bins. With 32768 bins on
        // 1460 columns, column 0 takes bins 0 to 21 and column 1 takes 22 to 43, with no gap
        // between them.
        const auto to = juce::jmax (from + 1, (size_t) ((double) (x + 1) / columns * (double) levels.size()));
        auto loudest = floorDb;
        for (auto k = from; k < to && k < levels.size(); ++k)
            loudest = juce::jmax (loudest, levels[k]);
        // Levels are relative to the bin nearest the tone, so another bin can exceed 0 dB; the
        // clamp holds it at the top edge. The lower end is already bounded because loudest starts
        // at the floor.
        const auto y = plot.getY() + plot.getHeight() * juce::jlimit (0.0f, 1.0f, loudest / floorDb);
        if (x == 0)
            path.startNewSubPath (plot.getX(), y);
        else
            path.lineTo (plot.getX() + (float) x, y);
    }
    g.setColour (juce::Colour (0xffffb347));
    g.strokePath (path, juce::PathStrokeType (1.5f));

    g.setColour (juce::Colours::white);
    g.setFont (KXFonts::medium (font));
    g.drawText (label + juce::String::formatted ("   non-harmonic energy %.1f dBc", m.spectrum.nonHarmonicDb()),
                area.withHeight (36.0f).withTrimmedLeft (70.0f),
                juce::Justification::centredLeft);
}

// Returns the exit status for a wrong command line, 2, as distinct from the 1 that main gives when
// a file or the picture fails.
int usage()
{
    std::cerr << "usage: halcyon-spectrum measure TONE_HZ FILE...\n"
                 "       halcyon-spectrum plot OUT.png TONE_HZ FILE LABEL [FILE LABEL]...\n";
    return 2;
}
} // namespace

int main (int argc, char* argv[])
{
    // Declared first so that it is destroyed last, after the images, fonts and graphics that main
    // creates.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const juce::StringArray args (argv + 1, argc - 1);
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    juce::String error;

    if (args.size() >= 3 && args[0] == "measure")
    {
        const auto toneHz = args[1].getDoubleValue();
        auto status = 0;
        for (int i = 2; i < args.size(); ++i)
        {
            if (const auto m = measure (cwd.getChildFile (args[i]), toneHz, error))
                std::cout << juce::String (m->spectrum.nonHarmonicDb(), 1) << "\t" << args[i] << "\n";
            else
            {
                std::cerr << "halcyon-spectrum: " << error << "\n";
                // A failed file does not stop the loop: the remaining ones are still measured, and
                // the exit status tells that at least one is absent from the output.
                status = 1;
            }
        }
        return status;
    }

    // The mode, the output and the tone make three arguments and each panel adds two, so a valid
    // count is odd and at least 5. A file without its label makes it even and falls through to the
    // usage text.
    if (args.size() >= 5 && args.size() % 2 == 1 && args[0] == "plot")
    {
        const auto toneHz = args[2].getDoubleValue();
        std::vector<std::pair<Measured, juce::String>> panels;
        // Every file is measured before anything is drawn, so one that fails ends the run without
        // touching the output picture.
        for (int i = 3; i + 1 < args.size(); i += 2)
        {
            auto m = measure (cwd.getChildFile (args[i]), toneHz, error);
            if (! m)
            {
                std::cerr << "halcyon-spectrum: " << error << "\n";
                return 1;
            }
            panels.emplace_back (std::move (*m), args[i + 1]);
        }

        const auto width = 1600, panelHeight = 500;
        // The picture grows with the number of panels: three files give 1600 by 1500 pixels, each
        // panel offset by p * panelHeight below.
        juce::Image image (juce::Image::RGB, width, panelHeight * (int) panels.size(), true);
        juce::Graphics g (image);
        for (size_t p = 0; p < panels.size(); ++p)
            drawPanel (g, juce::Rectangle<float> (0.0f, (float) (p * panelHeight), (float) width, (float) panelHeight), panels[p].first, panels[p].second);

        if (const auto written = halcyon::writeImage (image, cwd.getChildFile (args[1])); written.failed())
        {
            std::cerr << "halcyon-spectrum: " << written.getErrorMessage() << "\n";
            return 1;
        }
        return 0;
    }

    return usage();
}
