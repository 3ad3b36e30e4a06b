#include "EditorTestSupport.h"

#include <gtest/gtest.h>

#include <map>

// A drag is one gesture for the host, however many mouse moves it takes: hosts make one
// undo step of it and read it as one automation touch.

namespace
{
// What the host hears of each parameter: gestures begun and ended, and changes made
// outside a gesture.
class GestureLog : public juce::AudioProcessorListener
{
public:
    explicit GestureLog (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~GestureLog() override { processor.removeListener (this); }

    struct Counts
    {
        int begun = 0, ended = 0, changed = 0, changedOutsideGesture = 0;
        bool open = false;
    };

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        auto& counts = perParameter[index];
        ++counts.changed;

        if (! counts.open)
            ++counts.changedOutsideGesture;
    }

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        auto& counts = perParameter[index];
        ++counts.begun;
        counts.open = true;
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        auto& counts = perParameter[index];
        ++counts.ended;
        counts.open = false;
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::String idOf (int index) const
    {
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index]))
            return withId->paramID;

        return juce::String (index);
    }

    std::map<int, Counts> perParameter;

private:
    juce::AudioProcessor& processor;
};

void collectSliders (juce::Component& parent, juce::Array<juce::Slider*>& found)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* slider = dynamic_cast<juce::Slider*> (child))
            found.add (slider);

        collectSliders (*child, found);
    }
}

juce::MouseEvent pressed (juce::Component& target, juce::Point<float> position, juce::Point<float> downPosition, bool dragged)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys::leftButtonModifier,
             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target, now,
             downPosition, now, 1, dragged };
}

bool isTwoValue (const juce::Slider& slider)
{
    return slider.isTwoValue() || slider.isThreeValue();
}

// Where a drag starts: on the lower thumb of a two-thumb slider, in the middle of others.
juce::Point<float> grabPoint (juce::Slider& slider)
{
    auto point = slider.getLocalBounds().getCentre().toFloat();

    if (! isTwoValue (slider))
        return point;

    const auto position = slider.getPositionOfValue (slider.getMinValue());
    return slider.isHorizontal() ? juce::Point<float> (position, point.y) : juce::Point<float> (point.x, position);
}

juce::String describe (const juce::Slider& slider)
{
    const auto name = slider.getName();
    return name.isNotEmpty() ? name : juce::String (typeid (slider).name());
}

class DragGesture : public EditorTest::Fixture
{
protected:
    // Up and to the right in small steps, the messages of each move delivered before the
    // next, as a real mouse leaves time for them.
    static void drag (juce::Slider& slider, int moves)
    {
        const auto from = grabPoint (slider);
        slider.mouseDown (pressed (slider, from, from, false));
        PixelScan::deliverPendingMessages();

        for (int move = 1; move <= moves; ++move)
        {
            slider.mouseDrag (pressed (slider, from + juce::Point<float> (5.0f, -5.0f) * (float) move, from, true));
            PixelScan::deliverPendingMessages();
        }

        slider.mouseUp (pressed (slider, from + juce::Point<float> (5.0f, -5.0f) * (float) moves, from, true));
        PixelScan::deliverPendingMessages();
    }
};
} // namespace

//==============================================================================
TEST_F (DragGesture, EverySliderInTheWindowSendsOnePairPerDragHoweverManyMoves)
{
    EditorTest::storeSizeRatio (1.0);
    openEditor().setVisible (true);

    // Thumbs and knobs away from their ends, so that a drag up or right moves each.
    for (auto* parameter : processor->getParameters())
        parameter->setValueNotifyingHost (0.3f);

    // A choice of two has no value away from its ends: the shape column starts on its
    // lower row, which a drag up leaves.
    processor->parameters.getParameter (Parameters::shapeParam.toString())->setValueNotifyingHost (1.0f);

    PixelScan::deliverPendingMessages();

    juce::Array<juce::Slider*> sliders;
    collectSliders (*editor, sliders);
    juce::StringArray dragged;
    int twoThumbSliders = 0;

    for (auto* slider : sliders)
    {
        if (slider->getLocalBounds().isEmpty() || ! slider->isEnabled())
            continue;

        SCOPED_TRACE (describe (*slider).toStdString());
        twoThumbSliders += isTwoValue (*slider) ? 1 : 0;
        GestureLog host (*processor);
        drag (*slider, 6);

        int parametersMoved = 0;

        for (const auto& [index, counts] : host.perParameter)
        {
            SCOPED_TRACE (host.idOf (index).toStdString());
            EXPECT_EQ (counts.begun, 1);
            EXPECT_EQ (counts.ended, 1);
            EXPECT_EQ (counts.changedOutsideGesture, 0);
            EXPECT_FALSE (counts.open);
            parametersMoved += counts.changed > 0 ? 1 : 0;
        }

        EXPECT_GE (parametersMoved, 1) << "the drag moved nothing";
        dragged.add (describe (*slider));
    }

    // The kinds of control the window has: film-strip knobs, the compressor's fader, the
    // two-thumb windows and crossovers, and the lower pages' columns and knobs.
    for (const auto* name : { "depthKnob", "attackBiasKnob", "compSlider", "noteFeelColumn", "clockColumn", "offsetKnob", "mixKnob", "shapeColumn" })
        EXPECT_TRUE (dragged.contains (name)) << name << " was not dragged: " << dragged.joinIntoString (", ");

    EXPECT_EQ (twoThumbSliders, 3);
}
