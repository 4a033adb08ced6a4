/*
 * Points descriptor 2 at an unnamed temporary file for the object's lifetime, so output from C
 * stdio and from direct writes alike can be read back as lines. The destructor puts the saved
 * descriptor back before it closes the file.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>
#include <unistd.h>

namespace halcyon::test
{
/** Collects what the process writes to standard error while it lives. */
class CapturedStderr
{
public:
    CapturedStderr()
    {
        std::fflush (stderr);
        saved = dup (STDERR_FILENO);
        file = std::tmpfile();
        dup2 (fileno (file), STDERR_FILENO);
    }

    ~CapturedStderr()
    {
        restore();
        std::fclose (file);
    }

    /** The lines written so far; capturing goes on. */
    juce::StringArray lines()
    {
        std::fflush (stderr);
        // The redirected descriptor shares its file offset with this stream, so reading through to
        // the end also places the next captured write after the existing text.
        std::rewind (file);
        juce::String text;
        char buffer[4096];
        while (auto read = std::fread (buffer, 1, sizeof (buffer), file))
            text += juce::String::fromUTF8 (buffer, (int) read);
        juce::StringArray result;
        result.addLines (text.trimEnd());
        result.removeEmptyStrings();
        return result;
    }

private:
    void restore()
    {
        if (saved < 0)
            return;
        std::fflush (stderr);
        dup2 (saved, STDERR_FILENO);
        close (saved);
        saved = -1;
    }

    int saved = -1;
    std::FILE* file = nullptr;
};
} // namespace halcyon::test
