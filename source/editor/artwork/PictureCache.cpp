/*
 * Decodes embedded PNGs, resamples them to a device scale and keeps the results in one set per
 * scale. prepare() turns what is not yet ready into a Job, whose pictures are decoded by segment
 * and then filtered by band on the worker threads; a finished picture raises `done`, and
 * installFinished() moves it into its set, where find() looks it up. The sets and running jobs
 * have no lock and belong to the message thread; workers touch only the locked queues and the
 * pictures handed to them. Leases count the users of a scale, and sets without one are dropped on
 * a timer or once a successor is ready.
 */
#include "editor/artwork/PictureCache.h"

#include "editor/artwork/AreaResampler.h"
#include "editor/artwork/EmbeddedPng.h"
#include "editor/artwork/MappedImage.h"

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#include <mutex>
#include <optional>
#include <thread>

// Set by the first getInstance() and cleared by the destructor, which is how a lease released
// later can tell that the cache is gone.
PictureCache* PictureCache::instance = nullptr;

//==============================================================================
/** Threads that run the cache's tasks: urgent ones (an editor waits) before background ones. */
class PictureCache::Workers
{
public:
    // The threads start in the constructor's body, when all members exist, so work() can take the
    // lock at once.
    explicit Workers (int count)
    {
        for (int i = 0; i < count; ++i)
            threads.emplace_back ([this]
                                  { work(); });
    }

    ~Workers()
    {
        {
            // Set under the lock, or a worker that has just tested its wait condition but does not
            // sleep yet could miss the wake-up and block the join.
            const std::lock_guard<std::mutex> guard (lock);
            stopping = true;
        }
        wake.notify_all();
        for (auto& thread : threads)
            thread.join();
    }

    /** Queues a task; `first` puts it ahead of the others of its kind. */
    void add (std::function<void()> task, bool urgent, bool first)
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            auto& queue = urgent ? urgentTasks : backgroundTasks;
            if (first)
                queue.push_front (std::move (task));
            else
                queue.push_back (std::move (task));
        }
        // Notified after the lock is released, so the woken thread does not run straight into it.
        wake.notify_one();
    }

    /** Runs one queued task on the calling thread, an urgent one if there is; false when none is queued. */
    bool runOne()
    {
        auto task = take();
        // An empty function means that nothing was queued, so a queued task must not be empty
        // itself.
        if (task == nullptr)
            return false;
        // Runs without the lock: a task may queue further ones, as the last decode of a picture
        // does with its bands.
        task();
        return true;
    }

private:
    std::function<void()> take()
    {
        const std::lock_guard<std::mutex> guard (lock);
        return takeLocked();
    }

    // The caller holds the lock. Background tasks are taken only while no urgent one is queued.
    std::function<void()> takeLocked()
    {
        auto& queue = urgentTasks.empty() ? backgroundTasks : urgentTasks;
        if (queue.empty())
            return {};
        auto task = std::move (queue.front());
        queue.pop_front();
        return task;
    }

    void work()
    {
        for (;;)
        {
            std::function<void()> task;
            {
                std::unique_lock<std::mutex> guard (lock);
                wake.wait (guard, [this]
                           { return stopping || ! urgentTasks.empty() || ! backgroundTasks.empty(); });
                // Tested before taking a task, so whatever is still queued at shutdown is dropped
                // and only tasks already running are finished.
                if (stopping)
                    return;
                task = takeLocked();
            }
            task();
        }
    }

    std::mutex lock;
    std::condition_variable wake;
    // Both queues and `stopping` are guarded by `lock`.
    std::deque<std::function<void()>> urgentTasks, backgroundTasks;
    bool stopping = false;
    std::vector<std::thread> threads;
};

//==============================================================================
/** One picture being prepared: the segments it needs decode as tasks of their own, then
    its frames filter band by band; the last band lets the decoded pixels go. */
struct PictureCache::Picture
{
    PlacedArtwork placed;
    // Bit r stands for row r of the strip's frames, hence the limit of 32 rows.
    juce::uint32 wantedRows = 0;
    std::optional<EmbeddedPng> png, mask;
    DecodedPicture decoded, decodedMask;
    PreparedFrames result;
    std::optional<AreaResampler::Pixels> pixels; // where the bands write result.frames
    // Both in source pixels: the whole cell of a frame, and the part of it, from its top-left,
    // that is drawn. result.frameSize is in device pixels.
    juce::Point<int> frameSize, drawnSize;
    // Each counts down to zero, and the thread that reaches zero starts the next stage.
    std::atomic<int> decodesLeft { 0 }, bandsLeft { 0 };
    // `failed` is raised by a decode, `cancelled` by the message thread, and `done` last of all,
    // when the workers have finished with the picture.
    std::atomic<bool> failed { false }, done { false }, cancelled { false };
    bool installed = false; // message thread
};

