#include "GuiTestHelpers.h"
#include "editor/MeterComponent.h"

#include <gtest/gtest.h>

namespace
{
FilmStripComponent& strip (MeterComponent& meter, int index)
{
    auto* child = dynamic_cast<FilmStripComponent*> (meter.getChildComponent (index));
    EXPECT_NE (child, nullptr);
    return *child;
}
} // namespace

TEST (MeterComponent, LaysOutTwoOverlappingStripsInItsLeftThird)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> left, right;
    };

    for (const auto& c : { Case { 270, 120, { 0, 0, 90, 40 }, { 0, 9, 90, 40 } },
                           Case { 100, 50, { 0, 0, 33, 16 }, { 0, 9, 33, 16 } },
                           Case { 2, 2, { 0, 0, 0, 0 }, { 0, 9, 0, 0 } } })
    {
        BrevantAudioProcessor::Level left, right;
        MeterComponent meter (left, right);
        meter.setSize (c.width, c.height);

        ASSERT_EQ (meter.getNumChildComponents(), 2);
        EXPECT_EQ (strip (meter, 0).getBounds(), c.left) << c.width << " x " << c.height;
        EXPECT_EQ (strip (meter, 1).getBounds(), c.right) << c.width << " x " << c.height;
        EXPECT_TRUE (strip (meter, 0).isVisible());
        EXPECT_TRUE (strip (meter, 1).isVisible());
    }
}

TEST (MeterComponent, StripsRepaintOnTheirOwnFromConstruction)
{
    BrevantAudioProcessor::Level left, right;
    MeterComponent meter (left, right);

    EXPECT_TRUE (strip (meter, 0).isTimerRunning());
    EXPECT_TRUE (strip (meter, 1).isTimerRunning());
}
