#pragma once

#include <juce_core/juce_core.h>

#include <set>
#include <sys/types.h>
#include <utility>
#include <vector>

/** One listing of the user preset tree. Every real folder is listed once, however many
    links lead to it, and the walk stops at a depth and a number of entries that no preset
    collection reaches, so a hostile tree (link loops, huge folders) cannot hold it up. */
class PresetFolderWalk
{
public:
    struct Entry
    {
        juce::File file;
        bool isFolder, isRegularFile;
    };

    PresetFolderWalk (const juce::File& root, int maxDepth, int maxEntries);

    /** A folder's entries in file order, each with what it is (links followed): a folder, a
        regular file of a preset's size, or something else (a FIFO, a device, a dangling
        link, a huge file), which no preset is. Names that are not UTF-8 are left out. Each entry read counts against the walk's
        budget; none is read once it is spent. */
    std::vector<Entry> list (const juce::File& folder);

    /** Whether a sub-folder found at `depth` is to be listed: not too deep, readable, and
        not listed before under another name. */
    bool enters (const juce::File& folder, int depth);

private:
    std::set<std::pair<dev_t, ino_t>> visited;
    int maxDepth;
    int entriesLeft;
};
