// The editor's pictures: the embedded files decode as any PNG reader decodes them (in
// parallel segments), prepared frames are the area average of their pixels on the device
// grid, and windows share one prepared copy per scale, which follows a finished resize.

#include "EditorTestSupport.h"
#include "TestSupport.h"
#include "artwork/EditorArtwork.h"
#include "editor/HalcyonAudioProcessorEditor.h"
#include "artwork/EmbeddedPng.h"
#include "artwork/PictureCache.h"

#include <ArtworkData.h>
#include <gtest/gtest.h>

#include <thread>

using namespace halcyon::test;

namespace
{
TEST (EmbeddedPictures, DecodeExactlyAsJucesOwnReaderDecodesThem)
{
    int pictures = 0, segmented = 0;
    for (int i = 0; i < HalcyonArtwork::namedResourceListSize; ++i)
    {
        if (! juce::String (HalcyonArtwork::originalFilenames[i]).endsWithIgnoreCase (".png"))
            continue;
        int size = 0;
        const auto* data = HalcyonArtwork::getNamedResource (HalcyonArtwork::namedResourceList[i], size);
        SCOPED_TRACE (HalcyonArtwork::originalFilenames[i]);

        const EmbeddedPng png (data, (size_t) size);
        ASSERT_TRUE (png.isValid());
        ++pictures;
        segmented += png.getNumSegments() > 1 ? 1 : 0;

        // The segments last to first, each on a thread of its own.
        auto decoded = png.allocate();
        std::vector<std::thread> threads;
        std::atomic<int> failures { 0 };
        for (int s = png.getNumSegments(); --s >= 0;)
            threads.emplace_back ([&, s]
                                  { failures += png.decodeSegment (s, decoded) ? 0 : 1; });
        for (auto& thread : threads)
            thread.join();
        ASSERT_EQ (failures, 0);

        const auto reference = juce::ImageFileFormat::loadFrom (data, (size_t) size);
        ASSERT_EQ (reference.getWidth(), decoded.width);
        ASSERT_EQ (reference.getHeight(), decoded.height);
        int differences = 0;
        for (int y = 0; y < decoded.height; y += 3)
            for (int x = 0; x < decoded.width; ++x)
            {
                const auto* p = decoded.row (y) + (size_t) x * (size_t) decoded.channels;
                const auto c = reference.getPixelAt (x, y);
                const auto alpha = decoded.channels == 4 ? p[3] : 255;
                // JUCE keeps pixels premultiplied: colours are exact where opaque.
                if (alpha != c.getAlpha() || (alpha == 255 && (p[0] != c.getRed() || p[1] != c.getGreen() || p[2] != c.getBlue())))
                    ++differences;
            }
        EXPECT_EQ (differences, 0);
    }
    EXPECT_EQ (pictures, 49);
    EXPECT_GE (segmented, 20) << "every large picture decodes in parallel segments";
}

/** A frame's pixels as JUCE decodes them, premultiplied, as floats. */
struct FramePixels
{
    FramePixels (const Artwork& art, int frame)
    {
        const auto strip = juce::ImageFileFormat::loadFrom (art.data, (size_t) art.size).convertedToFormat (juce::Image::ARGB);
        size = { strip.getWidth() / art.columns, strip.getHeight() / art.rows };
        const juce::Image::BitmapData bitmap (strip, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x)
            {
                const auto* p = reinterpret_cast<const juce::PixelARGB*> (bitmap.getPixelPointer (size.x * (frame % art.columns) + x, size.y * (frame / art.columns) + y));
                pixels.push_back ({ (float) p->getAlpha(), (float) p->getRed(), (float) p->getGreen(), (float) p->getBlue() });
            }
    }

