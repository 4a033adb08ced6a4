#pragma once

#include "editor/HalcyonEditor.h"
#include "processor/HalcyonC480Processor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace halcyon::test
{
/** An embedded picture decoded by JUCE's own PNG reader (not the editor's), as ARGB. */
inline juce::Image embeddedPicture (const char* data, int size)
{
    return juce::SoftwareImageType().convert (juce::ImageFileFormat::loadFrom (data, (size_t) size)).convertedToFormat (juce::Image::ARGB);
}

/** Collects the action messages (help texts) a component sends, in order. */
struct RecordingListener : juce::ActionListener
{
    void actionListenerCallback (const juce::String& message) override { messages.add (message); }
    juce::StringArray messages;
};

/** A mouse event on `component` at `position`, pressed with the left button (and any
    further modifier keys held). */
inline juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position, juce::Point<float> downAt, int clicks = 1, bool dragged = false, int modifiers = 0)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | modifiers), juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now, downAt, now, clicks, dragged };
}

/** Presses, drags by `delta` (right and up raise a knob) and releases. */
inline void drag (juce::Component& component, juce::Point<float> delta)
{
    const auto start = component.getLocalBounds().getCentre().toFloat();
    component.mouseDown (mouseEvent (component, start, start));
    component.mouseDrag (mouseEvent (component, start + delta, start, 1, true));
    component.mouseUp (mouseEvent (component, start + delta, start, 1, true));
}

/** What a component paints on its own, at design size. */
inline juce::Image paintAlone (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

/** True when two areas of two images hold the same pixels, except where `mask`
    (covering area a) is neither fully transparent nor fully opaque; `where`
    chooses the mask pixels compared (opaque or transparent). */
inline int countDifferences (const juce::Image& a, juce::Rectangle<int> areaA, const juce::Image& b, juce::Rectangle<int> areaB, const juce::Image& mask = {}, bool opaqueMaskPixels = true)
{
    int differences = 0;
    for (int y = 0; y < areaA.getHeight(); ++y)
        for (int x = 0; x < areaA.getWidth(); ++x)
        {
            if (mask.isValid())
            {
                const auto alpha = mask.getPixelAt (x, y).getAlpha();
                if (alpha != (opaqueMaskPixels ? 255 : 0))
                    continue;
            }
            const auto pa = a.getPixelAt (areaA.getX() + x, areaA.getY() + y);
            const auto pb = b.getPixelAt (areaB.getX() + x, areaB.getY() + y);
            if (pa.getRed() != pb.getRed() || pa.getGreen() != pb.getGreen() || pa.getBlue() != pb.getBlue())
                ++differences;
        }
    return differences;
}

/** Sets a parameter in its own units, as a host would. */
inline void setParameter (HalcyonC480Processor& processor, const char* id, float value)
{
    auto* parameter = processor.getParameterTree().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

inline float parameterValue (HalcyonC480Processor& processor, const char* id)
{
    return processor.getParameterTree().getRawParameterValue (id)->load();
}
} // namespace halcyon::test

/** The embedded picture by its name in the artwork library (needs ArtworkData.h), decoded by JUCE. */
#define HALCYON_PICTURE(id) halcyon::test::embeddedPicture (HalcyonArtwork::id, HalcyonArtwork::id##Size)
