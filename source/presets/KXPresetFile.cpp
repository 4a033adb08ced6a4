#include "presets/KXPresetFile.h"

#include "common/TextChecks.h"

#include <random>

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <string_view>
#include <unistd.h>
#endif

namespace KXPresetFile
{
namespace
{
    // Enough for any sensible chain of links, and an end to a cycle of them.
    constexpr int maxLinkHops = 16;

    const juce::Identifier idProperty { "id" };
    const juce::Identifier valueProperty { "value" };

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
    bool writeAll (int descriptor, const void* data, size_t size)
    {
        const auto* bytes = static_cast<const char*> (data);
        while (size > 0)
        {
            const auto done = ::write (descriptor, bytes, size);
            if (done < 0 && errno == EINTR)
                continue;
            if (done <= 0)
                return false;
            bytes += done;
            size -= (size_t) done;
        }
        return true;
    }

    /** Makes a rename inside the folder durable. */
    void syncFolder (const juce::File& folder)
    {
        const auto descriptor = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
        if (descriptor >= 0)
        {
            ::fsync (descriptor);
            ::close (descriptor);
        }
    }
#endif

    /** A name part for a temporary file. Each thread draws from a generator of its own: JUCE's
        shared one is not safe to use from two writers at once. */
    juce::String temporarySuffix()
    {
        thread_local std::mt19937_64 generator { std::random_device {}() };
        return juce::String::toHexString ((juce::int64) generator());
    }

    bool isFinite (const juce::var& value)
    {
        return std::isfinite ((double) value); // "nan" and "inf" read as what they say
    }
} // namespace

void dropNonFiniteValues (juce::ValueTree& state)
{
    for (auto child : state)
        if (child.hasProperty (valueProperty) && ! isFinite (child.getProperty (valueProperty)))
            child.removeProperty (valueProperty, nullptr);
}

void completeValues (juce::ValueTree& state, juce::AudioProcessorValueTreeState& parameters)
{
    for (auto child : state)
    {
        const auto id = child.getProperty (idProperty).toString();
        auto* parameter = parameters.getParameter (id);
        if (parameter == nullptr || (child.hasProperty (valueProperty) && isFinite (child.getProperty (valueProperty))))
            continue;

        auto value = parameters.getRawParameterValue (id)->load();
        if (! std::isfinite (value))
            value = parameter->convertFrom0to1 (parameter->getDefaultValue());
        child.setProperty (valueProperty, value, nullptr);
    }
}

std::unique_ptr<juce::XmlElement> readXml (const juce::File& file)
{
    const auto text = halcyon::readValidText (file);

    // JUCE's parser accepts a document that ends inside the root's start or end tag, so a
    // file cut short could pass for a preset with fewer values; such a text never ends in '>'.
    if (! text.trimEnd().endsWithChar ('>'))
        return {};

    auto xml = halcyon::parseCheckedXml (text);

    if (xml == nullptr || ! xml->hasTagName (rootTag))
        return {};

    return xml;
}

juce::ValueTree read (const juce::File& file)
{
    auto xml = readXml (file);
    if (xml == nullptr)
        return {};

    auto state = juce::ValueTree::fromXml (*xml);
    dropNonFiniteValues (state);
    return state;
}

bool write (const juce::XmlElement& xml, const juce::File& file)
{
    auto target = file;

    for (int hops = 0; target.isSymbolicLink() && hops < maxLinkHops; ++hops)
        target = target.getLinkedTarget();

    juce::MemoryOutputStream text;
    xml.writeTo (text, juce::XmlElement::TextFormat());

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
    // Every write gets a temporary file of its own, created exclusively, so two instances or
    // processes saving one preset at once never share one. It is hidden and without the preset
    // extension, so that a write cut short never shows in the preset menu, and it lies in the
    // target's folder, so that the final rename is atomic. The data reaches the disk before
    // the rename, and the file keeps the permissions the target had.
    const auto path = target.getFullPathName();
    struct stat existing = {};
    const bool keepMode = ::stat (path.toRawUTF8(), &existing) == 0;

    for (int attempt = 0; attempt < 16; ++attempt)
    {
        const auto temporary = target.getParentDirectory().getChildFile ("." + target.getFileName() + "." + temporarySuffix() + ".tmp");
        const auto descriptor = ::open (temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0)
        {
            if (errno == EEXIST)
                continue;
            return false;
        }

        auto written = writeAll (descriptor, text.getData(), text.getDataSize());
        written = written && (! keepMode || ::fchmod (descriptor, existing.st_mode & 07777) == 0);
        written = written && ::fsync (descriptor) == 0;
        written = ::close (descriptor) == 0 && written;

        if (written && ::rename (temporary.getFullPathName().toRawUTF8(), path.toRawUTF8()) == 0)
        {
            syncFolder (target.getParentDirectory());
            return true;
        }

        ::unlink (temporary.getFullPathName().toRawUTF8());
        return false;
    }
    return false;
#else
    const auto temporary = target.getParentDirectory().getNonexistentChildFile ("." + target.getFileName(), ".tmp", false);
    juce::TemporaryFile temporaryFile (target, temporary);
    if (! temporaryFile.getFile().replaceWithData (text.getData(), text.getDataSize()))
        return false;
    return temporaryFile.overwriteTargetFileWithTemporary();
#endif
}
} // namespace KXPresetFile

bool KXPresetFile::namesPreset (const juce::File& file, const juce::String& name)
{
    // Names that XML would escape are left to the full check.
    if (name.containsAnyOf ("&<>\"'"))
        return false;

    char head[1024];
    const auto descriptor = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        return false;
    struct stat status {};
    const auto read = ::fstat (descriptor, &status) == 0 && S_ISREG (status.st_mode) ? ::read (descriptor, head, sizeof (head)) : -1;
    ::close (descriptor);
    if (read <= 0)
        return false;

    const std::string_view text (head, (size_t) read);
    const auto root = text.find ("<Parameters ");
    const auto rootEnd = text.find ('>', root);
    if (root == std::string_view::npos || rootEnd == std::string_view::npos)
        return false;

    const auto attribute = " presetName=\"" + name.toStdString() + "\"";
    return text.substr (root, rootEnd - root).find (attribute) != std::string_view::npos;
}
