#pragma once

#include "editor/DesignLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

// The pages of the lower panel: a row of tabs, and under it the controls of the page
// whose tab is down, each in a slot of the design (Layout::Rhythm, Layout::Trigger, ...)
// with its caption across the slot's top. A page shows captions only for the controls
// it has, so a page that has none yet shows nothing.
//
// The panel lies at Layout::lowerPages in the editor, and takes clicks only on its tabs
// and its controls: the empty parts of a page pass them through.
class LowerPanel : public juce::Component
{
public:
    enum class Page
    {
        rhythm,
        trigger,
        blend,
        shape
    };

    static constexpr int numPages = 4;

    // The area the panel occupies in the design: the tabs and the page below them.
    static juce::Rectangle<int> designBounds();

    // "RHYTHM", "TRIGGER", "BLEND", "SHAPE".
    static juce::String titleOf (Page page);

    LowerPanel();
    ~LowerPanel() override;

    // Puts a control (owned by the caller; deleting it takes it out of the panel) into
    // a slot of a page: `slot` is one of Layout's page slots, in design units; the
    // control gets the slot below its caption. Controls of other pages stay hidden.
    void addControl (Page page, juce::Component& control, juce::Rectangle<int> slot, const juce::String& caption);

    void showPage (Page page);
    Page getCurrentPage() const noexcept { return currentPage; }

    // The tab that shows a page, for the window's tests.
    juce::Button& getTab (Page page);

    // The captions of the page shown, each across the top of its control's slot.
    void paint (juce::Graphics& g) override;

private:
    class Tab;

    struct Entry
    {
        Page page;
        juce::Component::SafePointer<juce::Component> control; // null once its owner deleted it
        juce::Rectangle<int> slot; // in the panel's own coordinates
        juce::String caption;
    };

    std::array<std::unique_ptr<Tab>, numPages> tabs;
    std::vector<Entry> entries;
    Page currentPage = Page::rhythm;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LowerPanel)
};
