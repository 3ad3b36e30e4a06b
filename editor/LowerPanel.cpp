/*
 * Builds a row of tabs and switches the visibility of the controls registered under them, so that
 * one page shows at a time. A click toggles a tab, its onClick calls showPage, and showPage
 * records the page, shows or hides the entries and repaints the captions. addControl fills the
 * list of entries; showPage and paint walk it and skip an entry whose control has been deleted.
 * Positions arrive in design units and are shifted by the origin of designBounds into the panel's
 * own coordinates.
 */
#include "editor/LowerPanel.h"

#include "editor/BackgroundArt.h"
#include "editor/EmbeddedFont.h"

namespace
{
constexpr int tabRadioGroup = 0x10e3;
constexpr float tabCorner = 4.0f;
constexpr float captionHeight = 10.0f;
constexpr float captionKerning = 0.12f;
} // namespace

// A tab fills its whole bounds with its face, so it takes clicks only where it draws.
class LowerPanel::Tab : public juce::Button
{
public:
    explicit Tab (const juce::String& title)
        : juce::Button (title)
    {
        setClickingTogglesState (true);
        // In a radio group, clicking the tab that is already down leaves it down, so the row never
        // ends up with no page chosen.
        setRadioGroupId (tabRadioGroup);
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
        setTooltip ("Show the " + title.toLowerCase() + " controls");
    }

    void paintButton (juce::Graphics& g, bool highlighted, bool) override
    {
        const auto area = getLocalBounds().toFloat();
        const bool down = getToggleState();

        g.setColour (down ? ArtPalette::purple.withAlpha (0.55f) : ArtPalette::groove.withAlpha (highlighted ? 0.9f : 0.6f));
        g.fillRoundedRectangle (area, tabCorner);
        g.setColour (down ? ArtPalette::hotMagenta.withAlpha (0.8f) : juce::Colours::white.withAlpha (0.06f));
        g.drawRoundedRectangle (area.reduced (0.5f), tabCorner, 1.0f);

        g.setColour (down ? ArtPalette::white : (highlighted ? ArtPalette::lavender : ArtPalette::dimText));
        g.setFont (EmbeddedFont::artFonts().boldFont (captionHeight).withExtraKerningFactor (captionKerning));
        g.drawText (getName(), area, juce::Justification::centred, false);
    }
};

//==============================================================================
juce::Rectangle<int> LowerPanel::designBounds()
{
    return Layout::pageTabs.getUnion (Layout::page);
}

juce::String LowerPanel::titleOf (Page page)
{
    switch (page)
    {
        case Page::rhythm:  return "RHYTHM";
        case Page::trigger: return "TRIGGER";
        case Page::blend:   return "BLEND";
        case Page::shape:   return "SHAPE";
    }

    return {};
}

LowerPanel::LowerPanel()
{
    setName ("lowerPanel");
    // The panel itself never takes a click; its tabs and controls do.
    setInterceptsMouseClicks (false, true);
    setSize (designBounds().getWidth(), designBounds().getHeight());

    const auto tabArea = Layout::pageTabs - designBounds().getPosition();
    // Integer division drops the remainder: a row 402 wide gives a pitch of 100 and tabs 96 wide,
    // with the odd units left at the right end.
    const int tabPitch = tabArea.getWidth() / numPages;
    constexpr int tabGap = 4;

    for (int index = 0; index < numPages; ++index)
    {
        // The index doubles as the Page value, so the enum must count up from 0 and numPages must
        // match it.
        const auto page = (Page) index;
        auto& tab = tabs[(size_t) index];
        tab = std::make_unique<Tab> (titleOf (page));
        tab->setBounds (tabArea.getX() + index * tabPitch, tabArea.getY(), tabPitch - tabGap, tabArea.getHeight());
        // Turning the other tabs of the group off "clicks" them too; only the one that
        // is now down shows its page.
        tab->onClick = [this, page, &button = *tab] {
            if (button.getToggleState())
                showPage (page);
        };
        addAndMakeVisible (*tab);
    }

    showPage (Page::rhythm);
}

// Defined here, where Tab is complete, because the unique_ptr members delete their tabs.
LowerPanel::~LowerPanel() = default;

juce::Button& LowerPanel::getTab (Page page)
{
    return *tabs[(size_t) page];
}

void LowerPanel::addControl (Page page, juce::Component& control, juce::Rectangle<int> slot, const juce::String& caption)
{
    const auto local = slot - designBounds().getPosition();
    // Keeps the whole slot, because paint puts the caption in the top strip that the control's
    // bounds leave out.
    entries.push_back ({ page, &control, local, caption });

    control.setBounds (local.withTrimmedTop (Layout::slotCaptionHeight));
    addChildComponent (control);
    control.setVisible (page == currentPage);
    repaint();
}

void LowerPanel::showPage (Page page)
{
    currentPage = page;
    // Silent, so a call from code or from onClick does not fire onClick again; the group still
    // lifts the other tabs.
    tabs[(size_t) page]->setToggleState (true, juce::dontSendNotification);

    for (const auto& entry : entries)
        if (entry.control != nullptr)
            entry.control->setVisible (entry.page == page);

    repaint();
}

void LowerPanel::paint (juce::Graphics& g)
{
    g.setFont (EmbeddedFont::artFonts().boldFont (captionHeight).withExtraKerningFactor (captionKerning));
    g.setColour (ArtPalette::dimText);

    for (const auto& entry : entries)
        if (entry.page == currentPage && entry.control != nullptr && entry.caption.isNotEmpty())
            g.drawText (entry.caption, entry.slot.withHeight (Layout::slotCaptionHeight).toFloat(),
                        juce::Justification::centred, false);
}
