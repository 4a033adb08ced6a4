#include "presets/KXPresetFile.h"

namespace KXPresetFile
{
namespace
{
    // Enough for any sensible chain of links, and an end to a cycle of them.
    constexpr int maxLinkHops = 16;
} // namespace

std::unique_ptr<juce::XmlElement> readXml (const juce::File& file)
{
    const auto text = file.loadFileAsString();

    // JUCE's parser accepts a document that ends inside the root's start or end tag, so a
    // file cut short could pass for a preset with fewer values; such a text never ends in '>'.
    if (! text.trimEnd().endsWithChar ('>'))
        return {};

    auto xml = juce::parseXML (text);

    if (xml == nullptr || ! xml->hasTagName (rootTag))
        return {};

    return xml;
}

juce::ValueTree read (const juce::File& file)
{
    if (auto xml = readXml (file))
        return juce::ValueTree::fromXml (*xml);

    return {};
}

bool write (const juce::XmlElement& xml, const juce::File& file)
{
    auto target = file;

    for (int hops = 0; target.isSymbolicLink() && hops < maxLinkHops; ++hops)
        target = target.getLinkedTarget();

    // Hidden and without the preset extension, so that a write cut short never shows up
    // in the preset menu; in the target's folder, so that the final rename is atomic.
    const auto temporary = target.getParentDirectory().getNonexistentChildFile ("." + target.getFileName(), ".tmp", false);
    juce::TemporaryFile temporaryFile (target, temporary);

    {
        juce::FileOutputStream out (temporaryFile.getFile());

        if (! out.openedOk())
            return false;

        xml.writeTo (out, juce::XmlElement::TextFormat());
        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    return temporaryFile.overwriteTargetFileWithTemporary();
}
} // namespace KXPresetFile
