// Both tools as a hostile user runs them: a device, a FIFO or a pipe as an output, a
// full disk, a closed or full standard output, a hang-up or a reader that went away in
// the middle of a batch, and arguments the tools must refuse rather than guess at.
// Each case is a shell script run in the case's own folder; it prints SURVIVED when what
// was there before (a device node, a FIFO, an old file) is still what it was.

#include "RenderToolSupport.h"
#include "TestSupport.h"
#include "processor/HalcyonC480Processor.h"

#include <gtest/gtest.h>

namespace
{
using namespace halcyon::test;

// What a case needs from the machine beyond the tools. The test body uses it to skip a case it
// cannot set up, to mount the small disk, and to choose between plain bash and bash under `unshare
// -m`. The need for a display is not listed here, because the test reads that from the script
// text.
enum class Needs
{
    // Runs in plain bash, as whatever user started the tests.
    nothing,
    root // a private mount namespace: device nodes and a small disk of its own
};

// One row of the table below. Exit code, message and survival are checked separately, so a tool
// that gives the right error but has already destroyed the old file still fails.
struct HostileCase
{
    // Also becomes the googletest name, with an underscore for every character that is not a
    // letter or digit, so two names must differ in more than punctuation.
    const char* name;
    Needs needs;
    // Bash, not plain sh, since one case reads PIPESTATUS. A script whose last command is not the
    // tool must save the tool's status in `rc` itself, as the cases with a pipe or a closing
    // `wait` do; otherwise the status of its last command counts.
    const char* script; // $R and $S are the tools ($S needs a display); ./small is a 64 KiB disk for `root` cases
    // What the shell reports: 128 plus the signal number where a signal ends the run, so 141 is
    // SIGPIPE (128 + 13) and 129 is SIGHUP (128 + 1). Do not use 99, which the test's own setup
    // returns when it fails.
    int exitCode;
    // A plain substring of the run's output. It may stop short of a part that varies, such as the
    // path after "cannot write '".
    const char* message;
    // Runs in the same shell straight after the script, so for `root` cases it still sees the
    // small disk before the mount goes away.
    const char* survives; // a shell test of what must still be there
};

// The cases' shared fixtures: in.wav (1 s stereo), short.wav (0.05 s), three.wav (3
// channels), wide.wav (65 channels) and many/ (300 copies of short.wav).
const HostileCase cases[] = {
    { "a device as OUT is refused, never replaced", Needs::root, "mknod small/null c 1 3; $R in.wav small/null", 2, "it is not a regular file, and a sound file must be one", "[ -c small/null ]" },
    { "a FIFO as OUT is refused without blocking", Needs::nothing, "mkfifo out.wav; timeout 20 $R in.wav out.wav", 2, "it is not a regular file", "[ -p out.wav ]" },
    { "a JSON report goes into a device in place", Needs::root, "mknod small/null c 1 3; $R in.wav out.wav --json small/null", 0, "Rendered in.wav -> out.wav", "[ -c small/null ] && [ -s out.wav ]" },
    { "a full device fails the JSON report", Needs::root, "mknod small/full c 1 7; $R in.wav out.wav --json small/full", 1, "cannot write '", "[ -c small/full ]" },
    { "a plot goes into a FIFO in place", Needs::nothing, "mkfifo plot.png; timeout 20 cat plot.png > got.png & $R in.wav out.wav --plot plot.png; rc=$?; wait", 0, "Rendered", "[ -p plot.png ] && [ \"$(head -c 4 got.png | tail -c 3)\" = PNG ]" },
    { "a full disk fails the render and keeps the old file", Needs::root, "printf old > small/out.wav; $R in.wav small/out.wav", 1, "write error (disk full?)", "[ \"$(cat small/out.wav)\" = old ] && [ \"$(ls -A small)\" = out.wav ]" },
    { "a file whose last bytes do not fit fails and leaves nothing", Needs::root, "dd if=/dev/zero of=small/fill bs=4k count=12 2>/dev/null; $R short.wav small/out.wav", 1, "write error (disk full?)", "[ \"$(ls -A small)\" = fill ]" },
    { "a full disk fails the JSON report and leaves nothing", Needs::root, "dd if=/dev/zero of=small/fill bs=4k 2>/dev/null; $R in.wav out.wav --json small/r.json", 1, "cannot write '", "[ \"$(ls -A small)\" = fill ]" },
    { "a closed standard output does not hang a batch", Needs::nothing, "timeout 60 $R many --out-dir out >&- 2>&-", 0, "", "[ \"$(ls out | wc -l)\" = 300 ]" },
    { "a full standard output is an error", Needs::nothing, "$R in.wav out.wav >/dev/full", 1, "cannot write to standard output: no space left on device", "[ -s out.wav ]" },
    { "a reader that went away stops the batch cleanly", Needs::nothing, "$R many --out-dir out --jobs 1 --json r.json | head -c 10 >/dev/null; rc=${PIPESTATUS[0]}", 141, "", "[ -s r.json ] && [ -z \"$(ls -A out | grep partial)\" ] && [ \"$(ls out | wc -l)\" -lt 300 ]" },
    { "a hang-up stops the batch cleanly", Needs::nothing, "$R many --out-dir out --jobs 1 --json r.json & p=$!; until [ -n \"$(ls out 2>/dev/null)\" ]; do sleep 0.005; done; kill -HUP $p; wait $p", 129, "interrupted", "[ -s r.json ] && [ -z \"$(ls -A out | grep partial)\" ]" },
    { "stale temporary files of ours are cleaned, fresh ones left", Needs::nothing, "mkdir out; touch -d '2 hours ago' out/.a.wav.0123456789abcdef.partial; touch out/.b.wav.0123456789abcdef.partial out/.c.wav.x.partial; "
                                                                                    "touch -d '2 hours ago' out/.c.wav.x.partial; $R short.wav --out-dir out",
      0,
      "1 rendered",
      "[ ! -e out/.a.wav.0123456789abcdef.partial ] && [ -e out/.b.wav.0123456789abcdef.partial ] && [ -e out/.c.wav.x.partial ]" },
    { "more than two channels are refused without a layout", Needs::nothing, "$R three.wav o.wav", 1, "3 channels; the processor takes 1 or 2", "[ ! -e o.wav ]" },
    { "more than 64 channels are not measured, not silent", Needs::nothing, "$R wide.wav o.wav --layout mono", 0, "input loudness  not measured", "[ -s o.wav ]" },
    { "a switch takes whole numbers only", Needs::nothing, "$R in.wav o.wav --set METER=1.5", 2, "value 1.5 for METER is not a whole number", "[ ! -e o.wav ]" },
    { "a choice takes whole numbers only", Needs::nothing, "$R in.wav o.wav --set PAD=0.5", 2, "value 0.5 for PAD is not a whole number", "[ ! -e o.wav ]" },
    { "OUT.ogg is an Ogg Vorbis file, not a WAV", Needs::nothing, "$R in.wav o.ogg", 0, "WAV 16-bit -> Ogg Vorbis", "[ \"$(head -c 4 o.ogg)\" = OggS ]" },
    { "OUT.mp3 is an MP3 file, not a WAV", Needs::nothing, "$R in.wav o.mp3", 0, "WAV 16-bit -> MP3", "[ \"$(head -c 1 o.mp3 | od -An -tx1 | tr -d ' ')\" = ff ]" },
    { "a user preset is found by the name the list shows", Needs::nothing, "$R --list-presets | grep -x '  My Drums' && $R in.wav o.wav --preset 'My Drums'", 0, "Input -10.0 dB", "[ -s o.wav ]" },
    { "snapshot: a device as OUT gets the picture in place", Needs::root, "mknod small/null c 1 3; $S small/null", 0, "wrote ", "[ -c small/null ]" },
    { "snapshot: a FIFO as --settings is refused without blocking", Needs::nothing, "mkfifo s.fifo; timeout 20 $S o.png --settings s.fifo", 2, "is not a regular file", "[ -p s.fifo ] && [ ! -e o.png ]" },
    { "snapshot: a device as --settings is refused", Needs::nothing, "$S o.png --settings /dev/zero", 2, "--settings '/dev/zero' is not a regular file", "[ ! -e o.png ]" },
    { "snapshot: a huge --settings file is refused", Needs::nothing, "head -c 2000000 /dev/zero | tr '\\0' x > s.xml; $S o.png --settings s.xml", 2, "is not a settings file", "[ ! -e o.png ] && [ \"$(wc -c < s.xml)\" = 2000000 ]" },
    { "snapshot: a name that is not UTF-8 is written under its own bytes", Needs::nothing, "$S \"$(printf 'caf\\351.png')\"", 0, "caf\\xE9.png", "[ -s \"$(printf 'caf\\351.png')\" ]" },
    { "snapshot: a --settings name that is not UTF-8 is refused, not overwritten", Needs::nothing, "printf '<x/>' > \"$(printf 's\\351.xml')\"; $S o.png --settings \"$(printf 's\\351.xml')\"", 2, "--settings needs a file whose name is UTF-8", "[ \"$(cat \"$(printf 's\\351.xml')\")\" = '<x/>' ] && [ ! -e o.png ]" },
    { "snapshot: OUT.jpg is a JPEG", Needs::nothing, "$S o.jpg", 0, "wrote ", "[ \"$(head -c 2 o.jpg | od -An -tx1 | tr -d ' ')\" = ffd8 ]" },
    { "snapshot: a full standard output is an error", Needs::nothing, "$S o.png >/dev/full", 1, "cannot write to standard output", "[ -s o.png ]" },
};

// Googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// HostileCase. Without it, a failure would print the struct's raw bytes instead of the case's
// name.
void PrintTo (const HostileCase& c, std::ostream* out)
{
    *out << c.name;
}

// Whether `root` cases can run here. Being root is not enough, since a container may withhold the
// right to create a mount namespace, so a harmless `true` is run in one to find out.
bool canMountPrivately()
{
    // The user check comes first, so an ordinary user never starts the extra process.
    return geteuid() == 0 && runProgram ("unshare", { "-m", "true" }).exitCode == 0;
}

// Runs each row of `cases` as its own test. The sound files are made once for the suite and shared
// through symbolic links, so a script must not change them in place.
class HostileUseTest : public testing::TestWithParam<HostileCase>
{
protected:
    // Runs once before the first case, so the 300 copies and the preset are not made again for
    // every row.
    static void SetUpTestSuite()
    {
        // Assigned before the first ASSERT, so the pointer is set even when a later step fails and
        // returns early.
        fixtures = new juce::File (makeScratchFolder ("hostile-fixtures"));
        ASSERT_TRUE (writeSound (fixtures->getChildFile ("in.wav"), drums (2, 1.0), SF_FORMAT_WAV | SF_FORMAT_PCM_16));
        ASSERT_TRUE (writeSound (fixtures->getChildFile ("short.wav"), drums (2, 0.05), SF_FORMAT_WAV | SF_FORMAT_PCM_16));
        ASSERT_TRUE (writeSound (fixtures->getChildFile ("three.wav"), sine (3, -6.0f, 0.5), SF_FORMAT_WAV | SF_FORMAT_PCM_16));
        // 65 channels is one more than the 64 that the loudness case names as its limit.
        ASSERT_TRUE (writeSound (fixtures->getChildFile ("wide.wav"), sine (65, -6.0f, 1.0), SF_FORMAT_WAVEX | SF_FORMAT_PCM_16));
        const auto many = fixtures->getChildFile ("many");
        ASSERT_TRUE (many.createDirectory());
        // The batch has to be long enough to be stopped midway: the case whose reader goes away
        // demands fewer than 300 outputs, while the one with a closed standard output demands all
        // 300.
        for (int i = 0; i < 300; ++i)
            ASSERT_TRUE (fixtures->getChildFile ("short.wav").copyFileTo (many.getChildFile ("take" + juce::String (i) + ".wav")));

        // A user preset of this test's private user, as the editor saves one.
        HalcyonC480Processor processor;
        // A value the preset case can recognise: it expects "Input -10.0 dB" in the tool's output,
        // which shows that the preset was really loaded and not just found.
        auto* input = processor.getParameterTree().getParameter (ParamIDs::input);
        // setValueNotifyingHost takes a normalised 0 to 1 value, so the decibels are converted
        // first.
        input->setValueNotifyingHost (input->convertTo0to1 (-10.0f));
        // The preset goes into the plug-in's own data folder rather than among the fixtures,
        // because the case passes only the name 'My Drums' and leaves the tool to find the file.
        const auto userFolder = HalcyonC480Processor::location().getChildFile ("Presets").getChildFile ("User");
        ASSERT_TRUE (userFolder.createDirectory());
        processor.getPresetManager().savePresetAs (userFolder.getChildFile ("My Drums.preset"));
    }

