/*
 * Drives a slider's text readout through a real plugin parameter and checks that slider, parameter
 * and label agree after each change. Values enter by slider, by host notification or by typing
 * into the label's editor, and the label is then compared with the slider's own text. Most tests
 * build a fresh GainKnob, so no value carries over between them. Typed edits finish
 * asynchronously, so messages have to be dispatched before the result is read.
 */
#include "GuiTestHelpers.h"
#include "editor/SliderAttachedLabel.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A gain knob set up as the editor does it: the label exists before the slider is
// attached to its parameter, and the slider adds its suffix to the parameter's text.
struct GainKnob
{
    // Declaration order matters: members are destroyed in reverse, so the attachment goes first,
    // then the readout, while the slider and the processor's parameters they refer to still exist.
    BrevantAudioProcessor processor;
    juce::Slider slider { juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox };
    SliderAttachedLabel readout { slider };
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

    GainKnob()
    {
        slider.setNumDecimalPlacesToDisplay (1);
        slider.setTextValueSuffix (" dB");
        readout.setSize (100, 50);
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
            processor.parameters, Parameters::gainParam.toString(), slider);
    }

    juce::Label& label()
    {
        auto* child = dynamic_cast<juce::Label*> (readout.getChildComponent (0));
        EXPECT_NE (child, nullptr);
        return *child;
    }

    // The raw value is in the parameter's own units (dB), not the normalised 0 to 1, so it
    // compares directly with the slider's value.
    float parameterValue() const
    {
        return processor.parameters.getRawParameterValue (Parameters::gainParam.toString())->load();
    }

    juce::String sliderText() { return slider.getTextFromValue (slider.getValue()); }

    juce::TextEditor* openEditorByDoubleClick()
    {
        auto& l = label();
        // Calling through Component reaches the label's override by virtual dispatch, whatever
        // access the derived class gives it.
        static_cast<juce::Component&> (l).mouseDoubleClick (GuiTest::mouseEventOn (l, { 10.0f, 10.0f }, 2));
        return l.getCurrentTextEditor();
    }

    // Double-click, type, and finish the edit as given.
    void type (const juce::String& text, const juce::KeyPress& finishingKey)
    {
        // A failed ASSERT returns from this helper only; the calling test carries on with its own
        // checks.
        auto* editor = openEditorByDoubleClick();
        ASSERT_NE (editor, nullptr);
        editor->setText (text, false);
        editor->keyPressed (finishingKey);
        // The text editor posts its return and escape handling as messages, so the edit is still
        // open when keyPressed returns.
        GuiTest::dispatchUntil ([this] { return label().getCurrentTextEditor() == nullptr; });
    }
};

const juce::KeyPress returnKey { juce::KeyPress::returnKey };
} // namespace

TEST (SliderAttachedLabel, StaysEmptyWhileTheSliderValueNeverChanges)
{
    // The gain parameter defaults to 0 dB, where a fresh slider already sits, so the
    // attachment's first update changes nothing.
    GainKnob knob;
    EXPECT_TRUE (knob.label().getText().isEmpty());
}

TEST (SliderAttachedLabel, ShowsTheSliderOwnTextForEveryChange)
{
    GainKnob knob;

    // Each value differs from the one before, and the first from the default 0, because setting an
    // unchanged value sends no notification.
    for (double value : { 3.0, -12.0, 7.4, 12.0, 0.1, -0.5 })
    {
        knob.slider.setValue (value, juce::sendNotificationSync);
        EXPECT_EQ (knob.label().getText(), knob.sliderText()) << value;
        EXPECT_TRUE (knob.label().getText().endsWith (" dB")) << knob.label().getText();
    }

    // Host automation reaches the label through the attachment.
    knob.processor.parameters.getParameter (Parameters::gainParam.toString())->setValueNotifyingHost (0.75f);
    // 0.75 of the way through -12 to 12 is -12 + 0.75 * 24 = 6.
    EXPECT_DOUBLE_EQ (knob.slider.getValue(), 6.0);
    EXPECT_EQ (knob.label().getText(), knob.sliderText());
}

TEST (SliderAttachedLabel, TypedValueGoesThroughTheSliderToTheParameter)
{
    struct Case
    {
        const char* typed;
        double expected;
    };

    for (auto c : { Case { "6", 6.0 },
                    Case { "-3.5", -3.5 },
                    Case { "6 dB", 6.0 },
                    Case { "40", 12.0 },  // above the range: the nearest end
                    Case { "-100", -12.0 },
                    Case { "inf", 12.0 },
                    Case { "2.04", 2.0 } }) // snapped to the parameter's 0.1 steps
    {
        // A new knob starts at 0 dB, which no case expects, so an ignored entry cannot pass.
        GainKnob knob;
        knob.type (c.typed, returnKey);

        EXPECT_NEAR (knob.slider.getValue(), c.expected, 1.0e-6) << c.typed;
        // Looser than the slider's tolerance because the parameter holds a float.
        EXPECT_NEAR (knob.parameterValue(), c.expected, 1.0e-5) << c.typed;
        EXPECT_EQ (knob.label().getText(), knob.sliderText()) << c.typed;
        EXPECT_TRUE (knob.label().getText().endsWith (" dB")) << c.typed;
        EXPECT_EQ (knob.label().getCurrentTextEditor(), nullptr) << c.typed;
    }
}

