// halcyon-render end to end: a real render, and one clear line plus a non-zero
// exit code for every kind of bad input, never touching an existing output.

#include "RenderToolSupport.h"
#include "TestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using halcyon::test::expectRefusal;
using halcyon::test::runTool;

/** A spoken word from Debian's alsa-utils when present, else a synthetic drum loop. */
juce::File realRecordingOrDrums (const juce::File& folder)
{
    // The file returned may lie outside the folder, so callers must neither change it nor count on
    // finding it in their scratch folder.
    const juce::File voice ("/usr/share/sounds/alsa/Front_Center.wav");
    if (voice.existsAsFile())
        return voice;

    // Two seconds of mono at 48 kHz: the phase below restarts every 12000 samples, which gives
    // eight hits a quarter of a second apart.
    auto file = folder.getChildFile ("drums.wav");
    juce::AudioBuffer<float> audio (1, 48000 * 2);
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        // Seconds since the current hit began. Sample 18000, for example, is 6000 samples into the
        // second hit, so the phase is 0.125 s and the envelope has fallen to exp (-3.75), about
        // 0.02.
        const auto phase = (float) (i % 12000) / 48000.0f;
        audio.setSample (0, i, 0.9f * std::exp (-phase * 30.0f) * std::sin (6.2831853f * 70.0f * phase));
    }
    juce::WavAudioFormat wav;
    // The writer owns the stream and completes the WAV header when it is destroyed on return, so
    // the caller gets a finished file.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 24, {}, 0));
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    return file;
}

class RenderToolTest : public testing::Test
{
protected:
    // googletest builds a new fixture object for each test, so makeScratchFolder is called anew
    // for each one and the fixed file names below can be reused.
    juce::File folder = halcyon::test::makeScratchFolder ("render");
};

