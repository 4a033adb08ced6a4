#pragma once

#include "chrome/GlobalMouseListener.h"
#include "artwork/Artwork.h"

#include <optional>

class HalcyonC480Processor;

/** The logo's drop-down menu under the header: the update entry (following
    the update check), "Manual", "About" and "Oversampling", then "Check Now" (after a failed
    check, or while the automatic check is off) and the "Check for Updates Automatically"
    tick. The main panel installs what the first three do; "Oversampling" offers its three
    choices, ticked, and shows the factor in effect where its icon would be; the update rows
    talk to the update checker themselves. Any mouse press in the plug-in closes the menu. */
class KXMenu : public juce::Component
    , private juce::Value::Listener
{
public:
    struct MenuItemInfo
    {
        Artwork image;
        juce::String text;
        std::function<void()> onClick;
        bool enabled;
        std::optional<bool> tick {}; // a tick box instead of the picture
        juce::String badge = {}; // drawn in place of a missing picture
    };

    static constexpr size_t oversamplingItem = 3;
    /** The update rows after "Oversampling". */
    static constexpr size_t checkNowIndex = 4;
    static constexpr size_t automaticIndex = 5;

    explicit KXMenu (HalcyonC480Processor& processor);
    ~KXMenu() override;

    void setUpdateClickCallback (const std::function<void()>& callback) { items[0].onClick = callback; }
    void setManualClickCallback (const std::function<void()>& callback) { items[1].onClick = callback; }
    void setAboutClickCallback (const std::function<void()>& callback) { items[2].onClick = callback; }

    /** Hears the footer's help and value for the entry under the mouse (empty when it leaves). */
    std::function<void (const juce::String& help, const juce::String& value)> onHelp;

    /** The three oversampling choices, the requested one ticked, and a note when the rate
        makes the factor in effect lower; item IDs 1, 2, 3 are the choice indices plus one. */
    juce::PopupMenu makeOversamplingMenu() const;
    /** The footer's value for the oversampling setting: "4x", or "4x (2x in effect)". */
    juce::String oversamplingValueText() const;

    /** Places the menu under the header, its top edge tucked behind the header's bottom. */
    void setBoundsFromHeader (const juce::Rectangle<int>& headerBounds);

    void show();
    void hide();

    void paint (juce::Graphics&) override;
    void resized() override {}
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;

    const std::vector<MenuItemInfo>& getItems() const noexcept { return items; }
    int getHoveredIndex() const noexcept { return hoveredIndex; }

    static constexpr double scale = 1.2;
    static constexpr double insetX = 16 * scale;
    static constexpr double insetY = 14 * scale;
    static constexpr double itemInsetX = 20 * scale;
    static constexpr double itemInsetY = 18 * scale;
    static constexpr double itemHeight = 34 * scale + 2 * itemInsetY;
    static constexpr double fontHeight = 30 * scale;
    static constexpr double menuWidth = 306 * scale;
    static constexpr double topOverlap = 12 * scale;

private:
    void valueChanged (juce::Value&) override;
    double menuHeight() const { return (double) items.size() * itemHeight + 2 * insetY; }
    /** At least `menuWidth`, and as wide as the longest entry needs. */
    double width() const;
    /** The update rows follow the checker. */
    void updateCheckRows();
    void setHoveredIndex (int index);
    void showOversamplingMenu();
    void updateOversamplingBadge();

    std::vector<MenuItemInfo> items;
    std::unique_ptr<GlobalMouseListener<KXMenu>> globalListener;
    juce::Font font;
    int hoveredIndex = -1;
    HalcyonC480Processor* processor;
    juce::Value updateStatus;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KXMenu)
};