TEST (SliderAttachedLabel, TypingTheCurrentValueStillShowsTheFormattedText)
{
    GainKnob knob;
    knob.slider.setValue (6.0, juce::sendNotificationSync);
    // The slider already holds 6, so it sends no change; the readout has to replace the typed text
    // without relying on that callback.
    knob.type ("6", returnKey);

    EXPECT_DOUBLE_EQ (knob.slider.getValue(), 6.0);
    EXPECT_EQ (knob.label().getText(), knob.sliderText());
    // Guards against the suffix missing from both sides, which the comparison above would accept.
    EXPECT_NE (knob.label().getText(), "6");
}

TEST (SliderAttachedLabel, TextThatIsNotANumberLeavesNoNaNBehind)
{
    for (const char* typed : { "nan", "abc", "" })
    {
        GainKnob knob;
        knob.slider.setValue (3.0, juce::sendNotificationSync);
        knob.type (typed, returnKey);

        EXPECT_TRUE (std::isfinite (knob.slider.getValue())) << typed;
        EXPECT_TRUE (std::isfinite (knob.parameterValue())) << typed;
        // The resulting value is deliberately left open: it only has to be finite, within -12 to
        // 12 and shown by the label.
        EXPECT_GE (knob.slider.getValue(), -12.0) << typed;
        EXPECT_LE (knob.slider.getValue(), 12.0) << typed;
        EXPECT_EQ (knob.label().getText(), knob.sliderText()) << typed;
    }
}

TEST (SliderAttachedLabel, LosingFocusAppliesTheEdit)
{
    GainKnob knob;
    auto* editor = knob.openEditorByDoubleClick();
    ASSERT_NE (editor, nullptr);

    editor->setText ("-7", false);
    // Delivers the focus loss directly, so the test does not depend on the editor holding real
    // keyboard focus.
    static_cast<juce::Component&> (*editor).focusLost (juce::Component::focusChangedDirectly);

    GuiTest::dispatchUntil ([&knob] { return knob.label().getCurrentTextEditor() == nullptr; });

    EXPECT_DOUBLE_EQ (knob.slider.getValue(), -7.0);
    EXPECT_EQ (knob.label().getText(), knob.sliderText());
}

TEST (SliderAttachedLabel, EscapeAbandonsTheEdit)
{
    GainKnob knob;
    knob.slider.setValue (2.0, juce::sendNotificationSync);
    // 9 is within the range and differs from 2, so an edit applied by mistake would show.
    knob.type ("9", juce::KeyPress (juce::KeyPress::escapeKey));

    EXPECT_DOUBLE_EQ (knob.slider.getValue(), 2.0);
    EXPECT_EQ (knob.label().getText(), knob.sliderText());
}

TEST (SliderAttachedLabel, OnlyADoubleClickOpensTheEditor)
{
    GainKnob knob;
    auto& label = knob.label();
    auto& asComponent = static_cast<juce::Component&> (label);

    asComponent.mouseDown (GuiTest::mouseEventOn (label, { 10.0f, 10.0f }, 1));
    asComponent.mouseUp (GuiTest::mouseEventOn (label, { 10.0f, 10.0f }, 1));
    EXPECT_EQ (label.getCurrentTextEditor(), nullptr);

    // Shows that the label is editable, so the missing editor after a single click means
    // something.
    EXPECT_NE (knob.openEditorByDoubleClick(), nullptr);
}

TEST (SliderAttachedLabel, FillsItsBoundsAndStopsListeningWhenDestroyed)
{
    // Declared outside the inner block so that the slider outlives the readout.
    juce::Slider slider;
    slider.setRange (0.0, 10.0, 0.0);

    {
        SliderAttachedLabel readout (slider);
        readout.setBounds (5, 7, 120, 30);
        // The label's bounds are relative to the readout, hence 0, 0 rather than 5, 7.
        EXPECT_EQ (readout.getChildComponent (0)->getBounds(), juce::Rectangle<int> (0, 0, 120, 30));
    }

    slider.setValue (4.0, juce::sendNotificationSync); // would reach a destroyed listener if it had stayed registered
    EXPECT_DOUBLE_EQ (slider.getValue(), 4.0);
}

TEST (SliderAttachedLabel, DrawsCentredAntiqueWhiteText)
{
    GainKnob knob;
    // Moves off the default, at which the label would be empty and draw nothing.
    knob.slider.setValue (-12.0, juce::sendNotificationSync);
    const auto image = GuiTest::render (knob.readout);

    // The threshold leaves out the faint antialiased edges of the glyphs.
    auto isText = [] (juce::Colour c) { return c.getAlpha() > 200; };
    ASSERT_GT (GuiTest::countPixels (image, image.getBounds(), isText), 20);

    // Opaque text pixels carry the antique white colour.
    EXPECT_EQ (GuiTest::countPixels (image, image.getBounds(),
                                     [] (juce::Colour c) { return c.getAlpha() == 255 && c.getARGB() != juce::Colours::antiquewhite.getARGB(); }),
               0);

    // Centred: the ink's bounding box sits in the middle of the readout.
    int left = image.getWidth(), right = 0, top = image.getHeight(), bottom = 0;

    // The limits start inverted, so the first text pixel sets all four; the pixel count asserted
    // above ensures there is one.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (isText (image.getPixelAt (x, y)))
            {
                left = std::min (left, x);
                right = std::max (right, x);
                top = std::min (top, y);
                bottom = std::max (bottom, y);
            }

    // Pixel indices are inclusive: ink from 30 to 69 in a width of 100 gives 49.5 against 50. The
    // tolerance of 3 also allows for uneven glyph shapes.
    EXPECT_NEAR ((left + right) / 2.0, image.getWidth() / 2.0, 3.0);
    EXPECT_NEAR ((top + bottom) / 2.0, image.getHeight() / 2.0, 3.0);
}
