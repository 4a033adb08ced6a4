/*
 * Turns preset files into parameter trees and back. Reading runs from readXml, which checks the
 * text and the root tag, to a tree that is then stripped of non-finite values. For saving,
 * completeValues fills the gaps in a state copy before its XML reaches write, which checks no
 * values itself. namesPreset stands apart as a quick look at the first 1024 bytes.
 */
#include "presets/KXPresetFile.h"

#include "common/AtomicFile.h"
#include "common/TextChecks.h"

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace KXPresetFile
{
namespace
{
    const juce::Identifier idProperty { "id" };
    const juce::Identifier valueProperty { "value" };

    // A void var converts to 0 and so passes as finite, hence the hasProperty test before each
    // call.
    bool isFinite (const juce::var& value)
    {
        return std::isfinite ((double) value); // "nan" and "inf" read as what they say
    }
} // namespace

void dropNonFiniteValues (juce::ValueTree& state)
{
    // Each child is a handle to a shared node, so the removal reaches the caller's tree.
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

        // The raw value is in the parameter's own range but getDefaultValue is normalised, so a
        // default of 0.5 in a linear 0 to 10 range must become 5.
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
    juce::MemoryOutputStream text;
    xml.writeTo (text, juce::XmlElement::TextFormat());
    return halcyon::AtomicFileWriter::write (file, text.getData(), text.getDataSize()).wasOk();
}
} // namespace KXPresetFile

bool KXPresetFile::namesPreset (const juce::File& file, const juce::String& name)
{
    // Names that XML would escape are left to the full check.
    if (name.containsAnyOf ("&<>\"'"))
        return false;

    char head[1024];
    // O_NONBLOCK keeps the open from waiting on a pipe without a writer; fstat then turns down
    // whatever is not a regular file.
    const auto descriptor = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        return false;
    struct stat status
    {
    };
    const auto read = ::fstat (descriptor, &status) == 0 && S_ISREG (status.st_mode) ? ::read (descriptor, head, sizeof (head)) : -1;
    ::close (descriptor);
    if (read <= 0)
        return false;

    const std::string_view text (head, (size_t) read);
    const auto root = text.find ("<Parameters ");
    // A root tag that runs past the buffer has no '>' here and gives false.
    const auto rootEnd = text.find ('>', root);
    if (root == std::string_view::npos || rootEnd == std::string_view::npos)
        return false;

    // The leading space and both quotes force a whole match: "Warm" does not match
    // presetName="Warm Pad".
    const auto attribute = " presetName=\"" + name.toStdString() + "\"";
    return text.substr (root, rootEnd - root).find (attribute) != std::string_view::npos;
}