/** The embedded bytes of a picture are read only while it is decoded: the pages read stop
    counting as the process's resident memory (read-only data, so the system reads them
    again from the file whenever they are needed). */
static void forgetPages (const void* data, int size)
{
    const auto page = (std::uintptr_t) sysconf (_SC_PAGESIZE);
    // The start is rounded up and the end down, so that pages shared with neighbouring data stay.
    // With pages of 4096, 10000 bytes at address 5000 give 8192 to 12288: one page. Data that
    // fills no whole page gives end <= start and is left alone.
    const auto start = ((std::uintptr_t) data + page - 1) & ~(page - 1);
    const auto end = ((std::uintptr_t) data + (std::uintptr_t) size) & ~(page - 1);
    if (end > start)
        madvise (reinterpret_cast<void*> (start), end - start, MADV_DONTNEED);
}

// The pictures of one request at one scale. Tasks hold references to the job and its pictures, so
// it has to stay in `running` until each picture is done.
struct PictureCache::Job
{
    Job (double s, When w, Workers& pool, PictureCache& owner)
        : scale (s)
        , when (w)
        , workers (pool)
        , cache (owner)
    {
    }

    void start()
    {
        for (auto& picture : pictures)
            startPicture (*picture);
    }

    void startPicture (Picture& p)
    {
        const auto& art = p.placed.art;
        p.png.emplace (art.data, (size_t) art.size);
        if (art.maskData != nullptr)
            p.mask.emplace (art.maskData, (size_t) art.maskSize);
        // Such a picture finishes at once with an empty result, which isSatisfied() accepts, so it
        // is not asked for again and again. More than 32 rows would not fit the bits of
        // wantedRows.
        if (! p.png->isValid() || art.columns < 1 || art.rows < 1 || art.rows > 32)
            return pictureDone (p);

        // The frame rows asked for, and the segments that hold their pixels.
        const auto frameHeight = p.png->getHeight() / art.rows;
        const auto drawnHeight = art.drawnSize.y > 0 ? juce::jmin (art.drawnSize.y, frameHeight) : frameHeight;
        // Whole rows are prepared even for a single frame: frame 7 of a strip with 5 columns is in
        // row 1, so the bits are 2.
        p.wantedRows = p.placed.frame < 0 ? PreparedFrames::allRows (art.rows) : 1u << juce::jlimit (0, art.rows - 1, p.placed.frame / art.columns);
        std::vector<int> segments;
        for (int i = 0; i < p.png->getNumSegments(); ++i)
        {
            // A segment is needed if its rows overlap the drawn part of a wanted row. With frames
            // 100 high and 80 drawn, row 1 covers 100 to 180, so a segment starting at 180 is
            // skipped. The break keeps a segment that spans several frame rows from being queued
            // twice.
            const auto [first, count] = p.png->getSegmentRows (i);
            for (int row = 0; row < art.rows; ++row)
                if ((p.wantedRows >> row & 1u) != 0 && first < row * frameHeight + drawnHeight && first + count > row * frameHeight)
                {
                    segments.push_back (i);
                    break;
                }
        }

        // Allocated before the tasks are queued, as the segments all write into this one buffer.
        p.decoded = p.png->allocate();
        const auto hasMask = p.mask.has_value();
        // The full count is set before the first task is queued; counting up along the way could
        // reach zero early and start the bands on half-decoded pixels.
        p.decodesLeft = (int) segments.size() + (hasMask ? 1 : 0);
        if (p.decodesLeft == 0)
            return pictureDone (p);

        // From here on the workers own the picture: its counters are theirs to read.
        for (auto i : segments)
            add ([this, &p, i]
                 {
                     // A cancelled picture skips the work but is still counted down, so that it
                     // reaches pictureDone() and its job can be removed.
                     if (! p.cancelled && ! p.png->decodeSegment (i, p.decoded))
                         p.failed = true;
                     decoded (p); });
        if (hasMask)
            add ([this, &p]
                 {
                     // A mask that does not decode leaves decodedMask invalid, and filterBand()
                     // then goes without one.
                     if (! p.cancelled)
                         p.decodedMask = p.mask->decode();
                     decoded (p); });
    }

