#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <sys/types.h>

namespace halcyon
{
/** Which file a path names, so that two spellings of one file (links, "..", another
    mount of the same folder) compare equal. An existing file is its device and inode;
    one that does not exist yet is its folder's real path and its name. */
struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;
    std::string path; // only for a file that does not exist

    bool operator== (const FileIdentity& other) const noexcept
    {
        return path.empty() ? other.path.empty() && device == other.device && inode == other.inode
                            : path == other.path;
    }
};

FileIdentity identityOf (const juce::File& file);
} // namespace halcyon
