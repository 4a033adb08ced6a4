/*
 * Shows nine controls and three meter displays in either of two skins and keeps them current from
 * a timer. Each tick polls the parameters, reads the levels from the processor and has the
 * displays repaint what changed. A mode change found by a poll posts an async update, which lays
 * the children out for the new skin, repaints and tells the owner through onSkinChange. The
 * children are matched to their places by index alone, so the placement table and the lists of
 * children must keep one order.
 */
#include "editor/HalcyonEditor.h"

#include "artwork/EditorArtwork.h"
#include "processor/HalcyonC480Processor.h"

#include <ArtworkData.h>

namespace
{
struct Placement
{
    juce::Rectangle<int> vintage, modern;
};

// Design coordinates of the children, in construction order. Each control is
// exactly one frame of its skin's strip, each meter the size of its picture.
const Placement placements[] {
    { { 1017, 376, 73, 74 }, { 1023, 381, 62, 62 } }, // mismatch
    { { 244, 139, 292, 274 }, { 246, 147, 270, 278 } }, // input
    { { 2121, 111, 122, 134 }, { 2145, 111, 115, 158 } }, // meter selector
    { { 1910, 376, 73, 74 }, { 1918, 381, 62, 62 } }, // mix
    { { 2464, 139, 292, 270 }, { 2491, 147, 267, 278 } }, // output
    { { 2121, 320, 122, 131 }, { 2145, 321, 115, 150 } }, // pad
    { { 734, 319, 161, 135 }, { 739, 322, 140, 155 } }, // release
    { { 734, 106, 161, 141 }, { 739, 110, 140, 153 } }, // slope
    { { 2778, 373, 43, 44 }, { 2778, 373, 43, 44 } }, // output trim
    { { 1013, 231, 82, 73 }, { 1035, 253, 40, 40 } }, // threshold lamp
    { { 1928, 254, 38, 38 }, { 1927, 252, 40, 40 } }, // overload lamp
    { { 1322, 194, 360, 154 }, { 1311, 168, 387, 166 } }, // needle meter
};

} // namespace

const Artwork HalcyonEditor::vintageBackground = HALCYON_ARTWORK (Basebase_png);
const Artwork HalcyonEditor::modernBackground = HALCYON_ARTWORK (_480_BGMIX_png);

HalcyonEditor::HalcyonEditor (HalcyonC480Processor& p, juce::ActionListener& helpListener)
    : hpf (p.getParameterTree(), helpListener)
    , input (p.getParameterTree(), helpListener)
    , meter (p.getParameterTree(), helpListener)
    , mix (p.getParameterTree(), helpListener)
    , output (p.getParameterTree(), helpListener)
    , pad (p.getParameterTree(), helpListener)
    , release (p.getParameterTree(), helpListener)
    , slope (p.getParameterTree(), helpListener)
    , outTrim (p.getParameterTree(), helpListener)
    , processor (p)
    , vintageShown (p.getGuiState())
    , modePoller (*p.getParameterTree().getParameter (ParamIDs::mode), [this] (float)
                  { triggerAsyncUpdate(); })
{
    for (auto* child : children())
        addAndMakeVisible (child);

    // Tab runs through the controls as the eye reads the panel, left to right.
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    setWantsKeyboardFocus (true);
    int order = 0;
    // JUCE takes 0 as no explicit order, so the numbers start at 1 for input and end at 9 for
    // outTrim.
    for (auto* control : std::initializer_list<FilmStripController*> { &input, &slope, &release, &hpf, &mix, &meter, &pad, &output, &outTrim })
        control->setExplicitFocusOrder (++order);

    feedMeters();

    // On a mono instance the mismatch control has nothing to unlink, so it
    // springs back to 0 when let go: a change of its own, recorded by the host.
    hpf.onDragEnd = [this, restoreCursor = hpf.onDragEnd]
    {
        // The capture copied the handler hpf already had before this one replaced it, so that one
        // still runs, whatever the number of channels.
        restoreCursor();
        if (processor.getTotalNumOutputChannels() == 1)
        {
            auto* mismatch = processor.getParameterTree().getParameter (ParamIDs::hpf);
            // The gesture calls bracket the change so that the host takes it as one touch of the
            // control; 0 is the normalised value, the start of the parameter's range.
            mismatch->beginChangeGesture();
            mismatch->setValueNotifyingHost (0.0f);
            mismatch->endChangeGesture();
        }
    };

    startTimer (meterIntervalMs);
    setSize (width, height);
    resized();
}

HalcyonEditor::~HalcyonEditor()
{
    cancelPendingUpdate();
    stopTimer();
}

