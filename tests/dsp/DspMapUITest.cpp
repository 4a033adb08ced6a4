// MapUI, PathBuilder and the modules' declarations: full paths, short names, name lookup
// and the declaration sequence of buildUserInterface.

#include "DspTestHelpers.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace halcyon::test::dsp;

//==============================================================================
TEST (DspPathBuilder, Str2IdKeepsLettersDigitsAndSlashes)
{
    // A run of other characters becomes one underscore, which is written only when a kept
    // character follows. So "a--b" gives "a_b", "-a" keeps its underscore and "a-.-" loses it. The
    // two UTF-8 bytes of the umlaut count as one run.
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        { "IN-PAD", "IN_PAD" },
        { "a--b", "a_b" },
        { "-a", "_a" },
        { "a-", "a" },
        { "a-.-", "a" },
        { "/x y/z", "/x_y/z" },
        { "/408ModuleM/A/Controls/INPUT", "/408ModuleM/A/Controls/INPUT" },
        { "über", "_ber" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (PathBuilder::str2ID (c.in), c.out) << c.in;
}

TEST (DspPathBuilder, Remove0x00AndCut)
{
    // The text "/0x00" is removed wherever it occurs, not only as a whole segment: "/a/0x000"
    // loses five characters and leaves "/a0".
    EXPECT_EQ (PathBuilder::remove0x00 ("/a/0x00/b/0x00"), "/a/b");
    EXPECT_EQ (PathBuilder::remove0x00 ("/a/0x000"), "/a0");

    // cut keeps the last n segments. With n = 4 the leading slash of "/P3/M/A/X" goes, as it is
    // the fourth separator from the end. With n = 5 there is no fifth separator, so the whole path
    // comes back with its slash.
    const struct
    {
        const char* path;
        int n;
        const char* out;
    } cases[] = {
        { "/P3/M/A/X", 1, "X" },
        { "/P3/M/A/X", 2, "A/X" },
        { "/P3/M/A/X", 4, "P3/M/A/X" },
        { "/P3/M/A/X", 5, "/P3/M/A/X" },
        { "X", 1, "X" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (PathBuilder::cut (c.path, c.n), c.out) << c.path << " " << c.n;
}

TEST (DspPathBuilder, BuildPathReplacesTheElevenCharacters)
{
    MapUI map;
    float cell = 0.0f;
    // The three labels together contain all eleven replaced characters. Here each one becomes its
    // own underscore, with no merging as in str2ID: " (" turns into two.
    map.openVerticalBox ("root (main)");
    map.openHorizontalBox ("g#1");
    map.addHorizontalSlider ("a b*c,d?e[f]g{h}i", &cell, 0, 0, 1, 0.1f);
    map.closeBox();
    map.closeBox();
    // Stops the test before the index below would read an empty list.
    ASSERT_EQ (map.getFullPaths().size(), 1u);
    EXPECT_EQ (map.getFullPaths()[0], "/root__main_/g_1/a_b_c_d_e_f_g_h_i");
}

TEST (DspPathBuilder, CollidingLabelsGetLongerShortNames)
{
    MapUI map;
    // Three separate cells, so the addresses compared below show which declaration a name leads
    // to.
    float a = 0, b = 0, c = 0;
    map.openVerticalBox ("root");
    map.openHorizontalBox ("G1");
    map.addHorizontalSlider ("X", &a, 0, 0, 1, 0.1f);
    map.closeBox();
    map.openHorizontalBox ("G2");
    map.addHorizontalSlider ("X", &b, 0, 0, 1, 0.1f);
    map.addHorizontalSlider ("Y", &c, 0, 0, 1, 0.1f);
    map.closeBox();
    map.closeBox();

    // X occurs in two groups, so each short name takes in its group, which is already enough to
    // tell them apart without "root". Y is unique and stays bare.
    EXPECT_EQ (map.getShortname ("/root/G1/X"), "G1_X");
    EXPECT_EQ (map.getShortname ("/root/G2/X"), "G2_X");
    EXPECT_EQ (map.getShortname ("/root/G2/Y"), "Y");
    EXPECT_EQ (map.findCell ("G1_X").getControl(), &a);
    EXPECT_EQ (map.findCell ("G2_X").getControl(), &b);
    EXPECT_EQ (map.findCell ("X").getControl(), &b); // label map: the cell declared last
}

//==============================================================================
struct NameCase
{
    // Selects the map the case is looked up in.
    bool stereo;
    const char* label;
    const char* fullPath;
    // The shortest name that is unique in its map, with characters outside letters and digits
    // replaced: IN-PAD becomes IN_PAD, while the full path keeps the hyphen.
    const char* shortName;
};

inline void PrintTo (const NameCase& c, std::ostream* out) { *out << (c.stereo ? "stereo " : "mono ") << c.label; }

class DspMapUINames : public testing::TestWithParam<NameCase>
{
};

TEST_P (DspMapUINames, FullPathAndShortName)
{
    const auto& c = GetParam();
    MonoRig mono;
    StereoRig stereo;
    // Both rigs are built for every case and must outlive this reference, which points into one of
    // them.
    MapUI& map = c.stereo ? stereo.map : mono.map;

    const auto& paths = map.getFullPaths();
    EXPECT_NE (std::find (paths.begin(), paths.end(), c.fullPath), paths.end()) << c.fullPath;
    EXPECT_EQ (map.getShortname (c.fullPath), c.shortName);

    // All three routes lead to the same cell.
    const auto byPath = map.findCell (c.fullPath);
    // Two empty references would compare equal, so the cell must exist before the other routes are
    // checked against it.
    ASSERT_TRUE (byPath);
    EXPECT_EQ (map.getShortnameMap().at (c.shortName), byPath);
    EXPECT_EQ (map.getLabelMap().at (c.label), byPath);
}

// The stereo meters are declared twice under the same path, so no number of segments makes them
// unique and the name gets the position in the path list as a prefix. The 24 controls take
// positions 0 to 23, THRESHOLD 24 and 25, METERBAR 26 and 27, OVERLOAD 28 and 29. The later one of
// each pair stays: P25, P27 and P29.
INSTANTIATE_TEST_SUITE_P (
    DspTable,
    DspMapUINames,
    testing::Values (
        NameCase { false, "INPUT", "/408ModuleM/A/Controls/INPUT", "INPUT" },
        NameCase { false, "IN-PAD", "/408ModuleM/A/Controls/IN-PAD", "IN_PAD" },
        NameCase { false, "attack", "/408ModuleM/A/Release/attack", "attack" },
        NameCase { false, "RELEASE", "/408ModuleM/A/Controls/RELEASE", "RELEASE" },
        NameCase { false, "GRCAL", "/408ModuleM/B/Calibration/GRCAL", "GRCAL" },
        NameCase { false, "TransAmount", "/408ModuleM/B/Distortion/TransAmount", "TransAmount" },
        NameCase { false, "THRESHOLD", "/408ModuleM/THRESHOLD", "THRESHOLD" },
        NameCase { false, "METERBAR", "/408ModuleM/METERBAR", "METERBAR" },
        NameCase { false, "OVERLOAD", "/408ModuleM/OVERLOAD", "OVERLOAD" },
        NameCase { true, "HPF", "/408ModuleS/A/Controls/HPF", "HPF" },
        NameCase { true, "Mismatch", "/408ModuleS/A/Release/Mismatch", "Mismatch" },
        NameCase { true, "IN-PAD", "/408ModuleS/A/Controls/IN-PAD", "IN_PAD" },
        NameCase { true, "Trans", "/408ModuleS/B/Distortion/Trans", "Trans" },
        NameCase { true, "THRESHOLD", "/408ModuleS/THRESHOLD", "P25_408ModuleS_THRESHOLD" },
        NameCase { true, "METERBAR", "/408ModuleS/METERBAR", "P27_408ModuleS_METERBAR" },
        NameCase { true, "OVERLOAD", "/408ModuleS/OVERLOAD", "P29_408ModuleS_OVERLOAD" }));

TEST (DspMapUI, RegistrationCountsAndDuplicatePaths)
{
    MonoRig mono;
    StereoRig stereo;
    EXPECT_EQ (mono.map.getFullPaths().size(), 25u); // 22 controls + 3 meters
    EXPECT_EQ (stereo.map.getFullPaths().size(), 30u); // 24 controls + 6 meter declarations
    // As many entries as paths, so no mono path is declared twice.
    EXPECT_EQ (mono.map.getFullpathMap().size(), 25u);
    // 30 declarations less one repeat for each of the three meters leaves 27.
    EXPECT_EQ (stereo.map.getFullpathMap().size(), 27u); // the duplicated meter paths keep one cell
    EXPECT_EQ (stereo.map.getLabelMap().size(), 27u);
    EXPECT_EQ (stereo.map.findCell ("P24_408ModuleS_THRESHOLD"), CellRef {}); // the later unique path won
}

TEST (DspMapUI, ShortNamesOfAllControlsAreTheirLabels)
{
    StereoRig stereo;
    for (const auto& entry : stereo.map.getLabelMap())
    {
        const std::string label = entry.first;
        // These three are declared twice in the stereo module, so their short names carry a
        // position prefix and do not equal the label.
        if (label == "THRESHOLD" || label == "METERBAR" || label == "OVERLOAD")
            continue;
        const auto shortName = label == "IN-PAD" ? std::string ("IN_PAD") : label;
        // This count is the real check. findCell also searches the labels, so for most controls it
        // would succeed even if the short name were absent.
        EXPECT_EQ (stereo.map.getShortnameMap().count (shortName), 1u) << label;
        EXPECT_EQ (stereo.map.findCell (shortName), entry.second) << label;
    }
}

TEST (DspMapUI, InPadIsFoundThroughTheLabelMap)
{
    MonoRig rig;
    // Neither of the other two maps knows the hyphenated name, so the write below can only succeed
    // through the labels.
    EXPECT_EQ (rig.map.getShortnameMap().count ("IN-PAD"), 0u);
    EXPECT_EQ (rig.map.getFullpathMap().count ("IN-PAD"), 0u);
    testing::internal::CaptureStderr();
    rig.map.setParamValue ("IN-PAD", 1.0f);
    // Reading back under two other names shows that the write reached the shared cell and not a
    // separate entry.
    const float viaShort = rig.map.getParamValue ("IN_PAD");
    const float viaPath = rig.map.getParamValue ("/408ModuleM/A/Controls/IN-PAD");
    EXPECT_EQ (testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ (viaShort, 1.0f);
    EXPECT_EQ (viaPath, 1.0f);
}

TEST (DspMapUI, UnknownNamesPrintTheErrorLineAndChangeNothing)
{
    MonoRig rig;
    // A snapshot of every cell, meters included, taken before the failing calls.
    std::vector<float> before;
    for (const auto& entry : rig.map.getFullpathMap())
        before.push_back (entry.second.load());

    testing::internal::CaptureStderr();
    rig.map.setParamValue ("IN_PADD", 1.0f);
    EXPECT_EQ (testing::internal::GetCapturedStderr(), "ERROR : setParamValue 'IN_PADD' not found\n");

    testing::internal::CaptureStderr();
    // Lookup is case sensitive: "Input" does not match INPUT. A failed read returns 0, which a
    // caller cannot tell from a stored 0 except by the error line.
    EXPECT_EQ (rig.map.getParamValue ("Input"), 0.0f);
    EXPECT_EQ (testing::internal::GetCapturedStderr(), "ERROR : getParamValue 'Input' not found\n");

    testing::internal::CaptureStderr();
    rig.map.setParamValue ("HPF", 3.0f); // the mono module has no HPF
    // The repeated call shows that the line is printed for each failure, not just for the first.
    rig.map.setParamValue ("HPF", 3.0f);
    EXPECT_EQ (testing::internal::GetCapturedStderr(), "ERROR : setParamValue 'HPF' not found\nERROR : setParamValue 'HPF' not found\n");

    std::vector<float> after;
    for (const auto& entry : rig.map.getFullpathMap())
        after.push_back (entry.second.load());
    // Both snapshots follow the map's key order, so they line up entry by entry. The comparison
    // would also fail if a failed lookup had inserted a new entry, as the sizes would differ.
    EXPECT_EQ (before, after);
}

TEST (DspMapUI, MeterCellsAreAtomicCellsReadThroughTheMap)
{
    MonoRig rig;
    const auto cell = rig.map.findCell ("METERBAR");
    ASSERT_TRUE (cell.isMeter());
    EXPECT_FALSE (cell.isControl());
    // Relaxed order is enough here, since the write and the read happen on one thread.
    cell.getMeter()->store (-7.5f, std::memory_order_relaxed);
    EXPECT_EQ (rig.get ("METERBAR"), -7.5f);
    EXPECT_TRUE (rig.map.findCell ("INPUT").isControl());
}

//==============================================================================
struct InitCase
{
    const char* name;
    float init;
};

TEST (DspMapUI, InitResetsEveryControlToItsDeclaredValue)
{
    // The 22 controls both modules share. HPF and Mismatch are handled apart, because setting them
    // on the mono rig would only print errors.
    const InitCase common[] = {
        { "INPUT", -40.0f },
        { "SLOPE", 2.0f },
        { "RELEASE", 5.0f },
        { "IN-PAD", 2.0f },
        { "METER", 0.0f },
        { "MIX", 100.0f },
        { "OUTPUT", -40.0f },
        { "OUTTRIM", 0.0f },
        { "attack", 0.0005f },
        { "knee", 0.02f },
        { "INCAL", -14.0f },
        { "OUTCAL", 3.0f },
        { "GRCAL", 0.0f },
        { "OutMeter", 0.0f },
        { "Bias", 0.05f },
        { "Boost", 0.0f },
        { "Drive", -12.0f },
        { "LimPump", 0.0f },
        { "PreFreq", 2000.0f },
        { "PreGain", -6.0f },
        { "TransAmount", -24.0f },
        { "Trans", 600.0f },
    };
    MonoRig mono;
    StereoRig stereo;
    for (const auto& c : common)
    {
        // 123 is none of the init values, so a control that init skips would keep it and fail
        // below.
        mono.set (c.name, 123.0f);
        stereo.set (c.name, 123.0f);
    }
    stereo.set ("HPF", 50.0f);
    stereo.set ("Mismatch", 0.3f);
    // init takes the sample rate and restores the controls in the same call. The rate is checked
    // at the end.
    mono.module.init (44100);
    stereo.module.init (44100);
    for (const auto& c : common)
    {
        EXPECT_EQ (mono.get (c.name), c.init) << c.name;
        EXPECT_EQ (stereo.get (c.name), c.init) << c.name;
    }
    EXPECT_EQ (stereo.get ("HPF"), 0.0f);
    EXPECT_EQ (stereo.get ("Mismatch"), 0.05f);
    EXPECT_EQ (mono.module.getSampleRate(), 44100);
}

//==============================================================================
/** Records every declaration call as a line of text. */
class RecordingUI : public UI
{
public:
    // One entry per call in the order received, which is what the tests compare.
    std::vector<std::string> lines;

    void openTabBox (const char* l) override { lines.push_back (std::string ("tab ") + l); }
    void openHorizontalBox (const char* l) override { lines.push_back (std::string ("hbox ") + l); }
    void openVerticalBox (const char* l) override { lines.push_back (std::string ("vbox ") + l); }
    void closeBox() override { lines.push_back ("close"); }
    void addButton (const char* l, float*) override { lines.push_back (std::string ("button ") + l); }
    void addCheckButton (const char* l, float*) override { lines.push_back (std::string ("check ") + l); }
    void addVerticalSlider (const char* l, float*, float, float, float, float) override { lines.push_back (std::string ("vslider ") + l); }
    // The numbers are recorded as init, minimum, maximum and step. The other slider kinds record
    // just their label.
    void addHorizontalSlider (const char* l, float*, float i, float lo, float hi, float st) override
    {
        std::ostringstream s;
        // Default stream formatting decides the expected text: -40.0f prints as "-40" and 0.00001f
        // as "1e-05".
        s << "hslider " << l << " " << i << " " << lo << " " << hi << " " << st;
        lines.push_back (s.str());
    }
    void addNumEntry (const char* l, float*, float, float, float, float) override { lines.push_back (std::string ("num ") + l); }
    void addHorizontalBargraph (const char* l, MeterCell*, float lo, float hi) override
    {
        std::ostringstream s;
        s << "hbar " << l << " " << lo << " " << hi;
        lines.push_back (s.str());
    }
    void addVerticalBargraph (const char* l, MeterCell*, float, float) override { lines.push_back (std::string ("vbar ") + l); }
    void addSoundfile (const char* l, const char*, Soundfile**) override { lines.push_back (std::string ("sound ") + l); }
    void declare (CellRef cell, const char* key, const char* value) override
    {
        // A null cell marks metadata for a box, a set one metadata for a control or meter. An
        // empty value leaves nothing after the equals sign, as in "declare cell 0=".
        lines.push_back (std::string (cell ? "declare cell " : "declare null ") + key + "=" + value);
    }
};

static std::string join (const std::vector<std::string>& lines)
{
    std::string s;
    // The last line gets a newline too, so an expected text has to end with one.
    for (const auto& l : lines)
        s += l + "\n";
    return s;
}

TEST (DspDeclaration, MonoSequence)
{
    RecordingUI ui;
    dsp408M module;
    // The module is not initialised first; the declarations and their init values must not depend
    // on it.
    module.buildUserInterface (&ui);
    // Metadata comes before the box or control it belongs to, so the order of lines carries
    // meaning. In the Controls box the numbers jump from 4 for METER to 6 for MIX; the stereo
    // module uses 5 for HPF.
    const std::string expected =
        "vbox 408ModuleM\n"
        "declare null 0=\nhbox A\n"
        "declare null 1=\nhbox Controls\n"
        "declare cell 0=\ndeclare cell style=knob\nhslider INPUT -40 -50 0 0.1\n"
        "declare cell 1=\ndeclare cell style=knob\nhslider SLOPE 2 0 10 0.01\n"
        "declare cell 2=\ndeclare cell style=knob\nhslider RELEASE 5 0 10 0.01\n"
        "declare cell 3=\ndeclare cell style=knob\nhslider IN-PAD 2 0 2 1\n"
        "declare cell 4=\ndeclare cell style=knob\nhslider METER 0 0 2 1\n"
        "declare cell 6=\ndeclare cell style=knob\nhslider MIX 100 0 100 1\n"
        "declare cell 7=\ndeclare cell style=knob\nhslider OUTPUT -40 -50 0 0.1\n"
        "declare cell 8=\ndeclare cell style=knob\nhslider OUTTRIM 0 -12 12 0.1\n"
        "close\n"
        "declare null 4=\nhbox Release\n"
        "declare cell style=knob\nhslider attack 0.0005 1e-05 0.002 1e-05\n"
        "declare cell style=knob\nhslider knee 0.02 1e-05 0.05 1e-05\n"
        "close\nclose\n"
        "declare null 1=\nhbox B\n"
        "declare null 2=\nhbox Calibration\n"
        "declare cell 0=\ndeclare cell style=knob\nhslider INCAL -14 -24 24 0.1\n"
        "declare cell 1=\ndeclare cell style=knob\nhslider OUTCAL 3 -24 24 0.1\n"
        "declare cell 2=\ndeclare cell style=knob\nhslider GRCAL 0 -6 6 0.1\n"
        "declare cell 3=\ndeclare cell style=knob\nhslider OutMeter 0 -10 10 0.1\n"
        "close\n"
        "declare null 3=\nhbox Distortion\n"
        "declare cell style=knob\nhslider Bias 0.05 -1 1 0.001\n"
        "declare cell style=knob\nhslider Boost 0 -6 6 0.1\n"
        "declare cell style=knob\nhslider Drive -12 -48 12 0.1\n"
        "declare cell style=knob\nhslider LimPump 0 0 6 0.1\n"
        "declare cell style=knob\nhslider PreFreq 2000 200 20000 0.1\n"
        "declare cell style=knob\nhslider PreGain -6 -12 12 0.1\n"
        "declare cell style=knob\nhslider TransAmount -24 -48 48 0.1\n"
        "declare cell style=knob\nhslider Trans 600 200 6000 0.1\n"
        "close\nclose\n"
        "declare cell 4=\nhbar THRESHOLD 0 1\n"
        "declare cell 5=\nhbar METERBAR -20 3\n"
        "declare cell 6=\nhbar OVERLOAD 0 1\n"
        "close\n";
    // The whole text is compared, so an extra, lost or swapped call fails as well as a changed
    // range.
    EXPECT_EQ (join (ui.lines), expected);
}

TEST (DspDeclaration, StereoDifferences)
{
    RecordingUI ui;
    dsp408S module;
    module.buildUserInterface (&ui);
    const auto text = join (ui.lines);
    EXPECT_EQ (ui.lines.front(), "vbox 408ModuleS");
    // HPF must sit between METER and the entry numbered 6. The searched text spans several lines,
    // so it checks the neighbours and not just that HPF exists.
    EXPECT_NE (text.find ("hslider METER 0 0 2 1\ndeclare cell 5=\ndeclare cell style=knob\nhslider HPF 0 0 100 0.1\ndeclare cell 6=\n"), std::string::npos);
    // Mismatch comes first in the Release box, ahead of attack.
    EXPECT_NE (text.find ("hbox Release\ndeclare cell style=knob\nhslider Mismatch 0.05 0 0.5 0.001\ndeclare cell style=knob\nhslider attack"), std::string::npos);
    // Each meter is declared twice in a row, which is where the repeated paths in the stereo map
    // come from. The surrounding "close" lines place them after the last group and directly inside
    // the root box.
    EXPECT_NE (text.find ("close\n"
                          "declare cell 4=\nhbar THRESHOLD 0 1\ndeclare cell 4=\nhbar THRESHOLD 0 1\n"
                          "declare cell 5=\nhbar METERBAR -20 3\ndeclare cell 5=\nhbar METERBAR -20 3\n"
                          "declare cell 6=\nhbar OVERLOAD 0 1\ndeclare cell 6=\nhbar OVERLOAD 0 1\n"
                          "close\n"),
               std::string::npos);
    EXPECT_EQ (module.getNumInputs(), 2);
    EXPECT_EQ (module.getNumOutputs(), 2);
}

class NameMeta : public Meta
{
public:
    std::string name;
    void declare (const char* key, const char* value) override
    {
        // The key is wrapped in a std::string to compare its text; two char pointers would compare
        // by address.
        if (std::string (key) == "name")
            name = value;
    }
};

TEST (DspDeclaration, MetadataAndClone)
{
    NameMeta m;
    dsp408M mono;
    mono.metadata (&m);
    EXPECT_EQ (m.name, "408ModuleM");
    dsp408S stereo;
    // The same collector is used again, so the stereo name must overwrite the mono one.
    stereo.metadata (&m);
    EXPECT_EQ (m.name, "408ModuleS");
    // The temporary that clone returns lives until the end of the statement, so the raw pointer is
    // valid for the cast. A non-null result shows that the copy has the module's own type and not
    // just the base type.
    EXPECT_NE (dynamic_cast<dsp408M*> (mono.clone().get()), nullptr);
    EXPECT_NE (dynamic_cast<dsp408S*> (stereo.clone().get()), nullptr);
    EXPECT_EQ (mono.getNumInputs(), 1);
    EXPECT_EQ (mono.getNumOutputs(), 1);
}
