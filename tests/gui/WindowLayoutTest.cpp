// The window's design at any size: the content a host's size leaves room for, centred
// and in proportion; the background drawn at the resolution shown; the panels every
// control lies in; the lower panel's pages and the clicks its parts take.

#include "EditorTestSupport.h"

#include "editor/BackgroundArt.h"
#include "editor/DesignLayout.h"
#include "editor/EmbeddedFont.h"

#include "BinaryData.h"

#include <gtest/gtest.h>

using EditorTest::findChild;

namespace
{
juce::Rectangle<int> scaled (juce::Rectangle<int> design, float scale, juce::Point<int> origin)
{
    return design.toFloat().transformedBy (juce::AffineTransform::scale (scale)).getSmallestIntegerContainer() + origin;
}

// The largest difference of any colour channel between two images over an area.
int largestDifference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area, int* pixelsOver = nullptr, int threshold = 0)
{
    int largest = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            const int difference = juce::jmax (std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                               std::abs (p.getBlue() - q.getBlue()));
            largest = juce::jmax (largest, difference);

            if (pixelsOver != nullptr && difference > threshold)
                ++*pixelsOver;
        }
    }

    return largest;
}

class WindowLayout : public EditorTest::Fixture
{
protected:
    juce::Image snapshot (float scale = 1.0f)
    {
        return editor->createComponentSnapshot (editor->getLocalBounds(), true, scale);
    }
};
} // namespace

//==============================================================================
TEST_F (WindowLayout, AnySizeAHostGivesShowsTheWholeDesignCentredInProportion)
{
    struct Row
    {
        int width, height;
    };

    // jalv's resizes first, then the design's own sizes and a wide one.
    const Row rows[] { { 700, 700 }, { 302, 1100 }, { 200, 452 }, { 802, 1733 },
                       { 401, 854 }, { 361, 769 }, { 802, 1708 }, { 1200, 500 } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.width) + " x " + juce::String (row.height));
        auto& window = openEditor();
        window.setSize (row.width, row.height); // as a host does: no limits applied

        const auto content = window.getContentArea();
        const float scale = window.getContentScale();

        // As large as fits: it fills the window in one direction.
        EXPECT_TRUE (std::abs (content.getWidth() - row.width) <= 1 || std::abs (content.getHeight() - row.height) <= 1);
        EXPECT_TRUE (window.getLocalBounds().contains (content));

        // Centred, and in the design's proportion.
        EXPECT_LE (std::abs (content.getX() - (row.width - content.getRight())), 1);
        EXPECT_LE (std::abs (content.getY() - (row.height - content.getBottom())), 1);
        EXPECT_NEAR ((double) content.getWidth(), 401.0 * scale, 1.0);
        EXPECT_NEAR ((double) content.getHeight(), 854.0 * scale, 1.0);

        // Every control at its design place within the content.
        auto& display = *findChild<DynamicDisplay> (window);
        EXPECT_EQ (display.getBoundsInParent(), scaled (Layout::display, scale, content.getPosition()));
        EXPECT_EQ (slider ("depthKnob").getBoundsInParent(), scaled (Layout::depthKnob, scale, content.getPosition()));
        EXPECT_EQ (window.getLowerPanel().getBoundsInParent(), scaled (LowerPanel::designBounds(), scale, content.getPosition()));
        EXPECT_TRUE (content.expanded (1).contains (button ("poweR Button").getBoundsInParent()));

        // The band beside the design shows the surround, the design its own background.
        const auto image = snapshot();
        if (content.getX() >= 2)
        {
            EXPECT_EQ (image.getPixelAt (content.getX() / 2, row.height / 2), ArtPalette::surround);
        }
        if (content.getY() >= 2)
        {
            EXPECT_EQ (image.getPixelAt (row.width / 2, content.getY() / 2), ArtPalette::surround);
        }
        EXPECT_NE (image.getPixelAt (content.getX() + 2, content.getCentreY()), ArtPalette::surround);

        // The stored scale is the design's, so the window reopens with it at that size.
        closeEditor();
        EXPECT_NEAR ((double) EditorTest::storedSizeRatio(), (double) content.getWidth() / 401.0, 1.0e-6);
    }
}