void HalcyonEditor::handleAsyncUpdate()
{
    // The layout comes first because it takes the new skin into vintageShown, which paint() reads.
    // Triggers that pile up before this runs give one layout.
    resized();
    repaint();
    if (onSkinChange != nullptr)
        onSkinChange();
}

void HalcyonEditor::setValueDisplay (ControlValueDisplay* display)
{
    for (auto* control : controls())
        control->setValueDisplay (display);
}

FilmStripController* HalcyonEditor::controlFor (const juce::String& parameterID)
{
    for (auto* control : controls())
        if (auto* parameter = control->getParameter(); parameter != nullptr && parameter->getParameterID() == parameterID)
            return control;
    return nullptr;
}

bool HalcyonEditor::keyPressed (const juce::KeyPress& key)
{
    // The control under the mouse wins over the focused one: with mix focused and the pointer on
    // input, the key goes to input. False, for no target or a key nudge() declines, lets JUCE
    // offer the key to the parent.
    FilmStripController* target = nullptr;
    for (auto* control : controls())
        if (control->isMouseOver())
            target = control;
    if (target == nullptr)
        for (auto* control : controls())
            if (control->hasKeyboardFocus (false))
                target = control;
    return target != nullptr && target->nudge (key);
}

std::array<FilmStripController*, 9> HalcyonEditor::controls()
{
    return { &hpf, &input, &meter, &mix, &output, &pad, &release, &slope, &outTrim };
}

std::array<MeterDisplay*, 3> HalcyonEditor::displays()
{
    return { &thresholdLamp, &overloadLamp, &vuMeter };
}

std::array<juce::Component*, 12> HalcyonEditor::children()
{
    return { &hpf, &input, &meter, &mix, &output, &pad, &release, &slope, &outTrim, &thresholdLamp, &overloadLamp, &vuMeter };
}

// vintageShown is the skin last laid out, so the background keeps to the children's skin while a
// mode change still waits for its async update.
void HalcyonEditor::paint (juce::Graphics& g)
{
    // The background is drawn at its own size, 3000 × 600, from the top-left.
    EditorArtwork::drawFrame (g, *this, vintageShown ? vintageBackground : modernBackground, 0);
}

// Places come from the table and not from the children's bounds, because the skin asked for may
// not be the one laid out. A frame of -1 names no single frame.
std::vector<PlacedArtwork> HalcyonEditor::pictures (bool vintage, bool shownFrames)
{
    const auto origin = EditorArtwork::originOnPanel (*this);
    std::vector<PlacedArtwork> list { { vintage ? vintageBackground : modernBackground, origin, -1 } };

    const auto controlList = controls();
    const auto displayList = displays();
    for (size_t i = 0; i < controlList.size(); ++i)
        list.push_back ({ controlList[i]->getArtwork (vintage),
                          origin + (vintage ? placements[i].vintage : placements[i].modern).getPosition(),
                          shownFrames ? controlList[i]->getShownFrame (vintage) : -1 });
    for (size_t i = 0; i < displayList.size(); ++i)
    {
        // The displays follow the nine controls in the table: overloadLamp, display 1, reads entry
        // 9 + 1 = 10.
        const auto& place = placements[controlList.size() + i];
        for (auto picture : displayList[i]->getArtwork (vintage))
        {
            picture.origin = origin + (vintage ? place.vintage : place.modern).getPosition();
            picture.frame = shownFrames ? picture.frame : -1;
            list.push_back (picture);
        }
    }
    return list;
}

void HalcyonEditor::resized()
{
    // Read once for the whole layout, so that a mode change made meanwhile cannot leave the
    // children in different skins.
    const auto vintage = vintageShown = processor.getGuiState();

    for (auto* control : controls())
        control->setImageState (vintage);
    for (auto* display : displays())
        display->setState (vintage);

    auto all = children();
    for (size_t i = 0; i < all.size(); ++i)
        all[i]->setBounds (vintage ? placements[i].vintage : placements[i].modern);
}

void HalcyonEditor::feedMeters()
{
    thresholdLamp.setLevel (processor.getThreshValue());
    overloadLamp.setLevel (processor.getODValue());
    vuMeter.setLevel (processor.getMeterValue());

    for (auto* display : displays())
        display->setState (vintageShown);
}

void HalcyonEditor::timerCallback()
{
    for (auto* control : controls())
        control->pollParameter();
    modePoller.poll();

    // The new levels must be in place before repaintChanges() below, or the displays would be a
    // tick behind.
    feedMeters();

    for (auto* display : displays())
        display->repaintChanges();
}
