// The embedded pictures and fonts: every picture the editor draws must decode
// to the size its code cuts frames from, strips must really change from frame
// to frame, masks must clip, and frames drawn without a mask must match the
// background they are drawn over, or seams would show.

#include <gtest/gtest.h>

#include <ArtworkData.h>
#include <BinaryData.h>
#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <map>
#include <vector>

namespace
{
// The kind decides which checks an entry gets beyond decoding. Masks go to the alpha test; strips,
// selectors, needles and lamp strips go to the frame comparison; a plain picture is only decoded
// and measured.
enum class Kind
{
    picture,
    strip,
    selector,
    needle,
    lampStrip,
    mask
};

// Width and height are those of the whole sheet, and a frame's size follows by division: 2920 by
// 2740 in 10 columns and 10 rows gives frames of 292 by 274. They must divide evenly, or the cut
// frames drift. The name and data pointers are borrowed, so copying an entry copies no picture.
struct Embedded
{
    const char* name;
    const char* data;
    int size;
    int width, height, columns, rows;
    Kind kind;
};

// GoogleTest finds this through the argument's type, so it must stay in the same namespace as
// Embedded. Without it, a failing parameter would be printed as raw bytes.
inline void PrintTo (const Embedded& e, std::ostream* out) { *out << e.name; }

// One identifier supplies the name, the data and the byte count: Thr12_png becomes the string
// "Thr12_png", HalcyonArtwork::Thr12_png and HalcyonArtwork::Thr12_pngSize. A mistyped name
// therefore fails to compile.
#define PICTURE(id, w, h, c, r, k) \
    Embedded { #id, HalcyonArtwork::id, HalcyonArtwork::id##Size, w, h, c, r, k }

// Some names differ only in case, such as Meter_png and meter_png; they are different pictures of
// different sizes.
const Embedded table[] {
    PICTURE (Basebase_png, 3000, 600, 1, 1, Kind::picture),
    PICTURE (_480_BGMIX_png, 3000, 600, 1, 1, Kind::picture),
    PICTURE (inputGrid_png, 2920, 2740, 10, 10, Kind::strip),
    PICTURE (inGridC_png, 2700, 2780, 10, 10, Kind::strip),
    PICTURE (Inputmask_png, 292, 274, 1, 1, Kind::mask),
    PICTURE (maskIN_png, 270, 278, 1, 1, Kind::mask),
    PICTURE (outputGrid_png, 2920, 2700, 10, 10, Kind::strip),
    PICTURE (outputGridC_png, 2670, 2780, 10, 10, Kind::strip),
    PICTURE (Output_maskOUT_png, 267, 278, 1, 1, Kind::mask),
    PICTURE (releaseGrid_png, 1610, 1350, 10, 10, Kind::strip),
    PICTURE (releaseGridC_png, 1400, 1550, 10, 10, Kind::strip),
    PICTURE (Releasefixmask_png, 161, 135, 1, 1, Kind::mask),
    PICTURE (maskRELEASE_png, 140, 155, 1, 1, Kind::mask),
    PICTURE (slopeGrid_png, 1610, 1410, 10, 10, Kind::strip),
    PICTURE (slopeGridC_png, 1400, 1530, 10, 10, Kind::strip),
    PICTURE (Slopemask_png, 161, 141, 1, 1, Kind::mask),
    PICTURE (Slopemaskmodern_png, 140, 153, 1, 1, Kind::mask),
    PICTURE (hpfGrid_png, 730, 740, 10, 10, Kind::strip),
    PICTURE (hpfGridC_png, 620, 620, 10, 10, Kind::strip),
    PICTURE (mixGrid_png, 730, 740, 10, 10, Kind::strip),
    PICTURE (mixGridC_png, 620, 620, 10, 10, Kind::strip),
    PICTURE (trim_vintage_png, 430, 440, 10, 10, Kind::strip),
    PICTURE (Knobtrimodern_png, 430, 440, 10, 10, Kind::strip),
    PICTURE (Meter_png, 122, 402, 1, 3, Kind::selector),
    PICTURE (meter_png, 115, 474, 1, 3, Kind::selector),
    PICTURE (Inpad_png, 122, 393, 1, 3, Kind::selector),
    PICTURE (PAD_png, 115, 450, 1, 3, Kind::selector),
    PICTURE (vuGrid_png, 5415, 2170, 15, 14, Kind::needle),
    PICTURE (vuGridC_png, 5805, 2324, 15, 14, Kind::needle),
    PICTURE (VUmask_png, 361, 155, 1, 1, Kind::mask),
    PICTURE (threshold_png, 82, 876, 1, 12, Kind::lampStrip),
    PICTURE (Thr12_png, 40, 40, 1, 1, Kind::picture),
    PICTURE (Overload_new2_png, 38, 38, 1, 1, Kind::picture),
    PICTURE (OverloadNew_png, 40, 40, 1, 1, Kind::picture),
    PICTURE (KXHeaderLogo_png, 323, 75, 1, 1, Kind::picture),
    PICTURE (KXHeaderAdvancedOn_png, 366, 75, 1, 1, Kind::picture),
    PICTURE (KXHeaderAdvancedOff_png, 366, 75, 1, 1, Kind::picture),
    PICTURE (KXHeaderPresetBG_png, 750, 74, 1, 1, Kind::picture),
    PICTURE (KXHeaderUpdateNotification_png, 96, 75, 1, 1, Kind::picture),
    PICTURE (KXHeaderIconHeartOutline_png, 60, 56, 1, 1, Kind::picture),
    PICTURE (KXHeaderIconHeartSolid_png, 60, 56, 1, 1, Kind::picture),
    PICTURE (KXIconArrowUp_png, 118, 90, 1, 1, Kind::picture),
    PICTURE (KXIconArrowDown_png, 118, 90, 1, 1, Kind::picture),
    PICTURE (KXFooterLogo_png, 84, 75, 1, 1, Kind::picture),
    PICTURE (KXIconAbout_png, 75, 75, 1, 1, Kind::picture),
    PICTURE (KXIconManual_png, 66, 75, 1, 1, Kind::picture),
    PICTURE (KXIconUpdate_png, 90, 75, 1, 1, Kind::picture),
    PICTURE (KXIconX_png, 38, 38, 1, 1, Kind::picture),
    PICTURE (halcyon_logo_png, 3249, 712, 1, 1, Kind::picture),
};

#undef PICTURE

/** Decodes each picture once per test process. */
const juce::Image& decoded (const Embedded& e)
{
    // The key is the pointer, not the text, which works because copies of an entry share the same
    // name pointer. Adding to a std::map does not move its other elements, so a caller can hold
    // references to two pictures at once.
    static std::map<const char*, juce::Image> cache;
    auto& image = cache[e.name];
    // Converting to a software image keeps the pixels in main memory for the many getPixelAt
    // calls. If decoding fails, the image stays null, is tried again on the next call, and is
    // reported by DecodesToItsListedSize.
    if (image.isNull())
        image = juce::SoftwareImageType().convert (juce::ImageFileFormat::loadFrom (e.data, (size_t) e.size));
    return image;
}

// Compares the text, case included, so "Meter_png" and "meter_png" find different entries. An
// unknown name throws, which fails the test with that name in the message.
const Embedded& find (const char* name)
{
    for (auto& e : table)
        if (juce::String (e.name) == name)
            return e;
    throw std::runtime_error (name);
}

// Frames are counted from zero, left to right and then down. In vuGrid_png, with 15 columns of 361
// by 155, index 133 is column 13 in row 8, so its corner is at 4693, 1240. The index is not
// checked against the number of frames.
juce::Rectangle<int> frameArea (const Embedded& e, int index)
{
    const auto w = e.width / e.columns, h = e.height / e.rows;
    return { w * (index % e.columns), h * (index / e.columns), w, h };
}

/** Largest difference of any channel between two equally sized areas. */
int largestDifference (const juce::Image& a, juce::Rectangle<int> areaA, const juce::Image& b, juce::Point<int> originB)
{
    int worst = 0;
    for (int y = 0; y < areaA.getHeight(); ++y)
    {
        for (int x = 0; x < areaA.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (areaA.getX() + x, areaA.getY() + y);
            const auto q = b.getPixelAt (originB.x + x, originB.y + y);
            // The channels are promoted to int before subtracting, so 200 against 203 gives 3 and
            // does not wrap around. Alpha counts like a colour, so a pixel that differs only in
            // transparency is a difference too.
            worst = std::max ({ worst, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()), std::abs (p.getBlue() - q.getBlue()), std::abs (p.getAlpha() - q.getAlpha()) });
        }
    }
    return worst;
}

bool framesDiffer (const Embedded& e, int a, int b)
{
    const auto& image = decoded (e);
    // One pixel with one channel more than 8 steps of 255 apart is enough. A difference of 8 still
    // counts as the same frame, so slight noise between two frames does not pass for movement.
    return largestDifference (image, frameArea (e, a), image, frameArea (e, b).getPosition()) > 8;
}

// The entries keep the table's order, so a new table row joins the matching suites without any
// change here.
std::vector<Embedded> ofKinds (std::initializer_list<Kind> kinds)
{
    std::vector<Embedded> out;
    for (auto& e : table)
        if (std::find (kinds.begin(), kinds.end(), e.kind) != kinds.end())
            out.push_back (e);
    return out;
}

// GoogleTest accepts only letters, digits and underscores in these names and wants them unique
// within a suite, which the resource identifiers satisfy.
std::string nameOf (const testing::TestParamInfo<Embedded>& info) { return info.param.name; }

class EmbeddedPicture : public testing::TestWithParam<Embedded>
{
};

// Frames are cut by dividing the listed size, so a picture exported at another size would shift
// the frames without any error when drawn.
TEST_P (EmbeddedPicture, DecodesToItsListedSize)
{
    const auto& e = GetParam();
    const auto& image = decoded (e);
    ASSERT_TRUE (image.isValid()) << e.name;
    EXPECT_EQ (image.getWidth(), e.width) << e.name;
    EXPECT_EQ (image.getHeight(), e.height) << e.name;
}

INSTANTIATE_TEST_SUITE_P (ResourceTable, EmbeddedPicture, testing::ValuesIn (table), nameOf);

class EmbeddedStrip : public testing::TestWithParam<Embedded>
{
};

TEST_P (EmbeddedStrip, ChangesFromFirstToLastFrame)
{
    const auto& e = GetParam();
    // The vintage threshold lamp shows only frame 0 (unlit) and frame 6 (lit).
    const auto last = e.kind == Kind::lampStrip ? 6 : e.columns * e.rows - 1;
    // For kinds other than the lamp strip, the last frame comes from the grid: 99 for a 10 by 10
    // strip, 2 for a selector and 209 for the needles.
    EXPECT_TRUE (framesDiffer (e, 0, last)) << e.name;
    if (e.kind == Kind::strip)
        EXPECT_TRUE (framesDiffer (e, 0, 1)) << e.name << ": the first step off the minimum must show";
}

INSTANTIATE_TEST_SUITE_P (ResourceTable, EmbeddedStrip, testing::ValuesIn (ofKinds ({ Kind::strip, Kind::selector, Kind::needle, Kind::lampStrip })), nameOf);

class EmbeddedMask : public testing::TestWithParam<Embedded>
{
};

TEST_P (EmbeddedMask, HasVisibleAndHiddenPixels)
{
    const auto& e = GetParam();
    const auto& image = decoded (e);
    // Without an alpha channel each pixel reads as 255, so this is asserted first to name the real
    // cause instead of a count of zero clear pixels.
    ASSERT_TRUE (image.hasAlphaChannel()) << e.name;
    int opaque = 0, clear = 0;
    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto alpha = image.getPixelAt (x, y).getAlpha();
            // Only the two extremes are counted. Values from 1 to 254, such as soft edges, add to
            // neither, so a mask made of them alone fails.
            opaque += alpha == 255 ? 1 : 0;
            clear += alpha == 0 ? 1 : 0;
        }
    }

    EXPECT_GT (opaque, 0) << e.name;
    EXPECT_GT (clear, 0) << e.name;
}