TEST_F (WindowLayout, TheCornerStopsWhereTheSmallestCaptionsAreNineLogicalPixelsTall)
{
    auto& window = openEditor();
    auto* limits = window.getConstrainer();
    limits->setBoundsForComponent (&window, { 10, 10 }, false, false, true, true);

    // The smallest captions of the design are 10 units tall (the L/R and HI/LO marks, 9).
    EXPECT_GE (10.0 * window.getWidth() / 401.0, 9.0);
    EXPECT_GE (10.0 * window.getHeight() / 854.0, 9.0);
    EXPECT_LT (10.0 * (window.getWidth() - 2) / 401.0, 9.0); // and not much larger
}

TEST_F (WindowLayout, TheBackgroundIsDrawnAtTheResolutionShown)
{
    auto& window = openEditor();

    struct Row
    {
        int width, height;
        float snapshotScale;
        int imageWidth, imageHeight;
    };

    const Row rows[] {
        { 401, 854, 1.0f, 401, 854 },
        { 361, 769, 1.0f, 361, 769 },
        { 601, 1281, 1.0f, 601, 1281 },
        { 802, 1708, 1.0f, 802, 1708 },
        { 401, 854, 2.0f, 802, 1708 }, // a screen of two physical pixels per logical one
        { 700, 700, 1.0f, 329, 700 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.width) + " x " + juce::String (row.height) + " at " + juce::String (row.snapshotScale));
        window.setSize (row.width, row.height);
        snapshot (row.snapshotScale);

        EXPECT_NEAR (window.getBackgroundImage().getWidth(), row.imageWidth, 1);
        EXPECT_NEAR (window.getBackgroundImage().getHeight(), row.imageHeight, 1);
    }
}

TEST_F (WindowLayout, CaptionsAtTwiceTheDesignSizeAreDrawnSharpNotEnlarged)
{
    auto& window = openEditor();
    window.setSize (802, 1708);
    const auto shown = snapshot();

    // The "PUMP SHAPE" caption, where no control lies over the background.
    const auto caption = scaled ({ 56, 67, 100, 12 }, 2.0f, {});

    // Pixel for pixel what the vector drawing gives at that scale...
    const auto drawn = BackgroundArt::render (EmbeddedFont::artFonts(), 2.0f);
    EXPECT_LE (largestDifference (shown, drawn, caption), 2);

    // ... and not the design-size picture enlarged, whose letters are soft.
    auto enlarged = juce::Image (juce::Image::ARGB, 802, 1708, true);
    {
        juce::Graphics g (enlarged);
        g.drawImage (juce::ImageCache::getFromMemory (BinaryData::Plindo2_Back_png, BinaryData::Plindo2_Back_pngSize),
                     enlarged.getBounds().toFloat());
    }

    int softPixels = 0;
    largestDifference (shown, enlarged, caption, &softPixels, 40);
    EXPECT_GT (softPixels, 100);
}

//==============================================================================
TEST (DesignLayout, EveryControlLiesInsideItsPanel)
{
    struct Row
    {
        const char* name;
        Layout::R control, panel;
    };

    const Row rows[] {
        { "attack curve knob", Layout::attackCurveKnob, Layout::curvePanel },
        { "release curve knob", Layout::releaseCurveKnob, Layout::curvePanel },
        { "attack window", Layout::attackWindow, Layout::curvePanel },
        { "release window", Layout::releaseWindow, Layout::curvePanel },
        { "crossover", Layout::crossover, Layout::crossoverPanel },
        { "compressor switch", Layout::compButton, Layout::compressorPanel },
        { "compressor amount", Layout::compSlider, Layout::compressorPanel },
        { "depth", Layout::depthKnob, Layout::pumpPanel },
        { "gain", Layout::gainKnob, Layout::pumpPanel },
        { "tempo sync", Layout::syncSwitch, Layout::pumpPanel },
        { "display", Layout::display, Layout::readoutPanel },
        { "power", Layout::powerButton, Layout::powerColumn },
        { "power column", Layout::powerColumn, Layout::lowerPanel },
        { "page tabs", Layout::pageTabs, Layout::lowerPanel },
        { "page", Layout::page, Layout::lowerPanel },
    };

    for (const auto& row : rows)
        EXPECT_TRUE (row.panel.contains (row.control)) << row.name << " " << row.control.toString();

    // The power switch's column and the pages share nothing.
    EXPECT_FALSE (Layout::powerColumn.intersects (LowerPanel::designBounds()));
    EXPECT_FALSE (Layout::attackWindow.intersects (Layout::releaseWindow));
}

