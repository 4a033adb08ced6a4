#include "presets/KXPresetFile.h"

namespace KXPresetFile
{
namespace
{
    // Enough for any sensible chain of links, and an end to a cycle of them.
    constexpr int maxLinkHops = 16;

    const juce::Identifier idProperty { "id" };
    const juce::Identifier valueProperty { "value" };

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
