#pragma once

#include <juce_core/juce_core.h>

/** The one way this project writes a file that must never be left half-written: the data goes
    to a hidden temporary file beside the target, created exclusively, is flushed to the disk
    and checked, and only then renamed over the target. On any failure the old file stays as
    it was and the temporary file is removed. A symbolic link is followed, so the file it
    points to is replaced; a target that exists and is not a regular file (a device, a FIFO, a
    folder) is refused, never replaced. */
namespace halcyon
{
/** Writes a file whole. The message of a failure names the file and the cause. */
class AtomicFileWriter
{
public:
    /** `temporaryExtension` ends the temporary file's name, so that a file a crash left behind
        is never taken for a result (".tmp" for settings and presets, ".partial" for renders). */
    explicit AtomicFileWriter (const juce::File& target, const juce::String& temporaryExtension = ".tmp");

    /** Removes the temporary file unless commit() succeeded. */
    ~AtomicFileWriter();

    /** Creates the temporary file. Fails for a target that exists and is not a regular file,
        or whose folder does not exist or cannot be written. */
    juce::Result open();

    /** The temporary file the data is to be written to once open() succeeded. */
    const juce::File& getTemporaryFile() const noexcept { return temporary; }

    /** The file that will be replaced: the target with its links followed. */
    const juce::File& getTarget() const noexcept { return target; }

    /** Makes the temporary file's data durable and renames it over the target. When
        `expectedSize` is not negative, a temporary file of another size fails (a write that
        was silently cut short). The replaced file keeps its permissions. */
    juce::Result commit (juce::int64 expectedSize = -1);

    /** Writes the bytes in one go: open(), write, commit(). */
    static juce::Result write (const juce::File& target, const void* data, size_t size, const juce::String& temporaryExtension = ".tmp");
    static juce::Result write (const juce::File& target, const juce::String& text);

    /** Removes the temporary files in `folder` that a writer killed mid-way left behind:
        hidden files of this writer's naming ending in `temporaryExtension`, older than
        `minimumAge` (so another process's write in progress is left alone). */
    static void removeStale (const juce::File& folder, const juce::String& temporaryExtension = ".tmp", juce::RelativeTime minimumAge = juce::RelativeTime::hours (1));

private:
    juce::Result fail (const juce::String& why) const;

    juce::File target, temporary;
    juce::String extension;
    bool committed = false;

    JUCE_DECLARE_NON_COPYABLE (AtomicFileWriter)
};
} // namespace halcyon
