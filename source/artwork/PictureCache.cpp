/*
 * Keeps prepared pictures in one set per scale key and runs the jobs that fill them. A request
 * goes through startJob, which skips what is ready or under way; workers filter into the job's own
 * result, and installFinished moves that into the set. Background jobs get there through
 * handleAsyncUpdate, while prepare with When::now loops until its list is ready. Leases decide how
 * long a set stays: dropSuperseded clears one whose successor is complete, the timer one left
 * unleased too long. The maps have no lock, so calls must stay on the message thread.
 */
#include "artwork/PictureCache.h"

#include "artwork/MappedImage.h"
#include "artwork/PictureJob.h"

#include <malloc.h>
#include <thread>

PictureCache* PictureCache::instance = nullptr;

//==============================================================================
PictureCache& PictureCache::getInstance()
{
    if (instance == nullptr)
        instance = new PictureCache();
    return *instance;
}

PictureCache::PictureCache()
    : workers (std::make_unique<TaskWorkers> ((int) juce::jmax (1u, std::thread::hardware_concurrency())))
{
    startTimer (2000);
}

PictureCache::~PictureCache()
{
    // Stops and joins the workers; a job still running is simply dropped.
    workers.reset();
    // Comes after the join, because a background job can trigger an update for as long as a worker
    // runs.
    cancelPendingUpdate();
    instance = nullptr;
}

PictureCache::ScaleSet& PictureCache::setFor (double scale)
{
    auto [it, added] = sets.try_emplace (keyOf (scale));
    if (added)
    {
        it->second.scale = scale;
        // A set made without a lease starts its grace period here; left at 0 it could look stale
        // at the next timer tick.
        it->second.unusedSince = juce::Time::getMillisecondCounter();
    }
    return it->second;
}

// The entry found may hold an invalid image, which is how a picture that could not be prepared is
// remembered.
const PreparedFrames* PictureCache::find (const PlacedArtwork& placed, double scale) const
{
    const auto set = sets.find (keyOf (scale));
    if (set == sets.end())
        return nullptr;
    const auto found = set->second.placed.find ({ placed.art.data, placed.origin });
    return found != set->second.placed.end() ? &found->second : nullptr;
}

const PreparedFrames* PictureCache::findNearest (const Artwork& art, int frame, double scale) const
{
    const PreparedFrames* best = nullptr;
    auto bestDistance = std::numeric_limits<double>::max();
    for (const auto& [key, set] : sets)
        for (const auto& [placedKey, frames] : set.placed)
            if (placedKey.data == art.data && frames.frames.isValid() && frames.isReady (frame))
                if (const auto distance = std::abs (std::log (set.scale / scale)); distance < bestDistance)
                {
                    bestDistance = distance;
                    best = &frames;
                }
    return best;
}

// An invalid result counts as satisfied, otherwise prepare would ask for an undecodable picture
// again and again without end. A negative frame stands for the whole strip.
bool PictureCache::isSatisfied (const PlacedArtwork& placed, double scale) const
{
    const auto* frames = find (placed, scale);
    return frames != nullptr && (! frames->frames.isValid() || (placed.frame < 0 ? frames->isComplete() : frames->isReady (placed.frame)));
}

// A job for the whole strip covers any frame, a job for one frame covers its row: with 4 columns,
// frames 5 and 7 share row 1. Cancelled pictures don't count, so they can be asked for anew.
bool PictureCache::isBeingPrepared (const PlacedArtwork& placed, double scale) const
{
    for (const auto& job : running)
        if (keyOf (job->scale) == keyOf (scale))
            for (const auto& p : job->pictures)
                if (! p->installed && ! p->cancelled && p->placed.art.data == placed.art.data && p->placed.origin == placed.origin
                    && (p->placed.frame < 0 || (placed.frame >= 0 && p->placed.frame / juce::jmax (1, p->placed.art.columns) == placed.frame / juce::jmax (1, placed.art.columns))))
                    return true;
    return false;
}

