#include "editor/HalcyonAudioProcessorEditor.h"

#include "processor/HalcyonC480Processor.h"

HalcyonAudioProcessorEditor::HalcyonAudioProcessorEditor (HalcyonC480Processor& owner)
    : juce::AudioProcessorEditor (owner)
    , frontPanel (owner, *this)
{
    addAndMakeVisible (frontPanel);

    constexpr auto ratio = (double) HalcyonEditor::width / (double) HalcyonEditor::height;
    auto* limits = getConstrainer();
    limits->setFixedAspectRatio (ratio);
    limits->setSizeLimits (minimumWidth, (int) (minimumWidth / ratio), maximumWidth, (int) (maximumWidth / ratio));

    setResizable (true, true);
    setSize ((int) (defaultScale * HalcyonEditor::width), (int) (defaultScale * HalcyonEditor::height));
}

HalcyonAudioProcessorEditor::~HalcyonAudioProcessorEditor() = default;

void HalcyonAudioProcessorEditor::resized()
{
    const auto scale = (float) getWidth() / (float) HalcyonEditor::width;
    frontPanel.setTransform (juce::AffineTransform::scale (scale));
    frontPanel.setBounds (0, 0, HalcyonEditor::width, HalcyonEditor::height);
}