TEST (DesignLayout, PageSlotsLieOnTheirPageSideBySide)
{
    const std::vector<std::vector<Layout::R>> pages {
        { Layout::Rhythm::noteFeel, Layout::Rhythm::offset, Layout::Rhythm::clock },
        { Layout::Trigger::mode, Layout::Trigger::threshold, Layout::Trigger::holdOff, Layout::Trigger::note,
          Layout::Trigger::velocity, Layout::Trigger::align },
        { Layout::Blend::mix, Layout::Blend::loudnessMatch },
        { Layout::Shape::choice, Layout::Shape::presets, Layout::Shape::snap, Layout::Shape::undo, Layout::Shape::redo },
    };

    for (const auto& slots : pages)
    {
        for (size_t i = 0; i < slots.size(); ++i)
        {
            EXPECT_TRUE (Layout::page.contains (slots[i])) << slots[i].toString();
            EXPECT_GT (slots[i].getHeight() - Layout::slotCaptionHeight, 40); // room for a readable control

            for (size_t j = i + 1; j < slots.size(); ++j)
                EXPECT_FALSE (slots[i].intersects (slots[j])) << slots[i].toString() << " " << slots[j].toString();
        }

        // Centred on the page.
        EXPECT_NEAR (slots.front().getX() - Layout::page.getX(), Layout::page.getRight() - slots.back().getRight(), 1);
    }
}

TEST_F (WindowLayout, TheReleaseWindowsUpperThumbStaysInsideTheCurvePanel)
{
    openEditor();
    setParameter (Parameters::releaseAngleStartParam, 0.0f);
    setParameter (Parameters::releaseAngleEndParam, 1.0f);
    setParameter (Parameters::attackAngleStartParam, 0.0f);
    setParameter (Parameters::attackAngleEndParam, 1.0f);
    PixelScan::deliverPendingMessages();

    // Painted on its own, at design size: the window scales every part alike.
    for (auto* window : EditorTest::twoThumbSliders (*editor, DoubleParameterSlider::Orientation::horizontal))
    {
        const auto drawn = PixelScan::boundsOf (PixelScan::paint (*window), PixelScan::isVisible) + window->getPosition();
        ASSERT_FALSE (drawn.isEmpty());
        EXPECT_LE (drawn.getRight(), Layout::curvePanel.getRight()) << window->getName();
        EXPECT_FALSE (drawn.intersects (Layout::crossoverPanel));
    }
}

