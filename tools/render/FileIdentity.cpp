/*
 * Builds the key by which two paths are compared: device and inode when stat, which follows links,
 * succeeds, otherwise a path string.
 */
#include "FileIdentity.h"

#include "common/SystemNames.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace halcyon
{
FileIdentity identityOf (const juce::File& file)
{
    FileIdentity identity;
    struct stat status
    {
    };
    if (stat (systemPath (file).c_str(), &status) == 0)
    {
        identity.device = status.st_dev;
        identity.inode = status.st_ino;
        return identity;
    }

    // realpath fails on a missing file, so the folder is resolved alone and the name appended.
    char folder[PATH_MAX];
    if (realpath (systemPath (file.getParentDirectory()).c_str(), folder) != nullptr)
        identity.path = std::string (folder) + "/" + bytesOf (file.getFileName());
    else
        identity.path = systemPath (file);
    return identity;
}
} // namespace halcyon
