#include "presets/PresetFolderWalk.h"

#include "common/TextChecks.h"

#include <filesystem>
#include <optional>
#include <sys/stat.h>

namespace
{
/** A folder's identity, links followed; nothing when it cannot be read. */
std::optional<std::pair<dev_t, ino_t>> folderIdentity (const juce::File& folder)
{
    struct stat status {};
    if (::stat (folder.getFullPathName().toRawUTF8(), &status) != 0 || ! S_ISDIR (status.st_mode))
        return std::nullopt;
    return std::make_pair (status.st_dev, status.st_ino);
}
} // namespace

PresetFolderWalk::PresetFolderWalk (const juce::File& root, int depthLimit, int maxEntries)
    : maxDepth (depthLimit)
    , entriesLeft (maxEntries)
{
    if (const auto identity = folderIdentity (root))
        visited.insert (*identity);
}

std::vector<PresetFolderWalk::Entry> PresetFolderWalk::list (const juce::File& folder)
{
    std::vector<Entry> entries;
    std::error_code error;
    for (std::filesystem::directory_iterator it (folder.getFullPathName().toStdString(), error), end; ! error && it != end && entriesLeft > 0; it.increment (error), --entriesLeft)
    {
        // JUCE holds names as UTF-8 text: another name could not be given back to the file
        // system, and JUCE's conversion of it reads past its buffer.
        const auto name = it->path().filename().native();
        if (! halcyon::isValidUtf8 (name.data(), name.size()))
            continue;

        std::error_code typeError;
        const auto status = it->status (typeError);
        // A file larger than any preset can be is none either.
        std::error_code sizeError;
        const auto isRegular = ! typeError && std::filesystem::is_regular_file (status);
        const auto fits = isRegular && it->file_size (sizeError) <= halcyon::mostFileBytes && ! sizeError;
        entries.push_back ({ juce::File (juce::String (it->path().string())),
                             ! typeError && std::filesystem::is_directory (status),
                             fits });
    }

    std::sort (entries.begin(), entries.end(), [] (const auto& a, const auto& b)
               { return a.file < b.file; });
    return entries;
}

bool PresetFolderWalk::enters (const juce::File& folder, int depth)
{
    if (depth > maxDepth)
        return false;
    const auto identity = folderIdentity (folder);
    return identity.has_value() && visited.insert (*identity).second;
}