bool PictureCache::isPreparing (double scale) const
{
    for (const auto& job : running)
        if (keyOf (job->scale) == keyOf (scale))
            return true;
    return false;
}

void PictureCache::startJob (const std::vector<PlacedArtwork>& list, double scale, When when)
{
    auto job = std::make_unique<Job> (scale, when, *workers, *this);
    for (const auto& placed : list)
        if (placed.art.isValid() && ! isSatisfied (placed, scale) && ! isBeingPrepared (placed, scale))
        {
            job->pictures.push_back (std::make_unique<Picture>());
            job->pictures.back()->placed = placed;
        }

    setFor (scale);
    if (! job->pictures.empty())
    {
        // The tasks hold the job's address, so the job must be owned here before it starts;
        // growing the vector moves just the pointers.
        running.push_back (std::move (job));
        running.back()->start();
    }
}

void PictureCache::prepare (const std::vector<PlacedArtwork>& list, double scale, When when)
{
    startJob (list, scale, when);
    if (when == When::inBackground)
        return;

    // Now: this thread runs queued tasks (urgent ones first) until every picture of the
    // list is ready, those of background jobs included. What a job left unfinished (it
    // was stopped) is asked for again.
    for (;;)
    {
        installFinished();
        std::vector<PlacedArtwork> missing;
        for (const auto& placed : list)
            if (placed.art.isValid() && ! isSatisfied (placed, scale))
                missing.push_back (placed);
        if (missing.empty())
            return;

        // Pictures still in flight are skipped by startJob, so this starts work again just for
        // those that were cancelled.
        startJob (missing, scale, When::now);
        // With no task left to take, the rest is running on the workers, and a short sleep avoids
        // spinning.
        if (! workers->runOne())
            std::this_thread::sleep_for (std::chrono::microseconds (50));
    }
}

bool PictureCache::installFinished()
{
    auto installedAny = false;
    for (auto& job : running)
        for (auto& picture : job->pictures)
            if (! picture->installed && picture->done)
            {
                // Set for cancelled pictures too, since a job is erased once all its pictures are
                // marked; their results may be partial and are discarded.
                picture->installed = true;
                if (picture->cancelled)
                    continue;
                installedAny = true;
                auto& placed = setFor (job->scale).placed;
                const PlacedKey key { picture->placed.art.data, picture->placed.origin };
                auto& result = picture->result;
                // What is prepared already is kept when it holds every row of the new one.
                auto existing = placed.find (key);
                // Ready rows are bits: a whole strip of four rows (1111) stays when its row 0
                // (0001) arrives late, while a lone row 0 gives way to the whole strip.
                if (existing == placed.end() || ! existing->second.frames.isValid()
                    || (existing->second.readyRows & result.readyRows) != result.readyRows)
                    placed[key] = std::move (result);
            }

    running.erase (std::remove_if (running.begin(), running.end(), [] (const auto& job)
                                   { return std::all_of (job->pictures.begin(), job->pictures.end(), [] (const auto& p)
                                                         { return p->installed; }); }),
                   running.end());
    return installedAny;
}

void PictureCache::dropSuperseded()
{
    for (auto& job : running)
        if (job->when == When::inBackground)
            if (const auto set = sets.find (keyOf (job->scale)); set != sets.end() && set->second.leases == 0 && set->second.supersededBy != 0)
                for (auto& picture : job->pictures)
                    picture->cancelled = true;

    for (auto it = sets.begin(); it != sets.end();)
    {
        const auto& set = it->second;
        const auto successor = sets.find (set.supersededBy);
        // Until the successor's jobs are gone the old set stays, which leaves findNearest
        // something to offer.
        const auto replaced = set.leases == 0 && successor != sets.end() && successor->second.leases > 0 && ! isPreparing (successor->second.scale);
        it = replaced && ! isPreparing (set.scale) ? sets.erase (it) : std::next (it);
    }
}

