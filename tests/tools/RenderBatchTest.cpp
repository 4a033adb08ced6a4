// halcyon-render on many files, every readable format, loudness figures, the
// JSON report, the plot and the refusals that protect a user's files.

#include "RenderToolSupport.h"
#include "TestSupport.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <cstdio>
#include <cstring>
#include <map>
#include <sys/stat.h>
#include <set>

namespace
{
using namespace halcyon::test;

// GoogleTest builds a new fixture for each test, so each one starts with its own empty folder and
// may reuse names such as report.json. Nothing is deleted here; the folders go when the test main
// removes the private home.
class RenderBatchTest : public testing::Test
{
protected:
    juce::File folder = makeScratchFolder ("batch");

    // The default of 32-bit float WAV keeps the samples as they were generated, which the exact
    // comparisons rely on. A name may hold a subfolder, which the test creates first. A failed
    // write is recorded but the file is still returned, because a function with a return value
    // cannot use the ASSERT macros.
    juce::File write (const juce::String& name, const juce::AudioBuffer<float>& audio, int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT)
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (writeSound (file, audio, format)) << name;
        return file;
    }

    /** The figures of one file in a --json report. */
    static juce::var fileEntry (const juce::var& report, const juce::String& name)
    {
        // Needs a report whose "files" value is an array, since getArray gives null for anything
        // else. Matching goes by file name without the folder, so of two inputs with the same name
        // the first is returned.
        for (const auto& f : *report["files"].getArray())
            if (juce::File (f["input"].toString()).getFileName() == name)
                return f;
        // Looking up a key in this void value gives void again, so an input that the report leaves
        // out shows up as failed expectations in the caller, not as a crash.
        return {};
    }
};

