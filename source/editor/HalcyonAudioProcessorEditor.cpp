#include "editor/HalcyonAudioProcessorEditor.h"

#include "processor/HalcyonC480Processor.h"

namespace
{
constexpr double aspectRatio = (double) HalcyonComponent::width / (double) HalcyonComponent::height;

juce::PropertiesFile* commonSettings (juce::ApplicationProperties* settings)
{
    return settings != nullptr ? settings->getCommonSettings (true) : nullptr;
}
} // namespace

float HalcyonAudioProcessorEditor::limitScale (double stored)
{
    if (! std::isfinite (stored))
        return defaultScale;

    // With the shape fixed, 185 rows are already 750 pixels wide.
    const auto smallest = juce::jmax ((double) minimumWidth, minimumHeight * aspectRatio) / HalcyonComponent::width;
    const auto largest = juce::jmin ((double) maximumWidth, (maximumHeight + 1) * aspectRatio) / HalcyonComponent::width;
    return (float) juce::jlimit (smallest, largest, stored);
}

HalcyonAudioProcessorEditor::HalcyonAudioProcessorEditor (HalcyonC480Processor& owner)
    : juce::AudioProcessorEditor (owner)
    , mainPanel (owner)
    , settings (owner.getProperties())
{
    addAndMakeVisible (mainPanel);

    auto* limits = getConstrainer();
    limits->setFixedAspectRatio (aspectRatio);
    limits->setSizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);

    // The settings file is shared by every instance and may hold anything.
    auto scale = defaultScale;
    if (auto* file = commonSettings (settings))
        scale = limitScale (file->getDoubleValue (sizeRatioKey, defaultScale));

    setResizable (true, true);
    // The width that goes with the height as the window's own shape rule rounds it, so
    // that a host applying that rule finds nothing to change (a change of a single pixel
    // would prepare every picture again for the other scale).
    const auto height = (int) (scale * HalcyonComponent::height);
    setSize (juce::roundToInt (height * aspectRatio), height);
}

HalcyonAudioProcessorEditor::~HalcyonAudioProcessorEditor()
{
    if (settings != nullptr)
        settings->saveIfNeeded();
}

void HalcyonAudioProcessorEditor::parentHierarchyChanged()
{
    juce::Component::SafePointer<HalcyonAudioProcessorEditor> editor (this);
    juce::MessageManager::callAsync ([editor]
                                     {
                                         if (editor != nullptr && editor->isShowing())
                                             if (auto* peer = editor->getPeer())
                                                 peer->performAnyPendingRepaintsNow(); });
}

void HalcyonAudioProcessorEditor::resized()
{
    const auto scale = (float) getWidth() / (float) HalcyonComponent::width;

    if (auto* file = commonSettings (settings))
    {
        file->setValue (sizeRatioKey, limitScale (scale));
        settings->saveIfNeeded();
    }

    mainPanel.setTransform (juce::AffineTransform::scale (scale));
    mainPanel.setBounds (0, 0, HalcyonComponent::width, HalcyonComponent::height);
    mainPanel.setDeviceScale ((double) juce::Component::getApproximateScaleFactorForComponent (&mainPanel));
}

// The processor's editor factory is defined beside the editor, so that the processor
// itself never includes the floor above it.
juce::AudioProcessorEditor* HalcyonC480Processor::createEditor()
{
    return new HalcyonAudioProcessorEditor (*this);
}