INSTANTIATE_TEST_SUITE_P (ResourceTable, EmbeddedMask, testing::ValuesIn (ofKinds ({ Kind::mask })), nameOf);

// The first and last frames differing says nothing about those between, so the marked levels are
// compared with one another. The last mark, 209, is the final frame of the 15 by 14 grid.
TEST (NeedleStrips, ShowDistinctFramesAtTheMarkedLevels)
{
    // -20 dB, 0 dB, +3 dB and the end of the scale.
    const int marks[] { 0, 133, 194, 209 };
    // Starting j at i + 1 skips comparing a frame with itself and repeating a pair, which leaves
    // six pairs for the four marks in each strip.
    for (auto* name : { "vuGrid_png", "vuGridC_png" })
        for (size_t i = 0; i < std::size (marks); ++i)
            for (size_t j = i + 1; j < std::size (marks); ++j)
                EXPECT_TRUE (framesDiffer (find (name), marks[i], marks[j])) << name << " frames " << marks[i] << " and " << marks[j];
}

// All three pairs are needed: positions 0 and 2 could look alike even if both differ from position
// 1.
TEST (SelectorStrips, ShowThreeDifferentPositions)
{
    for (auto* name : { "Meter_png", "meter_png", "Inpad_png", "PAD_png" })
    {
        EXPECT_TRUE (framesDiffer (find (name), 0, 1)) << name;
        EXPECT_TRUE (framesDiffer (find (name), 1, 2)) << name;
        EXPECT_TRUE (framesDiffer (find (name), 0, 2)) << name;
    }
}