    void add (std::function<void()> task, bool first = false) { workers.add (std::move (task), when == When::now, first); }

    void decoded (Picture& p)
    {
        // The atomic decrement lets exactly one thread see zero, and by then the pixels written by
        // the others are visible to it.
        if (--p.decodesLeft == 0)
            startBands (p);
    }

    void startBands (Picture& p)
    {
        const auto& art = p.placed.art;
        p.frameSize = { p.decoded.width / art.columns, p.decoded.height / art.rows };
        p.drawnSize = art.drawnSize.x > 0 ? juce::Point<int> (juce::jmin (art.drawnSize.x, p.frameSize.x), juce::jmin (art.drawnSize.y, p.frameSize.y)) : p.frameSize;
        if (p.failed || p.cancelled || p.drawnSize.x <= 0 || p.drawnSize.y <= 0)
            return pictureDone (p);

        // The device pixels the drawn part of a frame touches at its place on the panel.
        constexpr double tolerance = 1.0e-6;
        // Rounded outwards to whole device pixels. At scale 0.5, an origin of 1017 and a width of
        // 73 cover 508.5 to 545, so first is 508, last 545 and the size 37. The tolerance keeps a
        // rounding error, such as 545.0000000001, from adding a pixel.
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
        // Just one bit is set here, so the highest is the row itself: bits of 4 give row 2.
        result.firstRow = single ? juce::findHighestSetBit (p.wantedRows) : 0;
        result.frames = makeMappedImage (size.x * art.columns, size.y * (single ? 1 : art.rows));
        p.pixels.emplace (result.frames);

        // A strip's frames are tasks of their own; a single picture is cut into bands of
        // rows. They go ahead of the queue, so a decoded picture is let go soon.
        const auto frames = art.columns * art.rows;
        // With four frames or more, a band is a whole frame. Otherwise it is 16 rows, rounded up
        // in number: 100 rows make 7 bands, the last of 4 rows.
        const auto bandRows = frames >= 4 ? size.y : 16;
        const auto bandsPerFrame = (size.y + bandRows - 1) / bandRows;
        std::vector<std::pair<int, int>> bands;
        for (int frame = 0; frame < frames; ++frame)
            if ((p.wantedRows >> (frame / art.columns) & 1u) != 0)
                for (int band = 0; band < bandsPerFrame; ++band)
                    bands.emplace_back (frame, band);

        p.bandsLeft = (int) bands.size();
        // How far into its first device pixel the picture starts: 508.5 - 508 = 0.5 in the example
        // above.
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
        // Only the local list is read here: once the last band is queued, the workers may have
        // finished the picture. Without any band, no task would count down to pictureDone().
        if (bands.empty())
            pictureDone (p);
    }

    /** Device rows [top, bottom) of one frame. */
    void filterBand (Picture& p, int frame, juce::Point<double> offset, int top, int bottom) const
    {
        const auto columns = p.placed.art.columns;
        const auto source = juce::Rectangle<int> (p.frameSize.x * (frame % columns), p.frameSize.y * (frame / columns), p.drawnSize.x, p.drawnSize.y);
        // The source rows that the band touches, limited to the drawn part. At scale 0.5 and
        // offset 0.5, the band from 16 to 32 needs source rows 31 to 63.
        const auto firstRow = juce::jlimit (0, p.drawnSize.y, (int) std::floor ((top - offset.y) / scale));
        const auto endRow = juce::jlimit (0, p.drawnSize.y, (int) std::ceil ((bottom - offset.y) / scale));
        if (endRow <= firstRow)
            return;

        // Places source row firstRow relative to the band's top: in the example, 0.5 + 31 × 0.5 -
        // 16 = 0, so row 31 starts exactly at the band's edge. Neighbouring bands thus share one
        // grid and meet without a seam.
        const AreaResampler::Mapping mapping { scale, scale, offset.x, offset.y + firstRow * scale - top };
        const auto cell = p.result.frameArea (frame);
        // The mask's position holds no frame offset, so a single mask serves every frame of the
        // strip.
        AreaResampler::resample (p.decoded,
                                 source.withTrimmedTop (firstRow).withHeight (endRow - firstRow),
                                 p.decodedMask.isValid() ? &p.decodedMask : nullptr,
                                 { 0, firstRow },
                                 mapping,
                                 *p.pixels,
                                 { cell.getX(), cell.getY() + top, cell.getWidth(), bottom - top });
    }