TEST_F (RenderToolTest, CompressesARecordingAndReportsWhatItDid)
{
    const auto input = realRecordingOrDrums (folder);
    const auto output = folder.getChildFile ("out.wav");

    const auto run = runTool ({ input.getFullPathName(), output.getFullPathName(), "--set", "INPUT=-10", "--block", "256" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    for (const auto* field : { "input peak", "output peak", "deepest GR", "real-time factor", "Input -10.0 dB" })
        EXPECT_TRUE (run.output.contains (field)) << field << "\n"
                                                  << run.output;

    // Takes the number that follows the label and ignores any text after it. Without the label the
    // string is empty and reads as 0, so a missing field fails the next check as well.
    const auto gr = run.output.fromFirstOccurrenceOf ("deepest GR", false, false).trim().getFloatValue();
    EXPECT_GT (gr, 1.0f) << "INPUT -10 must show gain reduction\n"
                         << run.output;

    juce::WavAudioFormat wav;
    // The argument true makes JUCE delete the stream when no reader can be made from it; otherwise
    // the reader owns it.
    std::unique_ptr<juce::AudioFormatReader> in (wav.createReaderFor (new juce::FileInputStream (input), true));
    std::unique_ptr<juce::AudioFormatReader> out (wav.createReaderFor (new juce::FileInputStream (output), true));
    ASSERT_NE (out, nullptr);
    // The synthetic loop is 24-bit integer, so a tool that copied the sample format of its input
    // would fail here.
    EXPECT_EQ (out->bitsPerSample, 32u);
    EXPECT_TRUE (out->usesFloatingPointData);
    // The lengths must match to the sample. The loop's 96000 samples are exactly 375 blocks of
    // 256, but a recording need not end on a block boundary, so a last block padded to full size
    // would show here.
    EXPECT_EQ (out->lengthInSamples, in->lengthInSamples);
    EXPECT_EQ (out->sampleRate, in->sampleRate);
    EXPECT_EQ (out->numChannels, in->numChannels);

    // The loop lies in the folder beside out.wav and makes two files, while the installed
    // recording lies elsewhere and leaves only out.wav. Hidden files are counted too.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), input.isAChildOf (folder) ? 2 : 1)
        << "no temporary file may be left behind";
}

TEST_F (RenderToolTest, FactoryPresetSetsItsValuesAndSettingsOverrideThem)
{
    const auto input = realRecordingOrDrums (folder);
    const auto output = folder.getChildFile ("destroyed.wav");

    // MIX is given both a preset and a setting of its own. The report must show the 50 % asked
    // for, next to values that no argument here names and that must therefore come from the
    // preset.
    const auto run = runTool ({ input.getFullPathName(), output.getFullPathName(), "--preset", "Drum Destroyer", "--set", "MIX=50" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    for (const auto* field : { "preset          Drum Destroyer", "Input -34.3 dB", "Slope 1.78", "Mismatch 100 %", "Pad -4 dB", "Mode Vintage", "Mix 50 %", "Release 48.5 ms" })
        EXPECT_TRUE (run.output.contains (field)) << field << "\n"
                                                  << run.output;

    const auto listing = runTool ({ "--list-presets" });
    EXPECT_EQ (listing.exitCode, 0);
    // The two leading spaces and the newline pin the end of the entry, so a longer name that
    // merely starts like this one does not pass. The ampersand must be printed as itself.
    EXPECT_TRUE (listing.output.contains ("  Rim Clap Limited & wide\n")) << listing.output;
}

TEST_F (RenderToolTest, LayoutsDecideTheOutputChannels)
{
    const auto input = realRecordingOrDrums (folder);
    // The loop has one channel, so both two-channel rows also show that the layout, not the input,
    // decides the output width.
    const std::pair<const char*, unsigned int> layouts[] = { { "mono", 1 }, { "mono-stereo", 2 }, { "stereo", 2 } };

    for (const auto& [layout, channels] : layouts)
    {
        // Each layout writes a file of its own, so no result can be mistaken for one left by the
        // round before.
        const auto output = folder.getChildFile (juce::String (layout) + ".wav");
        const auto run = runTool ({ input.getFullPathName(), output.getFullPathName(), "--layout", layout, "--mode", "vintage" });
        ASSERT_EQ (run.exitCode, 0) << layout << "\n"
                                    << run.output;

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> out (wav.createReaderFor (new juce::FileInputStream (output), true));
        ASSERT_NE (out, nullptr);
        EXPECT_EQ (out->numChannels, channels) << layout;
        EXPECT_TRUE (run.output.contains ("Mode Vintage")) << run.output;
    }
}

TEST_F (RenderToolTest, RefusesBadInputWithOneClearLineAndKeepsAnExistingOutput)
{
    const auto input = realRecordingOrDrums (folder);
    const auto existing = folder.getChildFile ("keep.wav");
    // Plain text stands in for the earlier output: any write by the tool, even a partial one,
    // changes what is read back after each case.
    existing.replaceWithText ("precious");

    const auto notAudio = folder.getChildFile ("notes.wav");
    notAudio.replaceWithText ("this is not audio");
    folder.getChildFile ("notes.preset").replaceWithText ("<Parameters presetName=");

    // Inputs that would block a reader for ever, or that no open can follow.
    const auto fifo = folder.getChildFile ("fifo.wav");
    // Opening a FIFO for reading waits until someone opens it for writing, which nobody does here.
    // The tool has to look at the file type before it opens the input.
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto loop = folder.getChildFile ("loop.wav");
    // The link points at its own path, so resolving it can never reach a file.
    ASSERT_TRUE (loop.createSymbolicLink (loop, true));

    const auto in = input.getFullPathName();
    const auto out = existing.getFullPathName();

    // 2: refused before any work; 1: the render of the file failed.
    struct Case
    {
        const char* what;
        // What follows the program name; runTool puts the program in front.
        juce::StringArray arguments;
        // Only a part of the line, so paths and other changing text can stay out of it.
        const char* message;
        int exitCode;
    };
    // Each row has one fault and is otherwise acceptable. Two of them catch lenient number
    // parsing: 0x1p3 is 8 and would lie within 0 to 10, and 0x10 would read as 0, within -50 to 0,
    // if parsing stopped at the x.
    const Case cases[] = {
        { "missing input", { folder.getChildFile ("nope.wav").getFullPathName(), out }, "no such file", 2 },
        { "input is a FIFO", { fifo.getFullPathName(), out }, "': not a regular file", 2 },
        { "input is a link loop", { loop.getFullPathName(), out }, "': too many levels of symbolic links", 2 },
        { "input is a folder", { folder.getFullPathName(), out }, "it is a folder; render a folder with --out-dir DIR", 2 },
        { "unreadable input", { notAudio.getFullPathName(), out }, "not an audio file this tool reads (WAV, AIFF, FLAC, Ogg Vorbis, Opus or MP3)", 1 },
        { "unknown parameter", { in, out, "--set", "ATTACK=3" }, "unknown parameter ID 'ATTACK'; valid IDs: INPUT SLOPE RELEASE HPF OUTPUT MIX METER PAD OUTTRIM MODE", 2 },
        { "value out of range", { in, out, "--set", "OUTTRIM=20" }, "out of range (-12 to 12 dB)", 2 },
        { "choice out of range", { in, out, "--set", "METER=3" }, "out of range (0 to 2)", 2 },
        { "value not a number", { in, out, "--set", "INPUT=loud" }, "is not a plain decimal number (-50 to 0 dB)", 2 },
        { "nan", { in, out, "--set", "SLOPE=nan" }, "is not a plain decimal number (0 to 10)", 2 },
        { "hexadecimal float", { in, out, "--set", "SLOPE=0x1p3" }, "is not a plain decimal number (0 to 10)", 2 },
        { "hexadecimal in range of its digits", { in, out, "--set", "INPUT=0x10" }, "is not a plain decimal number (-50 to 0 dB)", 2 },
        { "unwritable output", { in, folder.getChildFile ("missing/out.wav").getFullPathName() }, "cannot write output", 2 },
        { "output is a folder", { in, folder.getFullPathName() }, "it is a folder", 2 },
        { "bad block size", { in, out, "--block", "0" }, "--block must be a whole number", 2 },
        { "bad layout", { in, out, "--layout", "quad" }, "--layout must be mono, mono-stereo or stereo", 2 },
        { "missing output", { in }, "expected an input and an output file, or inputs and --out-dir DIR", 2 },
        { "unknown preset", { in, out, "--preset", "drum destroy" }, "unknown preset \"drum destroy\"; closest: \"Drum Destroyer\"", 2 },
        { "bad preset file", { in, out, "--preset", notAudio.getFullPathName().replace (".wav", ".preset") }, "Unable to load preset: Unable to load the following preset: \"", 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto run = runTool (c.arguments);
        expectRefusal (run, c.message);
        EXPECT_EQ (run.exitCode, c.exitCode) << run.output;
        // Checked after every case, also those that never name this file. Once one case damages it
        // all later ones fail too, so the first trace names the culprit.
        EXPECT_EQ (existing.loadFileAsString(), "precious");
    }
}

TEST_F (RenderToolTest, AnUnreadableInputIsCalledSoNotAFormatProblem)
{
    // Permission bits do not stop root from reading, so the chmod below would lock nothing.
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file";

    // A copy is locked because the recording may be an installed system file, whose permissions
    // must stay as they are.
    const auto locked = folder.getChildFile ("locked.wav");
    ASSERT_TRUE (realRecordingOrDrums (folder).copyFileTo (locked));
    ASSERT_EQ (chmod (locked.getFullPathName().toRawUTF8(), 0), 0);

    const auto run = runTool ({ locked.getFullPathName(), folder.getChildFile ("out.wav").getFullPathName() });
    expectRefusal (run, "cannot read input '" + locked.getFullPathName() + "': permission denied");
    // The path names an existing regular file, so the refusal counts as a failed render (1) and
    // not as a bad argument (2).
    EXPECT_EQ (run.exitCode, 1);
}
} // namespace