/** A strip drawn opaque over the background, at its bounds in the editor area. */
struct Overlay
{
    const char* strip;
    const char* background;
    juce::Rectangle<int> bounds;
};

// Width and height must equal the strip's frame size, for example 292 by 270 for outputGrid_png,
// because the test compares pixels one to one without scaling. A position off by one pixel can
// show up as a mismatch along the edges.
const Overlay unmaskedOverlays[] {
    { "outputGrid_png", "Basebase_png", { 2464, 139, 292, 270 } },
    { "hpfGrid_png", "Basebase_png", { 1017, 376, 73, 74 } },
    { "mixGrid_png", "Basebase_png", { 1910, 376, 73, 74 } },
    { "trim_vintage_png", "Basebase_png", { 2778, 373, 43, 44 } },
    { "Meter_png", "Basebase_png", { 2121, 111, 122, 134 } },
    { "Inpad_png", "Basebase_png", { 2121, 320, 122, 131 } },
    { "threshold_png", "Basebase_png", { 1013, 231, 82, 73 } },
    { "hpfGridC_png", "_480_BGMIX_png", { 1023, 381, 62, 62 } },
    { "mixGridC_png", "_480_BGMIX_png", { 1918, 381, 62, 62 } },
    { "Knobtrimodern_png", "_480_BGMIX_png", { 2778, 373, 43, 44 } },
    { "meter_png", "_480_BGMIX_png", { 2145, 111, 115, 158 } },
    { "PAD_png", "_480_BGMIX_png", { 2145, 321, 115, 150 } },
    { "vuGridC_png", "_480_BGMIX_png", { 1311, 168, 387, 166 } },
};

