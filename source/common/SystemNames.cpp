/*
 * Turns raw file name bytes into a juce::String and back without losing those that are not UTF-8.
 * nameFromBytes and bytesOf undo each other through one shared range, U+DC80 to U+DCFF;
 * isValidUtf8 refuses surrogates, so valid text cannot collide with it. shownName goes one way
 * only, for display.
 */
#include "common/SystemNames.h"

#include "common/TextChecks.h"

namespace halcyon
{
namespace
{
    constexpr juce::juce_wchar carriedBase = 0xdc00;

    // Bytes below 0x80 are plain ASCII and stand for themselves, so the range starts at 0x80.
    bool isCarried (juce::juce_wchar c) { return c >= carriedBase + 0x80 && c <= carriedBase + 0xff; }

    /** The length of the valid UTF-8 sequence that starts at `at`, or 0 when none does. */
    size_t validSequenceAt (const std::string& bytes, size_t at)
    {
        const auto lead = (unsigned char) bytes[at];
        const size_t length = lead < 0x80 ? 1 : lead >= 0xc2 && lead < 0xe0 ? 2
                                            : lead >= 0xe0 && lead < 0xf0   ? 3
                                            : lead >= 0xf0 && lead < 0xf5   ? 4
                                                                            : 0;
        // The lead byte only suggests a length; the size test must come before isValidUtf8 reads
        // that far.
        return length > 0 && at + length <= bytes.size() && isValidUtf8 (bytes.data() + at, length) ? length : 0;
    }
} // namespace

juce::String nameFromBytes (const std::string& bytes)
{
    if (isValidUtf8 (bytes.data(), bytes.size()))
        return juce::String::fromUTF8 (bytes.data(), (int) bytes.size());

    juce::String name;
    for (size_t at = 0; at < bytes.size();)
    {
        if (const auto length = validSequenceAt (bytes, at); length > 0)
        {
            name += juce::String::fromUTF8 (bytes.data() + at, (int) length);
            at += length;
        }
        else
        {
            // In "a", 0xE9, ".wav" the 0xE9 announces three bytes but "." cannot continue it, so
            // it becomes U+DCE9 and the scan resumes at ".".
            name += juce::String::charToString (carriedBase + (unsigned char) bytes[at]);
            ++at;
        }
    }
    return name;
}

std::string bytesOf (const juce::String& name)
{
    // Most names carry no byte: their UTF-8 text is their bytes.
    auto carries = false;
    for (auto p = name.getCharPointer(); ! p.isEmpty() && ! carries;)
        carries = isCarried (p.getAndAdvance());
    if (! carries)
        return name.toStdString();

    std::string bytes;
    for (auto p = name.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (isCarried (c))
        {
            bytes += (char) (c - carriedBase);
        }
        else
        {
            // A code point takes at most four bytes, so the zeroed rest ends the string for the
            // append.
            char utf8[8] = {};
            juce::CharPointer_UTF8 (utf8).write (c);
            bytes += utf8;
        }
    }
    return bytes;
}

std::string systemPath (const juce::File& file)
{
    return bytesOf (file.getFullPathName());
}

juce::String shownName (const juce::String& name)
{
    juce::String shown;
    for (auto p = name.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        shown += isCarried (c) ? "\\x" + juce::String::toHexString ((int) (c - carriedBase)).toUpperCase()
                               : juce::String::charToString (c);
    }
    return shown;
}
} // namespace halcyon