    // Every picture ends here, whether prepared, failed or cancelled, on whichever thread ran its
    // last step. The large decoded buffers are freed before `done` is raised.
    void pictureDone (Picture& p)
    {
        p.decoded = {};
        p.decodedMask = {};
        forgetPages (p.placed.art.data, p.placed.art.size);
        // The message thread may install the picture and drop the job as soon as it reads
        // `done`: nothing of either is touched after.
        const auto inBackground = when == When::inBackground;
        // The cache itself may still be used after that, as its destructor joins the workers
        // before anything else goes.
        auto& owner = cache;
        p.done = true;
        // An urgent job posts nothing, since prepare() is polling for its pictures.
        if (inBackground)
            owner.triggerAsyncUpdate();
    }

    const double scale;
    const When when;
    Workers& workers;
    PictureCache& cache;
    std::vector<std::unique_ptr<Picture>> pictures;
};

//==============================================================================
PictureCache& PictureCache::getInstance()
{
    if (instance == nullptr)
        instance = new PictureCache();
    return *instance;
}

// One worker per hardware thread; hardware_concurrency() may return 0 when it does not know, hence
// the minimum of 1.
PictureCache::PictureCache()
    : workers (std::make_unique<Workers> ((int) juce::jmax (1u, std::thread::hardware_concurrency())))
{
    startTimer (2000);
}

PictureCache::~PictureCache()
{
    // Stops and joins the workers; a job still running is simply dropped.
    workers.reset();
    // Only after the workers are joined, as they can post updates until then.
    cancelPendingUpdate();
    instance = nullptr;
}

PictureCache::ScaleSet& PictureCache::setFor (double scale)
{
    auto [it, added] = sets.try_emplace (keyOf (scale));
    if (added)
    {
        it->second.scale = scale;
        // The clock starts at creation, so a set that no lease ever holds expires too.
        it->second.unusedSince = juce::Time::getMillisecondCounter();
    }
    return it->second;
}

// The origin is part of the key because the same picture at another place can start at another
// fraction of a device pixel and so has other pixels. The pointer leads into the set and must not
// be kept beyond it.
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

bool PictureCache::isSatisfied (const PlacedArtwork& placed, double scale) const
{
    const auto* frames = find (placed, scale);
    // An installed result without an image counts as satisfied: it could not be prepared, and
    // prepare() would otherwise wait for it forever.
    return frames != nullptr && (! frames->frames.isValid() || (placed.frame < 0 ? frames->isComplete() : frames->isReady (placed.frame)));
}

// A job for the whole strip covers any frame, one for a single frame covers its row: with 5
// columns, frames 6 and 9 are both in row 1. A request for the whole strip is not covered by a
// single row. Cancelled pictures do not count, so they can be asked for again.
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

    // The set is made even when there is nothing to start.
    setFor (scale);
    if (! job->pictures.empty())
    {
        // The tasks refer to the job by its address, which moving the pointer does not change.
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

        // Pictures still under way are filtered out by startJob(), so this queues only those that
        // no running job will deliver.
        startJob (missing, scale, When::now);
        // With nothing queued, the remaining tasks are already running on the workers, so a short
        // sleep is enough before looking again.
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
                picture->installed = true;
                // Marked as installed without being stored, so that the job can still be erased.
                if (picture->cancelled)
                    continue;
                installedAny = true;
                auto& placed = setFor (job->scale).placed;
                const PlacedKey key { picture->placed.art.data, picture->placed.origin };
                auto& result = picture->result;
                // What is prepared already is kept when it holds every row of the new one.
                auto existing = placed.find (key);
                // Rows are compared as bits: ready rows 7 hold a new 2, so the old picture stays;
                // ready rows 1 do not, and the new picture replaces the old one as a whole.
                if (existing == placed.end() || ! existing->second.frames.isValid()
                    || (existing->second.readyRows & result.readyRows) != result.readyRows)
                    placed[key] = std::move (result);
            }

    // A job goes once all its pictures are installed, which needs `done` on each, so no task still
    // refers to it.
    running.erase (std::remove_if (running.begin(), running.end(), [] (const auto& job)
                                   { return std::all_of (job->pictures.begin(), job->pictures.end(), [] (const auto& p)
                                                         { return p->installed; }); }),
                   running.end());
    return installedAny;
}

