#pragma once

// The pictures of one preparation and the tasks that make them: how a PictureCache
// decodes and filters in its workers. Only the cache's own files include this.

#include "artwork/AreaResampler.h"
#include "artwork/EmbeddedPng.h"
#include "artwork/PictureCache.h"
#include "artwork/TaskWorkers.h"

#include <atomic>
#include <optional>

/** One picture being prepared: the segments it needs decode as tasks of their own, then
    its frames filter band by band; the last band lets the decoded pixels go. */
struct PictureCache::Picture
{
    PlacedArtwork placed;
    juce::uint32 wantedRows = 0;
    std::optional<EmbeddedPng> png, mask;
    DecodedPicture decoded, decodedMask;
    PreparedFrames result;
    std::optional<AreaResampler::Pixels> pixels; // where the bands write result.frames
    juce::Point<int> frameSize, drawnSize;
    std::atomic<int> decodesLeft { 0 }, bandsLeft { 0 };
    std::atomic<bool> failed { false }, done { false }, cancelled { false };
    bool installed = false; // message thread
};

/** One preparation: the pictures of a list at one scale, prepared by the workers. */
struct PictureCache::Job
{
    Job (double s, When w, TaskWorkers& pool, PictureCache& owner);
    void start();
    void startPicture (Picture& p);
    void add (std::function<void()> task, bool first = false) { workers.add (std::move (task), when == When::now, first); }
    void decoded (Picture& p);
    void startBands (Picture& p);
    /** Device rows [top, bottom) of one frame. */
    void filterBand (Picture& p, int frame, juce::Point<double> offset, int top, int bottom) const;
    void pictureDone (Picture& p);

    const double scale;
    const When when;
    TaskWorkers& workers;
    PictureCache& cache;
    std::vector<std::unique_ptr<Picture>> pictures;
};
