/*
 * Fills JUCE's image cache with the embedded PNG pictures and hands them out as software images.
 * decodeAll gathers the pictures the cache lacks, decodes them on several threads, then stores
 * them from the calling thread. Lookup and storage must use the same address-based key, or get
 * would decode a picture again.
 */
#include "editor/EditorArtwork.h"

#include <BinaryData.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace EditorArtwork
{
namespace
{
    // juce::ImageCache::getFromMemory keys a picture by the address of its data.
    juce::int64 cacheKey (const char* data) { return (juce::int64) (juce::pointer_sized_int) data; }

    // The data pointer refers to the embedded resource and is not owned; the image stays null
    // until a thread decodes it.
    struct Pending
    {
        const char* data;
        int size;
        juce::Image image;
    };

    std::vector<Pending> picturesMissingFromCache()
    {
        std::vector<Pending> missing;
        for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        {
            if (! juce::String (BinaryData::originalFilenames[i]).endsWithIgnoreCase (".png"))
                continue;

            int size = 0;
            const auto* data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], size);
            if (data != nullptr && juce::ImageCache::getFromHashCode (cacheKey (data)).isNull())
                missing.push_back ({ data, size, {} });
        }

        // Largest first, so the longest decodes start at once and the small ones fill the gaps.
        std::sort (missing.begin(), missing.end(), [] (const Pending& a, const Pending& b)
                   { return a.size > b.size; });
        return missing;
    }
} // namespace

juce::Image get (const char* data, int size)
{
    return juce::SoftwareImageType().convert (juce::ImageCache::getFromMemory (data, size));
}

void decodeAll()
{
    auto pending = picturesMissingFromCache();
    if (pending.empty())
        return;

    juce::ImageCache::setCacheTimeout (keepUnusedMilliseconds);

    std::atomic<size_t> next { 0 };
    auto work = [&pending, &next]
    {
        // The atomic increment gives each index to one thread, so no two write the same element,
        // and the vector keeps its size meanwhile.
        for (auto i = next++; i < pending.size(); i = next++)
            pending[i].image = juce::ImageFileFormat::loadFrom (pending[i].data, (size_t) pending[i].size);
    };

    // hardware_concurrency may return 0, hence the minimum of 1. Three pictures on eight cores use
    // three threads: two workers and the caller.
    const auto threads = std::min<size_t> (pending.size(), std::max (1u, std::thread::hardware_concurrency()));
    std::vector<std::thread> workers;
    for (size_t t = 1; t < threads; ++t)
        workers.emplace_back (work);
    work();
    // Joining comes first because the workers hold references to these locals and the images must
    // be complete before they are cached.
    for (auto& worker : workers)
        worker.join();

    // The cache's own timer is started from here, on the message thread.
    for (auto& picture : pending)
        juce::ImageCache::addImageToCache (juce::SoftwareImageType().convert (picture.image), cacheKey (picture.data));
}
} // namespace EditorArtwork
