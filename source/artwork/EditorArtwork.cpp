#include "artwork/EditorArtwork.h"

#include "artwork/PictureCache.h"

namespace EditorArtwork
{
double deviceScale (juce::Graphics& g)
{
    return (double) g.getInternalContext().getPhysicalPixelScaleFactor();
}

juce::Point<int> originOnPanel (const juce::Component& component)
{
    auto origin = component.getPosition();
    for (auto* parent = component.getParentComponent(); parent != nullptr && ! parent->isTransformed(); parent = parent->getParentComponent())
        origin += parent->getPosition();
    return origin;
}

const PreparedFrames* findFrames (const juce::Component& component, const Artwork& art, double scale)
{
    return PictureCache::getInstance().find ({ art, originOnPanel (component) }, scale);
}

void drawFrame (juce::Graphics& g, const juce::Component& component, const Artwork& art, int index)
{
    if (! art.isValid())
        return;

    auto& cache = PictureCache::getInstance();
    const auto scale = deviceScale (g);
    const PlacedArtwork placed { art, originOnPanel (component) };

    const auto* frames = cache.find (placed, scale);
    if (frames == nullptr || ! frames->isReady (index))
        frames = cache.findNearest (art, index, scale);
    if (frames == nullptr)
    {
        // Not even the frame on show was prepared beforehand (a component drawn on its own,
        // or a value that moved in between): all its frames, now.
        cache.prepare ({ placed }, scale, PictureCache::When::now);
        frames = cache.find (placed, scale);
    }
    if (frames == nullptr || ! frames->frames.isValid() || ! frames->isReady (index))
        return;

    // A frame's pixel (u, v) is the device pixel deviceOrigin + (u, v) of the panel, that
    // is design point (deviceOrigin + (u, v)) / scale; the component's own top-left stands
    // for the design point the frames were prepared for.
    const auto s = frames->scale;
    const auto transform = juce::AffineTransform::scale ((float) (1.0 / s))
                               .translated ((float) (frames->deviceOrigin.x / s - frames->designOrigin.x),
                                            (float) (frames->deviceOrigin.y / s - frames->designOrigin.y));
    const auto area = frames->frameArea (index);
    if (! frames->frames.getBounds().contains (area))
        return;
    g.drawImageTransformed (frames->frames.getClippedImage (area), transform);
}

juce::Point<int> pictureSize (const Artwork& art)
{
    // The PNG header: signature, then the IHDR chunk with width and height, big-endian.
    const auto* bytes = reinterpret_cast<const juce::uint8*> (art.data);
    if (bytes == nullptr || art.size < 24)
        return {};
    const auto read = [bytes] (int at)
    { return (int) ((juce::uint32) bytes[at] << 24 | (juce::uint32) bytes[at + 1] << 16 | (juce::uint32) bytes[at + 2] << 8 | bytes[at + 3]); };
    return { read (16), read (20) };
}

void drawWithin (juce::Graphics& g, const Artwork& art, juce::Rectangle<float> area, juce::RectanglePlacement placement, float opacity)
{
    const auto natural = pictureSize (art);
    if (natural.x <= 0 || natural.y <= 0 || area.isEmpty())
        return;

    const auto drawn = placement.appliedTo (juce::Rectangle<float> ((float) natural.x, (float) natural.y), area);
    const auto scale = deviceScale (g);
    const juce::Point<int> size (juce::jmax (1, juce::roundToInt (drawn.getWidth() * scale)), juce::jmax (1, juce::roundToInt (drawn.getHeight() * scale)));
    const auto picture = PictureCache::getInstance().getFitted (art.data, art.size, size, scale);
    if (! picture.isValid())
        return;

    const juce::Graphics::ScopedSaveState state (g);
    g.setOpacity (opacity);
    g.drawImage (picture, drawn);
}
} // namespace EditorArtwork
