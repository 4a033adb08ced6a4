/*
 * Replaces a file in one step, so that a reader finds either the old content or the complete new
 * one. A writer goes through open(), which creates a temporary file beside the target, then the
 * caller's writing to that file, then commit(), which checks it, flushes it and renames it over
 * the target. The destructor deletes the temporary file unless commit() got as far as the rename.
 * The static write() runs the whole sequence, and removeStale() clears temporary files left behind
 * by writers that never finished.
 */
#include "common/AtomicFile.h"

#include "common/SystemNames.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace halcyon
{
namespace
{
    // Enough for any sensible chain of links, and an end to a cycle of them.
    constexpr int maxLinkHops = 16;

    // The random part of a temporary file's name: 16 hex digits.
    constexpr int randomDigits = 16;

    /** A name part for a temporary file. Each thread draws from a generator of its own: JUCE's
        shared one is not safe to use from two writers at once. */
    juce::String randomPart()
    {
        thread_local std::mt19937_64 generator { std::random_device {}() };
        // Hex conversion drops leading zeros, so the padding restores them: 0xab becomes
        // 00000000000000ab. removeStale() recognises names by exactly this length.
        return juce::String::toHexString ((juce::int64) generator()).paddedLeft ('0', randomDigits);
    }

    // Renaming over a link would replace the link itself, so the writer works on the file it leads
    // to. If the hops run out, the result is still a link and open() refuses it.
    juce::File followLinks (juce::File file)
    {
        for (int hops = 0; file.isSymbolicLink() && hops < maxLinkHops; ++hops)
            file = file.getLinkedTarget();
        return file;
    }

    juce::String lastError() { return std::strerror (errno); }

    // A single write may take fewer bytes than asked: if 4 of 10 are taken, the loop goes on with
    // the remaining 6. Size 0 succeeds at once.
    bool writeAll (int descriptor, const char* bytes, size_t size)
    {
        while (size > 0)
        {
            const auto done = ::write (descriptor, bytes, size);
            // Interrupted by a signal before anything was written, so the same bytes are tried
            // again.
            if (done < 0 && errno == EINTR)
                continue;
            if (done <= 0)
            {
                // A return of 0 sets no error code, so one is supplied for the caller's
                // lastError().
                if (done == 0)
                    errno = ENOSPC;
                return false;
            }
            bytes += done;
            size -= (size_t) done;
        }
        return true;
    }

    /** Makes a rename inside the folder durable. */
    void syncFolder (const juce::File& folder)
    {
        // A failure here is not reported, since the rename has already taken place.
        const auto descriptor = ::open (systemPath (folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (descriptor >= 0)
        {
            ::fsync (descriptor);
            ::close (descriptor);
        }
    }
} // namespace

AtomicFileWriter::AtomicFileWriter (const juce::File& file, const juce::String& temporaryExtension)
    : target (followLinks (file))
    , extension (temporaryExtension)
{
}

AtomicFileWriter::~AtomicFileWriter()
{
    // Covers a failed commit() and one that was never called. An empty path means open() created
    // nothing.
    if (! committed && temporary != juce::File())
        ::unlink (systemPath (temporary).c_str());
}

juce::Result AtomicFileWriter::fail (const juce::String& why) const
{
    return juce::Result::fail ("cannot write '" + shownName (target.getFullPathName()) + "': " + why);
}

juce::Result AtomicFileWriter::open()
{
    // lstat() looks at the entry itself, so a link that followLinks() could not resolve shows up
    // here. A target that does not exist yet is accepted.
    struct stat existing = {};
    if (::lstat (systemPath (target).c_str(), &existing) == 0 && ! S_ISREG (existing.st_mode))
        return fail (S_ISLNK (existing.st_mode) ? "too many symbolic links" : "it is not a regular file");

    // The temporary file goes in the target's own folder because a rename cannot cross file
    // systems. The folder is not created if missing.
    const auto folder = target.getParentDirectory();
    struct stat folderStatus = {};
    if (::stat (systemPath (folder).c_str(), &folderStatus) != 0 || ! S_ISDIR (folderStatus.st_mode))
        return fail ("the folder does not exist");

    for (int attempt = 0; attempt < 16; ++attempt)
    {
        const auto candidate = folder.getChildFile ("." + target.getFileName() + "." + randomPart() + extension);
        // O_EXCL makes creation fail if the name is taken; that case draws a new name, up to 16
        // times, while other errors end the attempt.
        const auto descriptor = ::open (systemPath (candidate).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (descriptor < 0)
        {
            if (errno == EEXIST)
                continue;
            return fail (lastError());
        }
        ::close (descriptor);
        // Set only after the file was created here, so the destructor cannot delete somebody
        // else's.
        temporary = candidate;
        return juce::Result::ok();
    }
    return fail ("no temporary file could be created");
}

// Needs a successful open() and all the bytes written. A negative expected size skips the length
// check.
juce::Result AtomicFileWriter::commit (juce::int64 expectedSize)
{
    if (temporary == juce::File())
        return fail ("no temporary file");

    const auto descriptor = ::open (systemPath (temporary).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0)
        return fail (lastError());

    struct stat written = {};
    auto ok = ::fstat (descriptor, &written) == 0;
    juce::String why = ok ? juce::String() : lastError();

    if (ok && expectedSize >= 0 && (juce::int64) written.st_size != expectedSize)
    {
        ok = false;
        why = "only " + juce::String ((juce::int64) written.st_size) + " of " + juce::String (expectedSize) + " bytes were written (is the disk full?)";
    }

    // The replaced file keeps the permissions it had; a new one gets the umask's.
    struct stat existing = {};
    // The mask drops the file type bits and keeps the permission bits.
    if (ok && ::stat (systemPath (target).c_str(), &existing) == 0 && S_ISREG (existing.st_mode))
        ::fchmod (descriptor, existing.st_mode & 07777);

    // The content must reach the disk before the rename, or a crash could leave the target's name
    // on an incomplete file.
    if (ok && ::fsync (descriptor) != 0)
    {
        ok = false;
        why = lastError();
    }
    // The descriptor is closed even after an earlier failure, whose reason is then kept. Closing
    // can itself report a late write error.
    if (::close (descriptor) != 0 && ok)
    {
        ok = false;
        why = lastError();
    }
    if (! ok)
        return fail (why);

    // Checked again just before the rename: a device that appeared meanwhile is never replaced.
    if (::lstat (systemPath (target).c_str(), &existing) == 0 && ! S_ISREG (existing.st_mode))
        return fail ("it is not a regular file");

    // Until this succeeds the old file is untouched, and on failure the destructor removes the
    // temporary one.
    if (::rename (systemPath (temporary).c_str(), systemPath (target).c_str()) != 0)
        return fail (lastError());

    committed = true;
    syncFolder (target.getParentDirectory());
    return juce::Result::ok();
}

juce::Result AtomicFileWriter::write (const juce::File& target, const void* data, size_t size, const juce::String& temporaryExtension)
{
    AtomicFileWriter writer (target, temporaryExtension);
    if (auto opened = writer.open(); opened.failed())
        return opened;

    const auto descriptor = ::open (systemPath (writer.getTemporaryFile()).c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0)
        return writer.fail (lastError());
    const auto ok = writeAll (descriptor, static_cast<const char*> (data), size);
    // The reason is fetched before closing, which could overwrite errno.
    const auto why = ok ? juce::String() : lastError();
    ::close (descriptor);
    if (! ok)
        return writer.fail (why);

    return writer.commit ((juce::int64) size);
}

juce::Result AtomicFileWriter::write (const juce::File& target, const juce::String& text)
{
    // The byte count leaves out the terminating zero, so none ends up in the file.
    return write (target, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

// Looks in the folder itself, not in subfolders. The extension must be the one the writers used,
// and the minimum age spares files that are still being written.
void AtomicFileWriter::removeStale (const juce::File& folder, const juce::String& temporaryExtension, juce::RelativeTime minimumAge)
{
    const auto now = juce::Time::getCurrentTime();
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
    {
        const auto name = entry.getFile().getFileName();
        if (! name.startsWithChar ('.') || ! name.endsWith (temporaryExtension))
            continue;

        // ".NAME." + 16 hex digits + extension
        const auto stem = name.dropLastCharacters (temporaryExtension.length());
        const auto digits = stem.fromLastOccurrenceOf (".", false, false);
        // The stem must be longer than two dots plus 16 digits, so NAME has at least one
        // character: ".a." with its digits is 19 long and passes, ".." with digits is 18 and is
        // left alone.
        if (digits.length() != randomDigits || ! digits.containsOnly ("0123456789abcdef") || stem.length() <= randomDigits + 2)
            continue;

        if (entry.getFile().isSymbolicLink() || now - entry.getModificationTime() < minimumAge)
            continue;

        ::unlink (systemPath (entry.getFile()).c_str());
    }
}
} // namespace halcyon