void PictureCache::dropSuperseded()
{
    // Only background jobs are stopped: a caller in prepare() is waiting for the urgent ones. A
    // scale that is leased again is spared.
    for (auto& job : running)
        if (job->when == When::inBackground)
            if (const auto set = sets.find (keyOf (job->scale)); set != sets.end() && set->second.leases == 0 && set->second.supersededBy != 0)
                for (auto& picture : job->pictures)
                    picture->cancelled = true;

    for (auto it = sets.begin(); it != sets.end();)
    {
        const auto& set = it->second;
        const auto successor = sets.find (set.supersededBy);
        // The old set stays until its successor is leased and has finished preparing, as
        // findNearest() draws from it in the meantime.
        const auto replaced = set.leases == 0 && successor != sets.end() && successor->second.leases > 0 && ! isPreparing (successor->second.scale);
        it = replaced && ! isPreparing (set.scale) ? sets.erase (it) : std::next (it);
    }
}

void PictureCache::handleAsyncUpdate()
{
    // First, so that pictures of an abandoned scale are cancelled before they would be installed.
    dropSuperseded();
    if (! installFinished())
        return;
    // Once more, because the installation may have completed the successor that an old set was
    // waiting for.
    dropSuperseded();

    // The workers' scratch memory of a whole preparation goes back to the system.
    if (running.empty())
        malloc_trim (0);
    // Listeners are called right here on the message thread; the editor window answers with a
    // repaint.
    sendSynchronousChangeMessage();
}

// Decodes and resizes on the calling thread, at the first request for each size only.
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
        // Width and height scale separately, so the picture fills the size exactly: 400 × 100 into
        // 200 × 25 gives 0.5 and 0.25.
        const AreaResampler::Mapping mapping { (double) size.x / decoded.width, (double) size.y / decoded.height, 0.0, 0.0 };
        AreaResampler::resample (decoded, { decoded.width, decoded.height }, nullptr, {}, mapping, AreaResampler::Pixels (image), image.getBounds());
    }
    // An undecodable picture is stored as an empty image, which saves decoding it again on each
    // call.
    fitted[key] = image;
    return image;
}

void PictureCache::Lease::holdScale (double scale)
{
    const auto newKey = keyOf (scale);
    if (held && newKey == key)
        return;

    auto& cache = PictureCache::getInstance();
    // 0 stands for no previous scale, as it does in supersededBy.
    const auto previous = held ? key : 0;
    release();
    cache.setFor (scale).leases++;
    key = newKey;
    held = true;

    // Only when the last lease has left is the old scale marked as replaced; a second window still
    // showing it keeps it alive.
    if (auto old = cache.sets.find (previous); previous != 0 && old != cache.sets.end() && old->second.leases == 0)
    {
        old->second.supersededBy = newKey;
        cache.triggerAsyncUpdate(); // its background work stops
    }
}

void PictureCache::Lease::release()
{
    // A second release does nothing, and neither does one after the cache was destroyed.
    if (! held || instance == nullptr)
        return;
    held = false;
    // Nothing is erased here: the set only starts to age, so a window reopened soon finds its
    // pictures ready.
    if (auto set = instance->sets.find (key); set != instance->sets.end() && --set->second.leases == 0)
        set->second.unusedSince = juce::Time::getMillisecondCounter();
}

// Does what the timer does, without waiting for the sets to age. Sets with a running job stay.
void PictureCache::releaseUnused()
{
    for (auto it = sets.begin(); it != sets.end();)
        it = it->second.leases == 0 && ! isPreparing (it->second.scale) ? sets.erase (it) : std::next (it);
}

size_t PictureCache::getPreparedBytes() const
{
    // Counts 4 bytes per pixel, without row padding or the buffers of running jobs.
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
        // The unsigned difference stays right when the millisecond counter wraps: from 4294967196
        // to 100 it gives 200.
        const auto stale = set.leases == 0 && ! isPreparing (set.scale) && now - set.unusedSince > (juce::uint32) keepUnusedMilliseconds;
        it = stale ? sets.erase (it) : std::next (it);
    }
}
