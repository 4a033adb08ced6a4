/*
 * Keeps the three standard descriptors occupied and makes lost output reportable. Printing and the
 * final check share one variable holding the first error seen, which nothing here resets, so an
 * early failure still fails the final check after later writes succeed.
 */
#include "StandardStreams.h"

#include "SoundFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace halcyon
{
namespace
{
    int firstOutputError = 0;
} // namespace

void openMissingStandardDescriptors()
{
    // Ascending order matters: with 0 and 1 already occupied, opening for a closed 2 yields 2
    // itself and needs no dup2.
    for (int descriptor = 0; descriptor <= 2; ++descriptor)
    {
        if (::fcntl (descriptor, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free number is the one that is closed.
        const auto opened = ::open ("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != descriptor)
        {
            ::dup2 (opened, descriptor);
            ::close (opened);
        }
    }
}

bool printToStandardOutput (const juce::String& text)
{
    const auto ok = std::fputs (text.toRawUTF8(), stdout) >= 0 && std::fflush (stdout) == 0;
    if (! ok && firstOutputError == 0)
        firstOutputError = errno != 0 ? errno : EIO;
    return ok;
}

juce::Result checkStandardOutput()
{
    if (std::fflush (stdout) != 0 && firstOutputError == 0)
        firstOutputError = errno != 0 ? errno : EIO;
    // Catches a failed write made by other code directly on stdout; its errno may be gone by now,
    // hence the general EIO.
    if (std::ferror (stdout) && firstOutputError == 0)
        firstOutputError = EIO;
    return firstOutputError == 0 ? juce::Result::ok()
                                 : juce::Result::fail ("cannot write to standard output: " + systemReason (firstOutputError));
}
} // namespace halcyon
