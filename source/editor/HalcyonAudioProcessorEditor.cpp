#include "editor/HalcyonAudioProcessorEditor.h"

#include "processor/HalcyonC480Processor.h"

namespace
{
constexpr double aspectRatio = (double) HalcyonComponent::width / (double) HalcyonComponent::height;
// Room a host's window keeps around its editor: borders, and the title bar above.
constexpr int frameWidth = 16, frameHeight = 48;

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

int HalcyonAudioProcessorEditor::widthToFit (juce::Rectangle<int> workArea)
{
    const auto byWidth = workArea.getWidth() - frameWidth;
    const auto byHeight = (int) ((workArea.getHeight() - frameHeight) * aspectRatio);
    return juce::jmax (1, juce::jmin (maximumWidth, byWidth, byHeight));
}

juce::Rectangle<int> HalcyonAudioProcessorEditor::currentWorkArea() const
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = isOnDesktop() || getPeer() != nullptr ? displays.getDisplayForRect (getScreenBounds())
                                                                : displays.getDisplayForPoint (juce::Desktop::getMousePosition());
    return display != nullptr ? display->userArea : juce::Rectangle<int>();
}

void HalcyonAudioProcessorEditor::fitToScreen (juce::Rectangle<int> workArea)
{
    if (workArea.isEmpty())
        return;

    const auto largest = widthCap = widthToFit (workArea);
    const auto largestHeight = (int) (largest / aspectRatio);
    getConstrainer()->setSizeLimits (juce::jmin (minimumWidth, largest), juce::jmin (minimumHeight, largestHeight), largest, largestHeight);

    if (getWidth() > largest)
    {
        const juce::ScopedValueSetter<bool> notChosen (fitting, true);
        setSize (largest, largestHeight);
    }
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
    fitToScreen (currentWorkArea());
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
                                         if (editor == nullptr || ! editor->isShowing())
                                             return;
                                         // On screen now: the screen it is on sets the limits.
                                         editor->fitToScreen (editor->currentWorkArea());
                                         if (auto* peer = editor->getPeer())
                                             peer->performAnyPendingRepaintsNow(); });
}

void HalcyonAudioProcessorEditor::resized()
{
    const auto scale = (float) getWidth() / (float) HalcyonComponent::width;

    // A window held at a small screen's limit is no size the user chose, also when a host
    // takes a few pixels more for its own frame or bar (JUCE's Standalone takes 2): the
    // larger size remembered stays for larger screens.
    const auto heldByScreen = fitting || (widthCap < maximumWidth && getWidth() >= widthCap - widthCap / 20);
    if (auto* file = commonSettings (settings); file != nullptr && ! heldByScreen)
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