//==============================================================================
TEST_F (WindowLayout, LowerPanelShowsOnePageAtATimeWithItsCaptions)
{
    auto& window = openEditor();

    for (int index = 0; index < LowerPanel::numPages; ++index)
        EXPECT_EQ (window.getLowerPanel().getTab ((LowerPanel::Page) index).getName(),
                   juce::StringArray ({ "RHYTHM", "TRIGGER", "BLEND", "SHAPE" })[index]);

    // A panel of its own, as the window has it, whose pages hold only what this test puts
    // in (the window's own pages fill up as controls arrive).
    LowerPanel panel;
    panel.setBounds (LowerPanel::designBounds());

    const auto captionArea = (Layout::Trigger::threshold - LowerPanel::designBounds().getPosition()).withHeight (Layout::slotCaptionHeight);
    auto captionPixels = [&] { return PixelScan::count (PixelScan::paint (panel), PixelScan::isVisible, captionArea); };

    // A page without controls shows no captions.
    panel.getTab (LowerPanel::Page::trigger).triggerClick();
    PixelScan::deliverPendingMessages();
    EXPECT_EQ (panel.getCurrentPage(), LowerPanel::Page::trigger);
    EXPECT_EQ (captionPixels(), 0);

    auto threshold = std::make_unique<juce::Slider> ("threshold");
    juce::Slider mix ("mix");
    panel.addControl (LowerPanel::Page::trigger, *threshold, Layout::Trigger::threshold, "THRESHOLD");
    panel.addControl (LowerPanel::Page::blend, mix, Layout::Blend::mix, "MIX");

    EXPECT_TRUE (threshold->isVisible());
    EXPECT_FALSE (mix.isVisible());
    EXPECT_GT (captionPixels(), 10);
    EXPECT_EQ (threshold->getBounds() + LowerPanel::designBounds().getPosition(),
               Layout::Trigger::threshold.withTrimmedTop (Layout::slotCaptionHeight));

    panel.getTab (LowerPanel::Page::blend).triggerClick();
    PixelScan::deliverPendingMessages();
    EXPECT_FALSE (threshold->isVisible());
    EXPECT_TRUE (mix.isVisible());
    EXPECT_EQ (captionPixels(), 0);

    // Only one tab is down.
    for (int index = 0; index < LowerPanel::numPages; ++index)
        EXPECT_EQ (panel.getTab ((LowerPanel::Page) index).getToggleState(), index == (int) LowerPanel::Page::blend);

    // A control its owner deletes leaves the page, caption and all.
    panel.showPage (LowerPanel::Page::trigger);
    EXPECT_GT (captionPixels(), 10);
    threshold.reset();
    EXPECT_EQ (captionPixels(), 0);
    panel.showPage (LowerPanel::Page::blend);
    EXPECT_TRUE (mix.isVisible());
}

TEST_F (WindowLayout, TheLowerPanelTakesClicksOnlyOnItsTabsAndControls)
{
    EditorTest::storeSizeRatio (1.0);
    auto& window = openEditor();
    window.setVisible (true);

    auto& panel = window.getLowerPanel();
    juce::Slider mix ("mix");
    panel.addControl (LowerPanel::Page::rhythm, mix, Layout::Rhythm::offset, "OFFSET");

    for (const auto width : { 361, 401, 802 })
    {
        SCOPED_TRACE (width);
        window.setSize (width, width * 854 / 401);

        // What a click at a design point reaches.
        auto at = [&] (juce::Point<int> design) {
            const auto inWindow = (design.toFloat() * window.getContentScale()).roundToInt() + window.getContentArea().getPosition();
            auto* hit = window.getComponentAt (inWindow);
            return hit == nullptr ? juce::String ("nothing") : hit->getName();
        };

        for (int index = 0; index < LowerPanel::numPages; ++index)
        {
            auto& tab = panel.getTab ((LowerPanel::Page) index);
            EXPECT_EQ (at (tab.getBounds().getCentre() + LowerPanel::designBounds().getPosition()), tab.getName());
        }

        EXPECT_EQ (at (Layout::powerButton.getCentre()), "poweR Button");
        EXPECT_EQ (at (Layout::Rhythm::offset.withTrimmedTop (Layout::slotCaptionHeight).getCentre()), "mix");

        // An empty part of the page, a caption, the gap between tabs: the window's own background.
        EXPECT_EQ (at ({ Layout::page.getX() + 30, Layout::page.getCentreY() }), window.getName());
        EXPECT_EQ (at (Layout::Rhythm::offset.getTopLeft() + juce::Point<int> (25, 5)), window.getName());
        EXPECT_EQ (at ({ Layout::pageTabs.getX() + Layout::pageTabs.getWidth() / 4 - 2, Layout::pageTabs.getCentreY() }), window.getName());
    }
}
