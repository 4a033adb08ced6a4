/*
 * Backs a juce image with a PixelBuffer, so that juce's software renderer reads and writes the
 * mapped memory through the pointer and strides initialiseBitmapData hands out. The buffer is a
 * member of the pixel data object, so it goes when the last reference to that object does.
 */
#include "artwork/MappedImage.h"

#include "artwork/EmbeddedPng.h"

namespace
{
class MappedPixelData : public juce::ImagePixelData
{
public:
    // Each side counts as at least 1, so at least 4 bytes are asked for; 3 by 2 pixels give a
    // stride of 12 and 24 bytes in all.
    MappedPixelData (int w, int h)
        : juce::ImagePixelData (juce::Image::ARGB, w, h)
        , lineStride (4 * juce::jmax (1, w))
        , pixels ((size_t) lineStride * (size_t) juce::jmax (1, h))
    {
    }

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
    {
        sendDataChangeMessage();
        return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (juce::Image (*this));
    }

    void initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y, juce::Image::BitmapData::ReadWriteMode mode) override
    {
        const auto offset = (size_t) x * 4 + (size_t) y * (size_t) lineStride;
        bitmap.data = pixels.data() + offset;
        bitmap.size = (size_t) height * (size_t) lineStride - offset;
        bitmap.pixelFormat = pixelFormat;
        bitmap.lineStride = lineStride;
        bitmap.pixelStride = 4;

        if (mode != juce::Image::BitmapData::readOnly)
            sendDataChangeMessage();
    }

    Ptr clone() override
    {
        auto* copy = new MappedPixelData (width, height);
        std::memcpy (copy->pixels.data(), pixels.data(), pixels.size());
        return *copy;
    }

    std::unique_ptr<juce::ImageType> createType() const override { return std::make_unique<juce::SoftwareImageType>(); }

private:
    // Must stay declared before pixels, whose initialiser multiplies by it.
    const int lineStride;
    PixelBuffer pixels;
};
} // namespace

juce::Image makeMappedImage (int width, int height)
{
    return juce::Image (juce::ImagePixelData::Ptr (new MappedPixelData (width, height)));
}