void PictureCache::handleAsyncUpdate()
{
    dropSuperseded();
    if (! installFinished())
        return;
    // Needed again: installing may just have ended the successor's last job, so the old set can go
    // now.
    dropSuperseded();

    // The workers' scratch memory of a whole preparation goes back to the system.
    if (running.empty())
        malloc_trim (0);
    sendSynchronousChangeMessage();
}

juce::Image PictureCache::getFitted (const char* data, int dataSize, juce::Point<int> size, double scale)
{
    if (data == nullptr || size.x <= 0 || size.y <= 0)
        return {};

    auto& fitted = setFor (scale).fitted;
    const FittedKey key { data, size.x, size.y };
    if (const auto found = fitted.find (key); found != fitted.end())
        return found->second;

    const EmbeddedPng png (data, (size_t) dataSize);
    const auto decoded = png.decode();
    juce::Image image;
    if (decoded.isValid())
    {
        image = makeMappedImage (size.x, size.y);
        // Factors are device pixels per source pixel: 200 columns fitted into 50 give 0.25.
        const AreaResampler::Mapping mapping { (double) size.x / decoded.width, (double) size.y / decoded.height, 0.0, 0.0 };
        AreaResampler::resample (decoded, { decoded.width, decoded.height }, nullptr, {}, mapping, AreaResampler::Pixels (image), image.getBounds());
    }
    // A failed decode is stored as an invalid image too, so it isn't tried at each call.
    fitted[key] = image;
    return image;
}

void PictureCache::Lease::holdScale (double scale)
{
    const auto newKey = keyOf (scale);
    if (held && newKey == key)
        return;

    auto& cache = PictureCache::getInstance();
    const auto previous = held ? key : 0;
    release();
    cache.setFor (scale).leases++;
    key = newKey;
    held = true;

    // Marked just when the last lease has left: if two leases hold 1.0 and one moves to 1.5, the
    // set for 1.0 stays unmarked until the other moves as well.
    if (auto old = cache.sets.find (previous); previous != 0 && old != cache.sets.end() && old->second.leases == 0)
    {
        old->second.supersededBy = newKey;
        cache.triggerAsyncUpdate(); // its background work stops
    }
}

void PictureCache::Lease::release()
{
    // A lease may outlive the cache at shutdown; getInstance here would create a new one. The held
    // flag makes a second release do nothing.
    if (! held || instance == nullptr)
        return;
    held = false;
    if (auto set = instance->sets.find (key); set != instance->sets.end() && --set->second.leases == 0)
        set->second.unusedSince = juce::Time::getMillisecondCounter();
}

void PictureCache::releaseUnused()
{
    for (auto it = sets.begin(); it != sets.end();)
        it = it->second.leases == 0 && ! isPreparing (it->second.scale) ? sets.erase (it) : std::next (it);
}

size_t PictureCache::getPreparedBytes() const
{
    // Widening before multiplying keeps large images from overflowing int; 100 by 50 pixels count
    // as 20000 bytes.
    const auto bytes = [] (const juce::Image& image)
    { return image.isValid() ? (size_t) image.getWidth() * (size_t) image.getHeight() * 4 : 0; };
    size_t total = 0;
    for (const auto& [key, set] : sets)
    {
        for (const auto& [placedKey, frames] : set.placed)
            total += bytes (frames.frames);
        for (const auto& [fittedKey, image] : set.fitted)
            total += bytes (image);
    }
    return total;
}

void PictureCache::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounter();
    for (auto it = sets.begin(); it != sets.end();)
    {
        const auto& set = it->second;
        // The unsigned subtraction survives the counter's wrap: from 4294967290 to 10 is 16
        // milliseconds.
        const auto stale = set.leases == 0 && ! isPreparing (set.scale) && now - set.unusedSince > (juce::uint32) keepUnusedMilliseconds;
        it = stale ? sets.erase (it) : std::next (it);
    }
}
