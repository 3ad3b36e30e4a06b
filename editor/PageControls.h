#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Controls made for the lower panel's slots (50 x 86 design units under a caption).

// A choice among a few names shown as a column of rows, the chosen one lit. A click on
// a row chooses it, dragging moves through the rows, and the slider machinery gives it
// what every other control has: its attachment, double-click reset and value bubble.
// The first choice is the top row, whatever the range (the slider's minimum would
// otherwise lie at the bottom).
class ChoiceColumn : public juce::Slider
{
public:
    ChoiceColumn (const juce::String& componentName, const juce::StringArray& rowNames);
    ~ChoiceColumn() override;

    // The row that shows a choice, in the column's own coordinates.
    juce::Rectangle<int> rowBounds (int choice) const;

    double proportionOfLengthToValue (double proportion) override;
    double valueToProportionOfLength (double value) override;

    void paint (juce::Graphics& g) override;

    // The row under the pointer brightens.
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;

private:
    class Look;

    juce::StringArray names;
    std::unique_ptr<Look> look;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChoiceColumn)
};

// A slot's content: a control at the top and, when given, the readout of its value
// below it. The control fills the rest, or is centred above the readouts' strip at a
// fixed size (a switch drawn from a strip keeps its proportions). Takes no clicks of its own, so only the
// control and the readout do.
class SlotControl : public juce::Component
{
public:
    // Both must outlive this component, or leave it first.
    explicit SlotControl (juce::Component& control, juce::Component* readout = nullptr, juce::Point<int> controlSize = {});

    static constexpr int readoutHeight = 16;

    void resized() override;

    juce::Component& getControl() noexcept { return control; }
    juce::Component* getReadout() noexcept { return readout; }

private:
    juce::Component& control;
    juce::Component* readout;
    juce::Point<int> controlSize;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SlotControl)
};

// How the page's rows and buttons are drawn: the look of the panel's tabs.
namespace PageLook
{
void paintRowFace (juce::Graphics& g, juce::Rectangle<float> row, bool lit, bool hovered);
void paintRow (juce::Graphics& g, juce::Rectangle<float> row, const juce::String& name, bool lit, bool hovered);
// Row `index` of `rows` rows filling `column`, with the gap between rows.
juce::Rectangle<int> rowBounds (juce::Rectangle<int> column, int index, int rows);
} // namespace PageLook
