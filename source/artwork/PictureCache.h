#pragma once

#include "artwork/Artwork.h"

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <map>
#include <memory>
#include <vector>

class TaskWorkers;

/** The editor's pictures prepared for the device pixels they are drawn on, shared by
    every editor of the process.

    A front-panel picture is prepared for one device scale and one place on the panel:
    each of its frames box-filtered onto the device pixels it covers there (through its
    clip mask), so that it is drawn pixel for pixel. A chrome picture (logo, icons) is
    prepared for the device size it is drawn at. Only the prepared copies are kept: the
    embedded pictures are decoded while they are prepared and let go at once.

    Preparing decodes and filters on every core, either now (the caller waits: what an
    editor shows first must be complete) or in the background (the cache tells its change
    listeners as pictures are done). A request for one frame first prepares just that
    frame's row of a strip, and only the parts of the picture it needs are decoded.
    Prepared pictures of a scale stay while an editor holds a lease on it, and a little
    while after.

    Message thread only, but for the workers, which touch nothing of the cache. */
class PictureCache : public juce::ChangeBroadcaster
    , private juce::AsyncUpdater
    , private juce::Timer
    , private juce::DeletedAtShutdown
{
public:
    enum class When
    {
        now,
        inBackground
    };

    static PictureCache& getInstance();

    /** The prepared frames of a placed picture (perhaps only some of its rows), or nullptr. */
    const PreparedFrames* find (const PlacedArtwork& placed, double scale) const;

    /** The same picture prepared for any place and scale with `frame` ready, the scale
        nearest `scale` first; nullptr when there is none. */
    const PreparedFrames* findNearest (const Artwork& art, int frame, double scale) const;

    /** Prepares whatever of the list is not prepared for `scale` yet. Now waits until every
        picture of the list is ready, those a background preparation is working on included. */
    void prepare (const std::vector<PlacedArtwork>& list, double scale, When when);

    /** Whether a preparation for `scale` is still running. */
    bool isPreparing (double scale) const;

    /** A whole embedded picture box-filtered to `size` device pixels, prepared now when it
        is not yet; kept with the pictures of `scale`. */
    juce::Image getFitted (const char* data, int dataSize, juce::Point<int> size, double scale);

    /** Keeps the pictures of a scale while it lives. */
    class Lease
    {
    public:
        Lease() = default;
        ~Lease() { release(); }
        void holdScale (double scale);
        void release();

    private:
        int key = 0;
        bool held = false;
        JUCE_DECLARE_NON_COPYABLE (Lease)
    };

    /** How long prepared pictures stay once no editor holds their scale. */
    static constexpr int keepUnusedMilliseconds = 20 * 1000;

    /** The identity of a scale: scales closer than 1e-5 are one. */
    static int keyOf (double scale) { return juce::roundToInt (scale * 100000.0); }

    /** Drops every prepared picture no lease holds (tests, benchmarks). */
    void releaseUnused();

    /** The bytes of pixels all prepared pictures hold. */
    size_t getPreparedBytes() const;

    ~PictureCache() override;

private:
    struct Job;
    struct Picture;

    struct PlacedKey
    {
        const char* data;
        juce::Point<int> origin;
        bool operator< (const PlacedKey& other) const
        {
            return std::tie (data, origin.x, origin.y) < std::tie (other.data, other.origin.x, other.origin.y);
        }
    };

    struct FittedKey
    {
        const char* data;
        int width, height;
        bool operator< (const FittedKey& other) const { return std::tie (data, width, height) < std::tie (other.data, other.width, other.height); }
    };

    struct ScaleSet
    {
        double scale = 1.0;
        std::map<PlacedKey, PreparedFrames> placed;
        std::map<FittedKey, juce::Image> fitted;
        int leases = 0;
        juce::uint32 unusedSince = 0;
        int supersededBy = 0; // a scale's key: the lease that held this one moved on to it
    };

    PictureCache();
    void timerCallback() override;
    void handleAsyncUpdate() override;

    /** Starts a job for whatever of the list is neither prepared nor being prepared. */
    void startJob (const std::vector<PlacedArtwork>& list, double scale, When when);
    /** Moves every finished picture into its set and drops finished jobs; true if any moved. */
    bool installFinished();
    bool isSatisfied (const PlacedArtwork& placed, double scale) const;
    /** Stops the background work for scales no lease holds any more, and drops the pictures
        of a scale a lease left once those of the scale it moved to are complete. */
    void dropSuperseded();
    bool isBeingPrepared (const PlacedArtwork& placed, double scale) const;
    ScaleSet& setFor (double scale);

    std::map<int, ScaleSet> sets;
    std::vector<std::unique_ptr<Job>> running;
    std::unique_ptr<TaskWorkers> workers;

    static PictureCache* instance;

    JUCE_DECLARE_NON_COPYABLE (PictureCache)
};