    static void TearDownTestSuite()
    {
        // The folder has to go before the object, which holds the only copy of its path.
        fixtures->deleteRecursively();
        delete fixtures;
    }

    // Owned by the suite: created in SetUpTestSuite and deleted in TearDownTestSuite. The cases
    // only read it.
    static juce::File* fixtures;
};

juce::File* HostileUseTest::fixtures = nullptr;

// Builds one shell script from the row, runs it in a fresh folder, and compares the exit code, the
// output and the survival marker. Both skips come before the folder is made, so a skipped case
// leaves nothing behind.
TEST_P (HostileUseTest, TheToolKeepsWhatWasThereAndSaysWhy)
{
    const auto& c = GetParam();
    if (c.needs == Needs::root && ! canMountPrivately())
        GTEST_SKIP() << "needs root and unshare for a private mount namespace";
    // Only the snapshot tool needs a display. Looking for `$S` in the script means that a new
    // snapshot case is covered without a field of its own.
    if (juce::String (c.script).contains ("$S") && ! hasDisplay())
        GTEST_SKIP() << "no display";

    // The case's folder holds links to the fixtures and, for a root case, a small disk.
    const auto folder = makeScratchFolder ("hostile");
    // Links keep each case cheap, and the relative names let the scripts write `in.wav` or `many`
    // without knowing where the fixtures are.
    for (const auto* name : { "in.wav", "short.wav", "three.wav", "wide.wav", "many" })
        ASSERT_TRUE (fixtures->getChildFile (name).createSymbolicLink (folder.getChildFile (name), true));

    // The final script has four parts: variables and `cd`, the small disk if needed, the row's
    // script, then the survival check and the exit.
    juce::String script;
    // The paths stand in single quotes, so none of them may contain one. If `cd` fails, the script
    // stops at once with 99 and does not run its commands in the wrong folder.
    script << "R='" << HALCYON_RENDER_TOOL << "'; S='" << HALCYON_SNAPSHOT_TOOL << "'; cd '" << folder.getFullPathName() << "' || exit 99; ";
    if (c.needs == Needs::root)
        script << "mkdir small && mount -t tmpfs -o size=64k tmpfs small || exit 99; ";
    // `${rc:-$?}` keeps a status the script has saved and otherwise takes that of its last
    // command. It must come directly after the script, because the survival test overwrites `$?`.
    // With `rc=$?; wait`, for example, the tool's own status is reported and not that of `wait`.
    script << c.script << "; rc=${rc:-$?}; if " << c.survives << "; then echo SURVIVED; fi; exit $rc";

    // Under `unshare -m` the tmpfs is mounted in a namespace that ends with the shell, so no
    // unmount is needed and the rest of the system never sees the disk.
    const auto run = c.needs == Needs::root ? runProgram ("unshare", { "-m", "bash", "-c", script })
                                            : runProgram ("bash", { "-c", script });
    // The whole output goes with each failure, since it is the only trace of what happened inside
    // the shell.
    EXPECT_EQ (run.exitCode, c.exitCode) << run.output;
    EXPECT_TRUE (run.output.contains (c.message)) << run.output;
    EXPECT_TRUE (run.output.contains ("SURVIVED")) << run.output;
    // JUCE does not follow symbolic links here by default, so this removes the links and leaves
    // the shared fixtures for the next case. The EXPECTs above do not return, so a failed case is
    // cleaned up too.
    folder.deleteRecursively();
}

// The last argument names each test after its row instead of its index, so a case can be picked
// with a filter and keeps its name when rows move.
INSTANTIATE_TEST_SUITE_P (Cases, HostileUseTest, testing::ValuesIn (cases), [] (const testing::TestParamInfo<HostileCase>& info)
                          {
                              // Googletest accepts only letters, digits and underscores:
                              // "snapshot: OUT.jpg is a JPEG" becomes
                              // "snapshot__OUT_jpg_is_a_JPEG".
                              juce::String name;
                              for (const auto* word = info.param.name; *word != 0; ++word)
                                  name << (juce::CharacterFunctions::isLetterOrDigit ((juce::juce_wchar) *word) ? juce::String::charToString ((juce::juce_wchar) *word) : juce::String ("_"));
                              return name.toStdString(); });
} // namespace