TEST_F (RenderBatchTest, RendersEveryReadableFileAsSingleRendersWouldAndReportsTheOneThatFailed)
{
    const auto a = write ("a.wav", drums (2, 0.6));
    const auto b = write ("b.flac", drums (1, 0.5), SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
    const auto broken = folder.getChildFile ("broken.wav");
    broken.replaceWithText ("RIFF, but not really");
    const auto out = folder.getChildFile ("out");

    // The broken file stands between the two good ones, so a batch that gave up at its first
    // failure would leave b.flac without an output. Exit code 1 means that some file failed
    // although the others were rendered.
    const auto run = runTool ({ a.getFullPathName(), broken.getFullPathName(), b.getFullPathName(), "--out-dir", out.getFullPathName(), "--jobs", "3", "--set", "INPUT=-10" });
    EXPECT_EQ (run.exitCode, 1) << run.output;

    const auto lines = juce::StringArray::fromLines (run.output.trim());
    // One line for each of the three files and one for the totals. With three jobs the files may
    // finish in any order, so their lines are searched for anywhere in the output; only the totals
    // have a fixed place, at the end.
    EXPECT_EQ (lines.size(), 4) << run.output;
    EXPECT_TRUE (lines.contains ("FAILED broken.wav: cannot read input '" + broken.getFullPathName()
                                 + "': not an audio file this tool reads (WAV, AIFF, FLAC, Ogg Vorbis, Opus or MP3)"))
        << run.output;
    EXPECT_TRUE (run.output.contains ("ok a.wav -> a.wav")) << run.output;
    EXPECT_TRUE (run.output.contains ("ok b.flac -> b.wav  0.5 s, FLAC 24-bit -> WAV 32-bit float")) << run.output;
    EXPECT_EQ (lines[lines.size() - 1].upToFirstOccurrenceOf (";", false, false), "3 files: 2 rendered, 1 failed") << run.output;

    EXPECT_FALSE (out.getChildFile ("broken.wav").exists());
    EXPECT_EQ (out.getNumberOfChildFiles (juce::File::findFiles), 2) << "no temporary file may be left behind";

    for (const auto& input : { a, b })
    {
        // Each good input is rendered once more by itself with the same setting, into the parent
        // folder so that the count of files in "out" stays true. A difference of 0.0 asks for
        // identical samples, whatever ran beside the file in the batch, and the length check keeps
        // two empty results from passing.
        const auto single = folder.getChildFile ("single-" + input.getFileNameWithoutExtension() + ".wav");
        ASSERT_EQ (runTool ({ input.getFullPathName(), single.getFullPathName(), "--set", "INPUT=-10" }).exitCode, 0);
        const auto batch = readSound (out.getChildFile (input.getFileNameWithoutExtension() + ".wav"));
        EXPECT_EQ (largestDifference (batch.audio, readSound (single).audio), 0.0f) << input.getFileName();
        EXPECT_GT (batch.audio.getNumSamples(), 0);
    }
}

TEST_F (RenderBatchTest, LoudnessOfKnownSignalsInTheSummaryAndTheJsonReport)
{
    const auto mono = write ("mono.wav", sine (1, -20.0f, 5.0));
    const auto stereo = write ("stereo.wav", sine (2, -20.0f, 5.0));
    juce::AudioBuffer<float> silence (2, 48000);
    silence.clear();
    const auto silent = write ("silent.wav", silence);
    const auto json = folder.getChildFile ("report.json");

    const auto run = runTool ({ mono.getFullPathName(), stereo.getFullPathName(), silent.getFullPathName(), "--out-dir", folder.getChildFile ("out").getFullPathName(), "--json", json.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto report = juce::JSON::parse (json);
    ASSERT_TRUE (report["files"].isArray()) << json.loadFileAsString();
    EXPECT_EQ ((int) report["totals"]["files"], 3);
    EXPECT_EQ ((int) report["totals"]["failed"], 0);

    // A sine's power lies 3 dB below its peak, so a tone peaking at -20 dBFS in one channel
    // measures about -23 LUFS. Loudness adds the power of the channels: the same tone in two of
    // them has twice the power, 3 dB more, and comes to -20 LUFS.
    const std::pair<const char*, double> known[] = { { "mono.wav", -23.0 }, { "stereo.wav", -20.0 } };
    for (const auto& [name, lufs] : known)
    {
        SCOPED_TRACE (name);
        const auto entry = fileEntry (report, name);
        const auto input = entry["loudness"]["input"];
        EXPECT_NEAR ((double) input["integratedLufs"], lufs, 0.1);
        EXPECT_NEAR ((double) input["truePeakDbtp"], -20.0, 0.1);
        EXPECT_FALSE ((bool) input["silent"]);

        // The file's line of the summary gives the same figures, rounded.
        const auto line = run.output.fromFirstOccurrenceOf ("ok " + juce::String (name), false, false).upToFirstOccurrenceOf ("\n", false, false);
        // The expected words are built from the report's own figures, not from the table above. A
        // measured -23.06 would pass the 0.1 tolerance but print as -23.1, so a text fixed at
        // -23.0 would fail without cause.
        for (const auto& text : { "in " + juce::String ((double) input["integratedLufs"], 1) + " LUFS",
                                  "out " + juce::String ((double) entry["loudness"]["output"]["integratedLufs"], 1) + " LUFS",
                                  "GR deepest " + juce::String ((double) entry["gainReduction"]["deepestDb"], 1) + " dB" })
            EXPECT_TRUE (line.contains (text)) << text << "\n"
                                               << run.output;

        // No --set is given in this run, so the report has to show the default INPUT value, as a
        // number and not as text.
        EXPECT_EQ (entry["settings"]["INPUT"], juce::var (-25.0));
        EXPECT_GT ((double) entry["realTimeFactor"], 1.0);
        EXPECT_NEAR ((double) entry["peak"]["inputDbfs"], -20.0, 0.01);
    }

    const auto silentLoudness = fileEntry (report, "silent.wav")["loudness"];
    for (const auto* side : { "input", "output" })
    {
        EXPECT_TRUE ((bool) silentLoudness[side]["silent"]) << side;
        // JSON null and an absent key both read as void here, so this check accepts either but
        // refuses a number of any size.
        EXPECT_TRUE (silentLoudness[side]["integratedLufs"].isVoid()) << "silence has no loudness, not a number that means nothing";
    }
    // The 48000 silent samples make up the 1.0 s in this line. In place of a LUFS figure each side
    // carries the word "silent".
    EXPECT_TRUE (run.output.contains ("ok silent.wav -> silent.wav  1.0 s, WAV 32-bit float -> WAV 32-bit float  in silent  out silent")) << run.output;
}

TEST_F (RenderBatchTest, LoudnessThatCannotBeMeasuredSaysWhyAndNonFiniteSamplesCountAsSilence)
{
    // One channel peaking at -6 dBFS has a power 3 dB lower, which gives the -9 LUFS expected at
    // the end of the test. Replacing three of its many samples with silence hardly moves that
    // figure, whereas a single NaN let into the sum would spoil the whole measurement.
    auto spiked = sine (1, -6.0f, 2.0);
    spiked.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
    spiked.setSample (0, 200, std::numeric_limits<float>::infinity());
    spiked.setSample (0, 300, -std::numeric_limits<float>::infinity());
    juce::AudioBuffer<float> silence (1, 96000);
    silence.clear();

    struct Case
    {
        const char* name;
        juce::AudioBuffer<float> audio;
        const char* state; // the summary's words and the JSON value
        int nonFinite;
        // The peak expected in the report, in dBFS. The value -1000.0 is a marker for "no peak"
        // and is not compared with anything the tool reports.
        double inputPeakDb;
    };
    // Each row reaches a different state. Loudness is measured in blocks of 0.4 s, so 0.35 s does
    // not fill even one. The tone at -90 dBFS comes to about -93 LUFS, under the absolute gate of
    // -70 LUFS, yet it is not silent and still has a peak. Only the first row has a loudness to
    // report.
    const Case cases[] = {
        { "spiked.wav", spiked, "measured", 3, -6.0 },
        { "short.wav", sine (1, -6.0f, 0.35), "too short to measure", 0, -6.0 },
        { "silent.wav", silence, "silent", 0, -1000.0 },
        { "quiet.wav", sine (1, -90.0f, 2.0), "below the gate", 0, -90.0 },
    };

    juce::StringArray arguments;
    // The four files go through one run, which also shows that a file without a loudness neither
    // fails the batch nor affects its neighbours. Later lookups go by name, so the order of the
    // results does not matter.
    for (const auto& c : cases)
        arguments.add (write (c.name, c.audio).getFullPathName());
    const auto json = folder.getChildFile ("report.json");
    arguments.addArray ({ "--out-dir", folder.getChildFile ("out").getFullPathName(), "--json", json.getFullPathName() });

    const auto run = runTool (arguments);
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto report = juce::JSON::parse (json);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto entry = fileEntry (report, c.name);
        const auto input = entry["loudness"]["input"];
        EXPECT_EQ (input["state"].toString(), c.state);
        EXPECT_EQ ((bool) input["silent"], juce::String (c.state) == "silent");
        // Both sides are compared as truth values, so the check works in two directions: a
        // measured file must have a figure, and the three other states must not have one.
        EXPECT_EQ (input["integratedLufs"].isVoid(), juce::String (c.state) != "measured");
        EXPECT_EQ ((int) entry["nonFiniteSamples"], c.nonFinite);
        // Digital silence has a peak of zero, which has no value in decibels, so its entry has to
        // be void. The other rows, including the one that is too short for a loudness, still need
        // a correct peak.
        if (c.inputPeakDb > -1000.0)
            EXPECT_NEAR ((double) entry["peak"]["inputDbfs"], c.inputPeakDb, 0.01) << "the peak of the finite samples";
        else
            EXPECT_TRUE (entry["peak"]["inputDbfs"].isVoid());

        const auto line = run.output.fromFirstOccurrenceOf ("ok " + juce::String (c.name), false, false).upToFirstOccurrenceOf ("\n", false, false);
        if (juce::String (c.state) != "measured")
            EXPECT_TRUE (line.contains ("in " + juce::String (c.state))) << run.output;
        // An equality rather than a plain search, so the note must appear for the spiked file and
        // must be absent from the lines of the other three.
        EXPECT_EQ (line.contains ("3 non-finite samples"), c.nonFinite == 3) << run.output;
    }

    // An unmeasurable input never reads as a level: the spiked tone has its tone's loudness.
    EXPECT_NEAR ((double) fileEntry (report, "spiked.wav")["loudness"]["input"]["integratedLufs"], -9.0, 0.2);
}

// Puts four entries in a folder, of which one may be rendered. Exit code 0 together with a total
// of one file shows that the other three are passed over and not counted as failures.
TEST_F (RenderBatchTest, AFolderBatchTakesOnlyVisibleRegularFiles)
{
    const auto in = folder.getChildFile ("in");
    in.createDirectory();
    ASSERT_TRUE (writeSound (in.getChildFile ("take.wav"), drums (1, 0.3), SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    // The content is a valid recording, so only the leading dot of the name can keep it out of the
    // batch. The name has the form of a temporary file that an earlier render left behind.
    ASSERT_TRUE (writeSound (in.getChildFile (".take.wav.0123.partial.wav"), drums (1, 0.3), SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    ASSERT_EQ (mkfifo (in.getChildFile ("pipe.wav").getFullPathName().toRawUTF8(), 0600), 0) << "would block a reader for ever";
    // The link's target is never created, so following it leads to no file, although the folder
    // listing does contain the name.
    ASSERT_TRUE (in.getChildFile ("gone.wav").createSymbolicLink (in.getChildFile ("nowhere.wav"), true));
    const auto run = runTool ({ in.getFullPathName(), "--out-dir", folder.getChildFile ("out").getFullPathName() });
    EXPECT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("1 file: 1 rendered")) << run.output;
    EXPECT_EQ (folder.getChildFile ("out").getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles), 1);
}

TEST_F (RenderBatchTest, NamesThatAreNotUtf8AreRenderedUnderTheirOwnBytes)
{
    // A Latin-1 name, an overlong encoding of "/" and a stray continuation byte: each is
    // listed, rendered to an output named from its own bytes, and shown with \xNN.
    const auto in = folder.getChildFile ("in"), out = folder.getChildFile ("out"), plots = folder.getChildFile ("plots");
    in.createDirectory();
    // A \x escape takes in as many hexadecimal digits as follow it. These names work because the
    // letters after the escapes, "l" and "s", are not such digits; a name like "\x80data" would be
    // read differently and would need its literal split in two.
    const std::string names[] = { "caf\xe9", "over\xc0\xaflong", "\x80stray" };
    for (const auto& name : names)
    {
        // The sound is first written under a plain name and then moved with the C library's
        // rename, which takes the path as raw bytes. A juce::String holds Unicode text and could
        // not carry these names unchanged. The move also frees "next.wav" for the next pass.
        ASSERT_TRUE (writeSound (in.getChildFile ("next.wav"), drums (1, 0.3), SF_FORMAT_WAV | SF_FORMAT_FLOAT));
        ASSERT_EQ (std::rename (in.getChildFile ("next.wav").getFullPathName().toRawUTF8(), (in.getFullPathName().toStdString() + "/" + name + ".wav").c_str()), 0);
    }

    const auto json = folder.getChildFile ("report.json");
    const auto run = runTool ({ in.getFullPathName(), "--out-dir", out.getFullPathName(), "--plot-dir", plots.getFullPathName(), "--json", json.getFullPathName(), "--format", "flac" });
    EXPECT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("3 files: 3 rendered")) << run.output;
    EXPECT_TRUE (run.output.contains ("ok caf\\xE9.wav -> caf\\xE9.flac")) << run.output;
    EXPECT_TRUE (run.output.contains ("ok over\\xC0\\xAFlong.wav")) << run.output;

    for (const auto& name : names)
    {
        // The word "struct" is required, because the function stat hides the type of the same
        // name.
        struct stat status
        {
        };
        // Output and plot are looked up by the exact bytes of the input's name, so a file written
        // under the escaped spelling from the summary would not be found. The size limit rules out
        // an empty file.
        EXPECT_EQ (stat ((out.getFullPathName().toStdString() + "/" + name + ".flac").c_str(), &status), 0) << name;
        EXPECT_GT (status.st_size, 1000) << name;
        EXPECT_EQ (stat ((plots.getFullPathName().toStdString() + "/" + name + ".png").c_str(), &status), 0) << name;
    }
    const auto report = juce::JSON::parse (json.loadFileAsString());
    EXPECT_TRUE (report.isObject()) << "the report stays valid JSON";
    // After C++ unescaping this searches for caf\\xE9.wav with two backslashes. That is how JSON
    // writes the single backslash of the name shown in the summary, so a parser gets the same text
    // back.
    EXPECT_TRUE (json.loadFileAsString().contains ("caf\\\\xE9.wav")) << json.loadFileAsString();

    // Listed and removed by their bytes: JUCE's own folder listing cannot read such names.
    int outputs = 0;
    // All three folders are emptied, not just counted, so that the recursive deletion of the
    // private home at the end of the process, which goes through JUCE, does not meet these names.
    for (const auto& dir : { in, out, plots })
    {
        auto* listing = opendir (dir.getFullPathName().toRawUTF8());
        ASSERT_NE (listing, nullptr);
        while (const auto* entry = readdir (listing))
            if (std::strcmp (entry->d_name, ".") != 0 && std::strcmp (entry->d_name, "..") != 0)
            {
                // Only entries of the output folder are counted; each is counted before it is
                // unlinked, and a leftover temporary file would raise the total above three.
                outputs += dir == out ? 1 : 0;
                ::unlink ((dir.getFullPathName().toStdString() + "/" + entry->d_name).c_str());
            }
        closedir (listing);
    }
    EXPECT_EQ (outputs, 3) << "three outputs and no temporary file";
}

TEST_F (RenderBatchTest, AStopSignalEndsTheBatchCleanly)
{
    // Long enough that the batch is still rendering when the signal comes.
    const auto in = folder.getChildFile ("in");
    in.createDirectory();
    // Four files with two jobs mean that at least two inputs are still waiting when the signal
    // arrives, so the test covers queued files as well as those being rendered.
    for (auto name : { "a.wav", "b.wav", "c.wav", "d.wav" })
        ASSERT_TRUE (writeSound (in.getChildFile (name), drums (2, 60.0), SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    const auto out = folder.getChildFile ("out");
    const auto json = folder.getChildFile ("report.json");

    for (const int signal : { SIGINT, SIGTERM })
    {
        SCOPED_TRACE (signal);
        // Clears what the previous pass may have left. An old partial file would end the wait
        // below at once, before the new process had begun to render.
        out.deleteRecursively();
        StartedTool tool ({ in.getFullPathName(), "--out-dir", out.getFullPathName(), "--jobs", "2", "--json", json.getFullPathName() });
        // The partial file is the sign that rendering is under way. A signal sent earlier could
        // reach the process during its start-up, and the test would then say nothing about
        // stopping a render.
        ASSERT_TRUE (tool.waitForFileIn (out, "*.partial")) << "the render never began";
        tool.signal (signal);
        const auto run = tool.finish();

        // The shell's convention for a process ended by a signal: SIGINT is 2 and gives 130,
        // SIGTERM is 15 and gives 143.
        EXPECT_EQ (run.exitCode, 128 + signal) << run.output;
        // The count takes in the inputs that no job had started as well as the ones cut short, so
        // every file of the batch is accounted for.
        EXPECT_TRUE (run.output.contains (", 4 interrupted;")) << run.output;
        EXPECT_TRUE (run.output.contains ("INTERRUPTED")) << run.output;
        EXPECT_EQ (out.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << "no temporary file is left behind";
        EXPECT_EQ ((int) juce::JSON::parse (json)["totals"]["interrupted"], 4);
    }
}

TEST_F (RenderBatchTest, GainReductionOfACompressedLeftChannelIsNotMissed)
{
    // A loud left channel, a silent right one, and no link between them: the
    // plug-in's meter shows the right channel, which does nothing.
    auto audio = sine (2, -3.0f, 2.0);
    audio.clear (1, 0, audio.getNumSamples());
    const auto input = write ("left.wav", audio);
    const auto json = folder.getChildFile ("left.json");

    // INPUT=0 lies 25 above the default of -25, which drives the loud channel far enough for the
    // reduction of more than 10 dB expected below.
    const auto run = runTool ({ input.getFullPathName(), folder.getChildFile ("left-out.wav").getFullPathName(), "--set", "INPUT=0", "--set", "HPF=0", "--json", json.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto gr = juce::JSON::parse (json)["files"][0]["gainReduction"];
    EXPECT_GT ((double) gr["deepestDbPerChannel"][0], 10.0);
    EXPECT_LT ((double) gr["deepestDbPerChannel"][1], 0.5);
    // The overall figure has to come from the channel with the deeper reduction. Taken from the
    // silent right channel it would be below 0.5 dB, and an average of the two would also differ
    // from the left channel's value.
    EXPECT_EQ (gr["deepestDb"], gr["deepestDbPerChannel"][0]);
    EXPECT_GT ((double) gr["meanDb"], 5.0);
    EXPECT_TRUE (run.output.contains ("deepest GR      " + juce::String ((double) gr["deepestDb"], 1) + " dB (L ")) << run.output;
}

TEST_F (RenderBatchTest, PlotIsAPictureOfTheStatedSizeInTheSkinOfTheRender)
{
    const auto input = write ("drums.wav", drums (2, 1.5));

    std::map<juce::String, juce::Colour> corners;
    for (const auto* mode : { "vintage", "modern" })
    {
        const auto plot = folder.getChildFile (juce::String (mode) + ".png");
        // Both passes write to the same out.wav, so the second one also shows that an existing
        // output, unlike an input, may be replaced. The plots get separate names from the mode.
        const auto run = runTool ({ input.getFullPathName(), folder.getChildFile ("out.wav").getFullPathName(), "--set", "INPUT=-5", "--mode", mode, "--plot", plot.getFullPathName(), "--plot-size", "900x500" });
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto image = juce::ImageFileFormat::loadFrom (plot);
        ASSERT_TRUE (image.isValid()) << mode;
        EXPECT_EQ (image.getWidth(), 900);
        EXPECT_EQ (image.getHeight(), 500);

        // Every second pixel in each direction is looked at, which makes 450 x 250 = 112500
        // samples. The limit below is 900 x 500 / 8 = 56250, so more than half of the samples must
        // differ from the corner pixel, which stands for the background.
        std::set<juce::uint32> colours;
        int painted = 0;
        const auto background = image.getPixelAt (0, 0);
        for (int y = 0; y < image.getHeight(); y += 2)
            for (int x = 0; x < image.getWidth(); x += 2)
            {
                const auto c = image.getPixelAt (x, y);
                colours.insert (c.getARGB());
                painted += c != background ? 1 : 0;
            }
        EXPECT_GT (colours.size(), 50u) << mode << ": traces, text and axes, not a blank picture";
        EXPECT_GT (painted, image.getWidth() * image.getHeight() / 8) << mode;
        corners[mode] = background;
    }
    EXPECT_NE (corners["vintage"], corners["modern"]) << "each skin has its own colours";
}

TEST_F (RenderBatchTest, ABatchDrawsAPlotPerInputWhileRenderingInParallel)
{
    juce::StringArray arguments;
    // Mono and stereo inputs take turns: i = 0 gives one channel, i = 1 gives two. With twelve
    // jobs for twelve files, each input can have a job of its own, so several plots may be drawn
    // at the same moment.
    for (int i = 0; i < 12; ++i)
        arguments.add (write ("take" + juce::String (i) + ".wav", drums (1 + i % 2, 0.3)).getFullPathName());
    const auto plots = folder.getChildFile ("plots");
    arguments.addArray ({ "--out-dir", folder.getChildFile ("out").getFullPathName(), "--plot-dir", plots.getFullPathName(), "--jobs", "12", "--plot-size", "640x360", "--mode", "vintage" });

    const auto run = runTool (arguments);
    ASSERT_EQ (run.exitCode, 0) << run.output;
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE (juce::ImageFileFormat::loadFrom (plots.getChildFile ("take" + juce::String (i) + ".png")).isValid()) << i;
    // The exact count also catches a temporary file left beside the plots, which the loop above
    // would not notice.
    EXPECT_EQ (plots.getNumberOfChildFiles (juce::File::findFiles), 12);
}

TEST_F (RenderBatchTest, EveryReadableFormatRendersLikeTheOriginal)
{
    const auto original = drums (2, 0.5);
    const auto reference = folder.getChildFile ("reference.wav");
    ASSERT_EQ (runTool ({ write ("original.wav", original).getFullPathName(), reference.getFullPathName() }).exitCode, 0);
    // The yardstick is the render of the float original, not the original itself, because the tool
    // changes the sound. What remains between the two renders comes from the format in which the
    // input was stored.
    const auto expected = readSound (reference).audio;

    struct Case
    {
        const char* name;
        int format;
        float tolerance; // largest sample difference; 0 for lossy formats, compared by level
        const char* summary;
    };
    // The tolerances are wider than one step of the format, because the rounding happens before
    // the processing, which can enlarge it. A 16-bit step is about 3e-5 and 2e-3 is some 65 of
    // them; a 24-bit step is about 1.2e-7 and 1e-5 is some 80. Doubles hold each float sample
    // exactly, so that row has the tightest limit.
    const Case cases[] = {
        { "pcm16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2e-3f, "WAV 16-bit" },
        { "pcm24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1e-5f, "WAV 24-bit" },
        { "double.wav", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 1e-6f, "WAV 64-bit float" },
        { "pcm16.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2e-3f, "AIFF 16-bit" },
        { "pcm24.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 1e-5f, "FLAC 24-bit" },
        { "vorbis.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 0.0f, "Ogg Vorbis" },
        { "opus.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 0.0f, "Opus" },
        { "layer3.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 0.0f, "MP3" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto input = write (c.name, original, c.format);
        // The whole input name is kept in front of ".out.wav", so that pcm16.wav and pcm16.aiff
        // get different outputs.
        const auto output = folder.getChildFile (juce::String (c.name) + ".out.wav");
        const auto run = runTool ({ input.getFullPathName(), output.getFullPathName() });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.contains (juce::String ("formats         ") + c.summary + " -> WAV 32-bit float")) << run.output;

        const auto rendered = readSound (output).audio;
        if (c.tolerance > 0.0f)
        {
            EXPECT_LE (largestDifference (rendered, expected), c.tolerance);
        }
        else
        {
            // Lossy codecs may pad or shift the signal and do not keep the waveform, so samples
            // cannot be compared one by one. The length may differ by a tenth, 2400 samples for an
            // expected 24000, and the level by 1 dB.
            EXPECT_NEAR (rendered.getNumSamples(), expected.getNumSamples(), expected.getNumSamples() / 10);
            EXPECT_NEAR (rmsDb (rendered), rmsDb (expected), 1.0);
        }
    }
}

TEST_F (RenderBatchTest, EveryOfferedOutputFormatReadsBack)
{
    const auto input = write ("in.wav", drums (2, 0.4));
    const auto floatOutput = folder.getChildFile ("float.wav");
    ASSERT_EQ (runTool ({ input.getFullPathName(), floatOutput.getFullPathName() }).exitCode, 0);
    // A float render of the same input serves as the reference, so the differences below come from
    // the output format alone. It also fixes what the tool writes for a .wav name when no --format
    // is given.
    const auto expected = readSound (floatOutput);
    EXPECT_EQ (expected.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);

    struct Case
    {
        const char* output;
        const char* format; // --format, or null for the output's extension
        int sndfileFormat;
        float tolerance;
    };
    // Tolerances are in steps of the format: 1/8388608 for 24 bits and 1/32768 for 16 bits. The
    // last row sets the option against the extension, and the option has to win: the file is FLAC
    // inside although its name ends in .wav.
    const Case cases[] = {
        { "out24.wav", "wav24", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2.0f / 8388608.0f },
        { "out16.wav", "wav16", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2.5f / 32768.0f }, // dither: up to two steps
        { "out.flac", nullptr, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 2.0f / 8388608.0f },
        { "out.aiff", nullptr, SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 2.0f / 8388608.0f },
        { "flac-by-option.wav", "flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 2.0f / 8388608.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.output);
        juce::StringArray args { input.getFullPathName(), folder.getChildFile (c.output).getFullPathName() };
        if (c.format != nullptr)
            args.addArray ({ "--format", c.format });
        const auto run = runTool (args);
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto sound = readSound (folder.getChildFile (c.output));
        EXPECT_EQ (sound.format, c.sndfileFormat);
        EXPECT_EQ (sound.sampleRate, 48000);
        EXPECT_LE (largestDifference (sound.audio, expected.audio), c.tolerance);
    }

    // A batch takes the format's extension.
    const auto run = runTool ({ input.getFullPathName(), "--out-dir", folder.getChildFile ("flacs").getFullPathName(), "--format", "flac" });
    // Here the caller names only a folder, so the tool makes up the file name itself and in.wav
    // has to become in.flac.
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_EQ (readSound (folder.getChildFile ("flacs/in.flac")).format, SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
}

TEST_F (RenderBatchTest, RefusesToOverwriteAnInputAndAmbiguousBatchesBeforeAnyWork)
{
    const auto audio = drums (1, 0.3);
    const auto input = write ("take.wav", audio);
    folder.getChildFile ("a").createDirectory();
    folder.getChildFile ("b").createDirectory();
    // The two inputs differ in folder and extension but share the name "take". A batch names its
    // outputs after the input with the output format's extension, so both would land on
    // out/take.wav.
    const auto first = write ("a/take.wav", audio), second = write ("b/take.flac", audio, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    const auto out = folder.getChildFile ("out");
    const auto preset = folder.getChildFile ("mine.preset");
    ASSERT_TRUE (preset.replaceWithText ("<Parameters/>")); // the paths are checked before the preset loads

    struct Case
    {
        const char* what;
        juce::StringArray arguments;
        juce::String message;
    };
    // The path "out" is used as a file in the single renders and as a folder in the batches. That
    // works because it does not exist at the start and each refusal has to leave it that way.
    const Case cases[] = {
        { "output is the input", { input.getFullPathName(), input.getFullPathName() }, "would overwrite the input '" + input.getFullPathName() + "'" },
        { "output is the input by another name", { input.getFullPathName(), folder.getChildFile ("a/../take.wav").getFullPathName() }, "would overwrite the input" },
        { "batch into the inputs' folder", { input.getFullPathName(), "--out-dir", folder.getFullPathName() }, "would overwrite the input" },
        { "two inputs, one name", { first.getFullPathName(), second.getFullPathName(), "--out-dir", out.getFullPathName() }, "two inputs would both be written to '" + out.getChildFile ("take.wav").getFullPathName() + "'" },
        { "one plot for a batch", { first.getFullPathName(), "--out-dir", out.getFullPathName(), "--plot", "p.png" }, "--plot draws one input; use --plot-dir DIR for a batch" },
        { "plot onto an input", { input.getFullPathName(), "x.wav", "--plot", input.getFullPathName() }, "would overwrite the input" },
        { "JSON onto an input", { input.getFullPathName(), out.getFullPathName(), "--json", input.getFullPathName() }, "JSON report '" + input.getFullPathName() + "' would overwrite the input" },
        { "JSON onto a batch input", { first.getFullPathName(), "--out-dir", out.getFullPathName(), "--json", folder.getChildFile ("b/../a/take.wav").getFullPathName() }, "would overwrite the input" },
        { "plot onto the output", { input.getFullPathName(), out.getFullPathName(), "--plot", out.getFullPathName() }, "the output and the plot would both be written to" },
        { "JSON onto the output", { input.getFullPathName(), out.getFullPathName(), "--json", out.getFullPathName() }, "the output and the JSON report would both be written to" },
        { "JSON onto a batch output", { first.getFullPathName(), "--out-dir", out.getFullPathName(), "--json", out.getChildFile ("take.wav").getFullPathName() }, "the output and the JSON report would both be written to" },
        { "output onto the preset", { input.getFullPathName(), preset.getFullPathName(), "--preset", preset.getFullPathName() }, "would overwrite the preset '" + preset.getFullPathName() + "'" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto run = runTool (c.arguments);
        expectRefusal (run, c.message);
        // Code 2 marks a command that was refused as a whole, as opposed to 1 for a batch in which
        // some file failed.
        EXPECT_EQ (run.exitCode, 2);
        // The input is read again after each case. It was stored as 32-bit float, so an untouched
        // file gives back exactly the generated samples and the difference must be zero.
        EXPECT_EQ (largestDifference (readSound (input).audio, audio), 0.0f);
        EXPECT_FALSE (out.exists()) << "refused before any work";
    }
}
} // namespace
