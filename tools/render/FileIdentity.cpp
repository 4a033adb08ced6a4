#include "FileIdentity.h"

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
    if (stat (file.getFullPathName().toRawUTF8(), &status) == 0)
    {
        identity.device = status.st_dev;
        identity.inode = status.st_ino;
        return identity;
    }

    char folder[PATH_MAX];
    if (realpath (file.getParentDirectory().getFullPathName().toRawUTF8(), folder) != nullptr)
        identity.path = std::string (folder) + "/" + file.getFileName().toStdString();
    else
        identity.path = file.getFullPathName().toStdString();
    return identity;
}

bool isSameFile (const juce::File& a, const juce::File& b)
{
    return identityOf (a) == identityOf (b);
}
} // namespace halcyon
