#include "artwork/PictureJob.h"

#include "artwork/MappedImage.h"

#include <cmath>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
/** The embedded bytes of a picture are read only while it is decoded: the pages read stop
    counting as the process's resident memory (read-only data, so the system reads them
    again from the file whenever they are needed). */
void forgetPages (const void* data, int size)
{
    const auto page = (std::uintptr_t) sysconf (_SC_PAGESIZE);
    const auto start = ((std::uintptr_t) data + page - 1) & ~(page - 1);
    const auto end = ((std::uintptr_t) data + (std::uintptr_t) size) & ~(page - 1);
    if (end > start)
        madvise (reinterpret_cast<void*> (start), end - start, MADV_DONTNEED);
}
} // namespace

PictureCache::Job::Job (double s, When w, TaskWorkers& pool, PictureCache& owner)
    : scale (s)
    , when (w)
    , workers (pool)
    , cache (owner)
{
}

void PictureCache::Job::start()
{
    for (auto& picture : pictures)
        startPicture (*picture);
}

void PictureCache::Job::startPicture (Picture& p)
{
    const auto& art = p.placed.art;
    p.png.emplace (art.data, (size_t) art.size);
    if (art.maskData != nullptr)
        p.mask.emplace (art.maskData, (size_t) art.maskSize);
    if (! p.png->isValid() || art.columns < 1 || art.rows < 1 || art.rows > 32)
        return pictureDone (p);

    // The frame rows asked for, and the segments that hold their pixels.
    const auto frameHeight = p.png->getHeight() / art.rows;
    const auto drawnHeight = art.drawnSize.y > 0 ? juce::jmin (art.drawnSize.y, frameHeight) : frameHeight;
    p.wantedRows = p.placed.frame < 0 ? PreparedFrames::allRows (art.rows) : 1u << juce::jlimit (0, art.rows - 1, p.placed.frame / art.columns);
    std::vector<int> segments;
    for (int i = 0; i < p.png->getNumSegments(); ++i)
    {
        const auto [first, count] = p.png->getSegmentRows (i);
        for (int row = 0; row < art.rows; ++row)
            if ((p.wantedRows >> row & 1u) != 0 && first < row * frameHeight + drawnHeight && first + count > row * frameHeight)
            {
                segments.push_back (i);
                break;
            }
    }

    p.decoded = p.png->allocate();
    const auto hasMask = p.mask.has_value();
    p.decodesLeft = (int) segments.size() + (hasMask ? 1 : 0);
    if (p.decodesLeft == 0)
        return pictureDone (p);

    // From here on the workers own the picture: its counters are theirs to read.
    for (auto i : segments)
        add ([this, &p, i]
             {
                 if (! p.cancelled && ! p.png->decodeSegment (i, p.decoded))
                     p.failed = true;
                 decoded (p); });
    if (hasMask)
        add ([this, &p]
             {
                 if (! p.cancelled)
                     p.decodedMask = p.mask->decode();
                 decoded (p); });
}

void PictureCache::Job::decoded (Picture& p)
{
    if (--p.decodesLeft == 0)
        startBands (p);
}

void PictureCache::Job::startBands (Picture& p)
{
    const auto& art = p.placed.art;
    p.frameSize = { p.decoded.width / art.columns, p.decoded.height / art.rows };
    p.drawnSize = art.drawnSize.x > 0 ? juce::Point<int> (juce::jmin (art.drawnSize.x, p.frameSize.x), juce::jmin (art.drawnSize.y, p.frameSize.y)) : p.frameSize;
    if (p.failed || p.cancelled || p.drawnSize.x <= 0 || p.drawnSize.y <= 0)
        return pictureDone (p);

    // The device pixels the drawn part of a frame touches at its place on the panel.
    constexpr double tolerance = 1.0e-6;
    const auto origin = p.placed.origin.toDouble() * scale;
    const juce::Point<int> first ((int) std::floor (origin.x + tolerance), (int) std::floor (origin.y + tolerance));
    const juce::Point<int> last ((int) std::ceil (origin.x + p.drawnSize.x * scale - tolerance), (int) std::ceil (origin.y + p.drawnSize.y * scale - tolerance));
    const juce::Point<int> size (juce::jmax (1, last.x - first.x), juce::jmax (1, last.y - first.y));

    auto& result = p.result;
    result.columns = art.columns;
    result.rows = art.rows;
    result.frameSize = size;
    result.deviceOrigin = first;
    result.designOrigin = p.placed.origin;
    result.scale = scale;
    result.readyRows = p.wantedRows;
    // One frame's row asked for: the image holds that row alone.
    const auto single = p.wantedRows != PreparedFrames::allRows (art.rows);
    result.firstRow = single ? juce::findHighestSetBit (p.wantedRows) : 0;
    result.frames = makeMappedImage (size.x * art.columns, size.y * (single ? 1 : art.rows));
    p.pixels.emplace (result.frames);

    // A strip's frames are tasks of their own; a single picture is cut into bands of
    // rows. They go ahead of the queue, so a decoded picture is let go soon.
    const auto frames = art.columns * art.rows;
    const auto bandRows = frames >= 4 ? size.y : 16;
    const auto bandsPerFrame = (size.y + bandRows - 1) / bandRows;
    std::vector<std::pair<int, int>> bands;
    for (int frame = 0; frame < frames; ++frame)
        if ((p.wantedRows >> (frame / art.columns) & 1u) != 0)
            for (int band = 0; band < bandsPerFrame; ++band)
                bands.emplace_back (frame, band);

    p.bandsLeft = (int) bands.size();
    const juce::Point<double> offset (origin.x - first.x, origin.y - first.y);
    for (auto [frame, band] : bands)
        add ([this, &p, frame = frame, offset, top = band * bandRows, bottom = juce::jmin (size.y, (band + 1) * bandRows)]
             {
                 if (! p.cancelled)
                     filterBand (p, frame, offset, top, bottom);
                 if (--p.bandsLeft == 0)
                     pictureDone (p);
             },
             true);
    if (bands.empty())
        pictureDone (p);
}

void PictureCache::Job::filterBand (Picture& p, int frame, juce::Point<double> offset, int top, int bottom) const
{
    const auto columns = p.placed.art.columns;
    const auto source = juce::Rectangle<int> (p.frameSize.x * (frame % columns), p.frameSize.y * (frame / columns), p.drawnSize.x, p.drawnSize.y);
    const auto firstRow = juce::jlimit (0, p.drawnSize.y, (int) std::floor ((top - offset.y) / scale));
    const auto endRow = juce::jlimit (0, p.drawnSize.y, (int) std::ceil ((bottom - offset.y) / scale));
    if (endRow <= firstRow)
        return;

    const AreaResampler::Mapping mapping { scale, scale, offset.x, offset.y + firstRow * scale - top };
    const auto cell = p.result.frameArea (frame);
    AreaResampler::resample (p.decoded,
                             source.withTrimmedTop (firstRow).withHeight (endRow - firstRow),
                             p.decodedMask.isValid() ? &p.decodedMask : nullptr,
                             { 0, firstRow },
                             mapping,
                             *p.pixels,
                             { cell.getX(), cell.getY() + top, cell.getWidth(), bottom - top });
}

void PictureCache::Job::pictureDone (Picture& p)
{
    p.decoded = {};
    p.decodedMask = {};
    forgetPages (p.placed.art.data, p.placed.art.size);
    // The message thread may install the picture and drop the job as soon as it reads
    // `done`: nothing of either is touched after.
    const auto inBackground = when == When::inBackground;
    auto& owner = cache;
    p.done = true;
    if (inBackground)
        owner.triggerAsyncUpdate();
}
