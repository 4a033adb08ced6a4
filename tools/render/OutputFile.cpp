/*
 * Puts a finished buffer at a path in one of two ways, chosen by what the path names. Something
 * that exists and is neither a regular file nor a folder is opened and fed directly; the rest goes
 * to AtomicFileWriter. The path's kind is looked up first and checked again on the open
 * descriptor, because the name can change in between.
 */
#include "OutputFile.h"

#include "SoundFile.h"
#include "common/AtomicFile.h"
#include "common/SystemNames.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace halcyon
{
namespace
{
    /** Writes to a device, FIFO or pipe that is already there: opened without creating or
        truncating, and refused if it turned out to be a regular file meanwhile. */
    juce::Result writeInPlace (const juce::File& file, const void* data, size_t size)
    {
        const auto descriptor = ::open (systemPath (file).c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (descriptor < 0)
            return cannotWriteFile (file, systemReason (errno));

        struct stat status = {};
        // Opened without truncation, a longer regular file would keep its old tail behind the new
        // bytes.
        if (::fstat (descriptor, &status) != 0 || S_ISREG (status.st_mode))
        {
            ::close (descriptor);
            return cannotWriteFile (file, "it changed while it was opened");
        }

        auto* bytes = static_cast<const char*> (data);
        auto error = 0;
        for (auto left = size; left > 0;)
        {
            const auto done = ::write (descriptor, bytes, left);
            if (done < 0 && errno == EINTR)
                continue;
            // A pipe may take only part of the bytes, so the loop goes on from there. A result of
            // 0 sets no errno, hence the fixed reason.
            if (done <= 0)
            {
                error = done == 0 ? ENOSPC : errno;
                break;
            }
            bytes += done;
            left -= (size_t) done;
        }
        // An earlier write error wins over one from closing.
        if (::close (descriptor) != 0 && error == 0 && errno != EINTR)
            error = errno;
        return error == 0 ? juce::Result::ok() : cannotWriteFile (file, systemReason (error));
    }
} // namespace

bool isSpecialFile (const juce::File& file)
{
    struct stat status = {};
    return ::stat (systemPath (file).c_str(), &status) == 0 && ! S_ISREG (status.st_mode) && ! S_ISDIR (status.st_mode);
}

juce::Result cannotWriteFile (const juce::File& file, const juce::String& why)
{
    return juce::Result::fail ("cannot write '" + shownName (file.getFullPathName()) + "': " + why);
}

juce::Result writeOutputFile (const juce::File& file, const void* data, size_t size)
{
    if (isSpecialFile (file))
        return writeInPlace (file, data, size);
    return AtomicFileWriter::write (file, data, size, partialExtension);
}
} // namespace halcyon