TEST (UnmaskedStrips, AreOpaqueAndMeetTheBackgroundWithoutSeams)
{
    for (auto& o : unmaskedOverlays)
    {
        const auto& e = find (o.strip);
        const auto& strip = decoded (e);
        const auto& background = decoded (find (o.background));
        const auto w = o.bounds.getWidth(), h = o.bounds.getHeight();

        // Only the two end frames are compared, so a seam in a frame between them would go
        // unnoticed.
        for (auto frame : { 0, e.columns * e.rows - 1 })
        {
            const auto cell = frameArea (e, frame);
            // The outermost ring of pixels of the frame shows only panel.
            const juce::Rectangle<int> edges[] { { 0, 0, w, 1 }, { 0, h - 1, w, 1 }, { 0, 0, 1, h }, { w - 1, 0, 1, h } };
            for (auto edge : edges)
            {
                // The edge is relative to the frame and is moved once into the strip and once into
                // the background. For frame 99 of outputGrid_png, the bottom edge starts at 2628,
                // 2699 in the strip and at 2464, 408 in the background. A channel may be off by 1,
                // which leaves room for rounding; 2 fails.
                EXPECT_LE (largestDifference (strip, edge + cell.getPosition(), background, o.bounds.getPosition() + edge.getPosition()), 1)
                    << o.strip << " frame " << frame << " edge " << edge.toString();
            }

            // Sampling every third pixel both ways reads about a ninth of the frame, 8820 of 78840
            // for outputGrid_png. The ASSERT stops at the first pixel that is not opaque, so a
            // see-through strip gives one message, not thousands.
            for (int y = 0; y < h; y += 3)
                for (int x = 0; x < w; x += 3)
                    ASSERT_EQ (strip.getPixelAt (cell.getX() + x, cell.getY() + y).getAlpha(), 255) << o.strip << " frame " << frame;
        }
    }
}

TEST (EmbeddedFonts, LoadAsInterTypefaces)
{
    const struct
    {
        const char* data;
        int size;
        const char* style;
    } fonts[] { { BinaryData::KXFontInterLight_otf, BinaryData::KXFontInterLight_otfSize, "Light" },
                { BinaryData::KXFontInterMedium_otf, BinaryData::KXFontInterMedium_otfSize, "Medium" } };

    for (auto& f : fonts)
    {
        auto typeface = juce::Typeface::createSystemTypefaceFor (f.data, (size_t) f.size);
        // A null typeface means the data could not be loaded as a font; the calls below would
        // dereference it.
        ASSERT_NE (typeface, nullptr) << f.style;
        EXPECT_TRUE (typeface->getName().containsIgnoreCase ("Inter")) << typeface->getName();
        EXPECT_TRUE (typeface->getStyle().containsIgnoreCase (f.style)) << typeface->getStyle();

        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        typeface->getGlyphPositions ("K", glyphs, offsets);
        // One character must give exactly one glyph, since the outline check below reads the first
        // element.
        ASSERT_EQ (glyphs.size(), 1) << f.style;
        juce::Path outline;
        // A font can carry the right name and style and still draw nothing, so the outline of one
        // letter is fetched and must contain a shape.
        ASSERT_TRUE (typeface->getOutlineForGlyph (glyphs[0], outline)) << f.style;
        EXPECT_FALSE (outline.isEmpty()) << f.style;
    }
}
} // namespace
