// halcyon-artgen OUTPUT_FOLDER INTER_FONT_FOLDER
//
// Draws every picture the plug-in embeds and writes them as PNG files into
// OUTPUT_FOLDER. The output depends only on this code and the two Inter
// fonts: no clocks, no unseeded randomness, so every run writes the same bytes.

#include "Artwork.h"
#include "Chrome.h"
#include "PngWriter.h"
#include "Typesetter.h"

#include <atomic>
#include <iostream>
#include <thread>
#include <vector>

namespace
{
bool writePng (const juce::Image& image, const juce::File& file)
{
    juce::MemoryOutputStream out;
    if (! artgen::writeSegmentedPng (image, out))
        return false;

    return file.replaceWithData (out.getData(), out.getDataSize());
}

/** Runs job (i) for i in [0, count) on all cores. */
template <typename Job>
void runInParallel (int count, Job&& job)
{
    std::atomic<int> next { 0 };
    const auto threads = (int) std::max (1u, std::min ((unsigned) count, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back ([&]
                           {
                               for (int i = next++; i < count; i = next++)
                                   job (i); });
    for (auto& thread : pool)
        thread.join();
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: halcyon-artgen OUTPUT_FOLDER INTER_FONT_FOLDER\n";
        return 2;
    }

    const juce::File outFolder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const juce::File fontFolder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
    if (! artgen::Typesetter::load (fontFolder))
    {
        std::cerr << "halcyon-artgen: cannot load Inter-Light.otf and Inter-Medium.otf from " << fontFolder.getFullPathName() << "\n";
        return 1;
    }
    if (! outFolder.createDirectory())
    {
        std::cerr << "halcyon-artgen: cannot create " << outFolder.getFullPathName() << "\n";
        return 1;
    }

    std::unique_ptr<artgen::SkinArtwork> skins[2];
    runInParallel (2, [&] (int i)
                   { skins[i] = std::make_unique<artgen::SkinArtwork> (i == 0 ? artgen::Skin::vintage : artgen::Skin::modern); });

    const auto& table = artgen::resources();
    std::atomic<bool> failed { false };

    // Largest pictures first, so that the slowest jobs do not start last.
    std::vector<const artgen::Resource*> order;
    for (auto& r : table)
        order.push_back (&r);
    std::stable_sort (order.begin(), order.end(), [] (auto* a, auto* b)
                      { return a->width * a->height > b->width * b->height; });

    runInParallel ((int) order.size(), [&] (int i)
                   {
                       const auto& resource = *order[(size_t) i];
                       auto image = artgen::renderResource (resource, *skins[0], *skins[1]);
                       if (artgen::isOpaque (resource))
                           image = image.convertedToFormat (juce::Image::RGB);

                       const auto file = outFolder.getChildFile (resource.fileName);
                       if (image.getWidth() != resource.width || image.getHeight() != resource.height || ! writePng (image, file))
                       {
                           std::cerr << "halcyon-artgen: failed to write " << file.getFullPathName() << "\n";
                           failed = true;
                       } });

    // The desktop icon of the Standalone, for the package.
    if (! writePng (artgen::renderAppIcon (256), outFolder.getChildFile ("app-icon.png")))
    {
        std::cerr << "halcyon-artgen: failed to write the application icon\n";
        failed = true;
    }

    return failed ? 1 : 0;
}