    juce::Point<int> size;
    std::vector<std::array<float, 4>> pixels;
};

TEST (PreparedFrames, AreTheAreaAverageOfTheFramePixelsOnTheDeviceGrid)
{
    juce::ScopedJuceInitialiser_GUI juce;
    auto& cache = PictureCache::getInstance();
    const Artwork strip { HalcyonArtwork::inGridC_png, HalcyonArtwork::inGridC_pngSize, 10, 10 };
    const auto frame = 37;
    const FramePixels reference (strip, frame);

    // At a quarter, from a place on whole device pixels: every device pixel is the plain
    // average of a 4 × 4 block of the frame.
    const PlacedArtwork placed { strip, { 248, 240 }, -1 };
    cache.prepare ({ placed }, 0.25, PictureCache::When::now);
    const auto* frames = cache.find (placed, 0.25);
    ASSERT_NE (frames, nullptr);
    ASSERT_TRUE (frames->isComplete());
    EXPECT_EQ (frames->deviceOrigin, juce::Point<int> (62, 60));
    EXPECT_EQ (frames->frameSize, juce::Point<int> (68, 70)); // 270 × 278 cover 67.5 × 69.5 pixels

    const auto area = frames->frameArea (frame);
    const juce::Image::BitmapData prepared (frames->frames, juce::Image::BitmapData::readOnly);
    float worst = 0.0f;
    for (int v = 0; v < 69; ++v)
        for (int u = 0; u < 67; ++u)
        {
            std::array<float, 4> mean {};
            for (int y = 4 * v; y < 4 * v + 4; ++y)
                for (int x = 4 * u; x < 4 * u + 4; ++x)
                    for (size_t c = 0; c < 4; ++c)
                        mean[c] += reference.pixels[(size_t) (y * reference.size.x + x)][c] / 16.0f;
            const auto* p = reinterpret_cast<const juce::PixelARGB*> (prepared.getPixelPointer (area.getX() + u, area.getY() + v));
            const float shown[] = { (float) p->getAlpha(), (float) p->getRed(), (float) p->getGreen(), (float) p->getBlue() };
            for (size_t c = 0; c < 4; ++c)
                worst = juce::jmax (worst, std::abs (shown[c] - mean[c]));
        }
    EXPECT_LE (worst, 1.0f);

    // The last column and row take half a device pixel of the frame: half covered.
    const auto* edge = reinterpret_cast<const juce::PixelARGB*> (prepared.getPixelPointer (area.getX() + 67, area.getY() + 20));
    EXPECT_NEAR (edge->getAlpha(), 128, 1);
    const auto* corner = reinterpret_cast<const juce::PixelARGB*> (prepared.getPixelPointer (area.getX() + 67, area.getY() + 69));
    EXPECT_NEAR (corner->getAlpha(), 64, 1);

    cache.releaseUnused();
}

class SharedArtworkTest : public testing::Test
{
protected:
    void SetUp() override
    {
        settings().setValue (HalcyonAudioProcessorEditor::sizeRatioKey, 0.4);
        PictureCache::getInstance().releaseUnused();
    }

    juce::PropertiesFile& settings() { return *first.getProperties()->getCommonSettings (true); }

    /** Until no preparation for `scale` runs. */
    static void settle (double scale)
    {
        for (int i = 0; i < 1000 && PictureCache::getInstance().isPreparing (scale); ++i)
            pumpMessages (5);
    }

    HalcyonC480Processor first, second;
};

TEST_F (SharedArtworkTest, WindowsOfOneSizeShareOnePreparedCopy)
{
    HalcyonAudioProcessorEditor a (first), b (second);
    settle (0.4);
    const auto* inA = EditorArtwork::findFrames (a.getFrontPanel().input, a.getFrontPanel().input.getArtwork (false), 0.4);
    const auto* inB = EditorArtwork::findFrames (b.getFrontPanel().input, b.getFrontPanel().input.getArtwork (false), 0.4);
    ASSERT_NE (inA, nullptr);
    EXPECT_EQ (inA, inB);
    EXPECT_TRUE (inA->isComplete()) << "every frame of the skin on show, for the knob to move";
}

TEST_F (SharedArtworkTest, AFinishedResizePaintsFromPicturesOfTheNewSize)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    HalcyonAudioProcessorEditor window (first);
    window.addToDesktop (0);
    window.setVisible (true);
    settle (0.4);

    // Let go at 1500 pixels: shown at once from the 1200-pixel pictures, then from its own.
    window.setSize (1500, 370);
    const auto& input = window.getFrontPanel().input;
    settle (0.5);
    for (int i = 0; i < 100 && EditorArtwork::findFrames (input, input.getArtwork (false), 0.5) == nullptr; ++i)
        pumpMessages (10);
    settle (0.5);
    const auto* frames = EditorArtwork::findFrames (input, input.getArtwork (false), 0.5);
    ASSERT_NE (frames, nullptr);
    EXPECT_TRUE (frames->isComplete());

    // The window now paints what one opened at that size paints.
    HalcyonAudioProcessorEditor opened (second);
    opened.setSize (1500, 370);
    const auto resized = window.createComponentSnapshot (window.getLocalBounds());
    const auto fresh = opened.createComponentSnapshot (opened.getLocalBounds());
    EXPECT_EQ (countDifferences (resized, resized.getBounds(), fresh, fresh.getBounds()), 0);
}
} // namespace
