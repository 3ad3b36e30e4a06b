#pragma once

#include "dsp/PumpCurve.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Controls of the lower panel's SHAPE page that set no parameter: the snap grid, the
// shape menu and the undo and redo buttons. (The shape choice itself is a ChoiceColumn
// on "FlushShape".)

// A column of named rows like ChoiceColumn's, one of them lit, for a choice of the
// window's own: a click lights a row and reports it.
class OptionColumn : public juce::Component,
                     public juce::SettableTooltipClient
{
public:
    OptionColumn (const juce::String& componentName, const juce::StringArray& rowNames);

    int getSelected() const noexcept { return selected; }
    void setSelected (int index, juce::NotificationType notification);
    juce::Rectangle<int> rowBounds (int index) const;

    std::function<void (int)> onChange;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;

private:
    juce::StringArray names;
    int selected = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OptionColumn)
};

// A button showing a small picture of the drawn curve; a click opens the menu of shapes
// to start from.
class ShapeMenuButton : public juce::Button
{
public:
    explicit ShapeMenuButton (const juce::String& componentName);

    void setCurve (const PumpCurve& curve);

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    PumpCurve curve;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShapeMenuButton)
};

// A small undo or redo button: a bent arrow on the face of the panel's tabs, dimmed
// while there is nothing to undo or redo.
class HistoryButton : public juce::Button
{
public:
    enum class Direction { undo, redo };

    HistoryButton (const juce::String& componentName, Direction direction);

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    Direction direction;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HistoryButton)
};
