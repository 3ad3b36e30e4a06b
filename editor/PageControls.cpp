/*
 * Provides a slider that looks and acts like a column of named rows, the painting and geometry of
 * such rows, and a holder that fits a control and an optional readout into a slot. In the column
 * the slider's value is the index of the lit row. Look shortens the travel, the two proportion
 * overrides turn it upside down, and rowBounds divides the height to match, so a click picks the
 * row under the pointer.
 */
#include "editor/PageControls.h"

#include "editor/BackgroundArt.h"
#include "editor/EmbeddedFont.h"

namespace
{
constexpr float rowGap = 5.0f;
constexpr float rowCorner = 4.0f;
constexpr float rowFontHeight = 10.5f;
constexpr float rowKerning = 0.04f;
} // namespace

// The travel runs from the middle of the top row to the middle of the bottom one, so a
// click anywhere on a row lands nearest that row's value.
class ChoiceColumn::Look : public juce::LookAndFeel_V4
{
public:
    juce::Slider::SliderLayout getSliderLayout (juce::Slider& slider) override
    {
        // The cast is unchecked, so this look may be set on a ChoiceColumn and on nothing else.
        const auto& column = static_cast<ChoiceColumn&> (slider);
        const auto rows = juce::jmax (1, column.names.size());
        // Three rows in a height of 120 have a pitch of 40, so the travel runs from 20 to 100 and
        // the values 0, 1 and 2 sit at 20, 60 and 100, the middles of their rows.
        const auto halfPitch = juce::roundToInt ((float) slider.getHeight() / (float) rows / 2.0f);

        juce::Slider::SliderLayout layout;
        layout.sliderBounds = slider.getLocalBounds().reduced (0, halfPitch);
        return layout;
    }
};

ChoiceColumn::ChoiceColumn (const juce::String& name, const juce::StringArray& rowNames)
    : juce::Slider (name), names (rowNames), look (std::make_unique<Look>())
{
    setLookAndFeel (look.get());
    setSliderStyle (juce::Slider::LinearVertical);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setRange (0.0, (double) juce::jmax (0, names.size() - 1), 1.0);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

ChoiceColumn::~ChoiceColumn()
{
    // The slider must let go of the look before the member that owns it is destroyed.
    setLookAndFeel (nullptr);
}

// A vertical slider has its minimum at the bottom; the flip puts row 0 at the top.
// valueToProportionOfLength must stay the exact inverse, since the slider uses one to read the
// pointer and the other to place the value.
double ChoiceColumn::proportionOfLengthToValue (double proportion)
{
    return juce::Slider::proportionOfLengthToValue (1.0 - proportion);
}

double ChoiceColumn::valueToProportionOfLength (double value)
{
    return 1.0 - juce::Slider::valueToProportionOfLength (value);
}

juce::Rectangle<int> ChoiceColumn::rowBounds (int choice) const
{
    return PageLook::rowBounds (getLocalBounds(), choice, names.size());
}

// The look of the panel's tabs: a lit row is the tab that is down.
void PageLook::paintRowFace (juce::Graphics& g, juce::Rectangle<float> row, bool lit, bool hovered)
{
    g.setColour (lit ? ArtPalette::purple.withAlpha (0.55f) : ArtPalette::groove.withAlpha (hovered ? 0.9f : 0.6f));
    g.fillRoundedRectangle (row, rowCorner);
    g.setColour (lit ? ArtPalette::hotMagenta.withAlpha (0.8f) : juce::Colours::white.withAlpha (0.06f));
    g.drawRoundedRectangle (row.reduced (0.5f), rowCorner, 1.0f);
}

void PageLook::paintRow (juce::Graphics& g, juce::Rectangle<float> row, const juce::String& name, bool lit, bool hovered)
{
    paintRowFace (g, row, lit, hovered);
    g.setColour (lit ? ArtPalette::white : (hovered ? ArtPalette::lavender : ArtPalette::dimText));
    g.setFont (EmbeddedFont::artFonts().boldFont (rowFontHeight).withExtraKerningFactor (rowKerning));
    g.drawFittedText (name, row.toNearestInt().reduced (2, 0), juce::Justification::centred, 1, 0.8f);
}

juce::Rectangle<int> PageLook::rowBounds (juce::Rectangle<int> column, int index, int rows)
{
    const auto pitch = (float) column.getHeight() / (float) juce::jmax (1, rows);
    // With 3 rows in a height of 120, row 1 covers 40 to 80 and shrinks to 42.5 to 77.5 before
    // rounding, which leaves a gap of 5 between neighbours.
    return juce::Rectangle<float> ((float) column.getX(), (float) column.getY() + (float) index * pitch, (float) column.getWidth(), pitch)
        .reduced (1.0f, rowGap / 2.0f)
        .toNearestInt();
}

void ChoiceColumn::paint (juce::Graphics& g)
{
    const auto chosen = juce::roundToInt (getValue());
    const auto enabled = isEnabled();

    for (int index = 0; index < names.size(); ++index)
    {
        const auto row = rowBounds (index).toFloat();
        const auto lit = index == chosen;
        const auto hovered = ! lit && enabled && isMouseOver() && row.contains (getMouseXYRelative().toFloat());
        PageLook::paintRow (g, row, names[index], lit, hovered);
    }
}

void ChoiceColumn::mouseMove (const juce::MouseEvent& e)
{
    juce::Slider::mouseMove (e);
    // The hovered row is worked out in paint from the pointer's position, so each move has to ask
    // for a repaint.
    repaint();
}

void ChoiceColumn::mouseExit (const juce::MouseEvent& e)
{
    juce::Slider::mouseExit (e);
    repaint();
}

//==============================================================================
SlotControl::SlotControl (juce::Component& controlToShow, juce::Component* readoutToShow, juce::Point<int> sizeOfControl)
    : control (controlToShow), readout (readoutToShow), controlSize (sizeOfControl)
{
    setInterceptsMouseClicks (false, true);
    addAndMakeVisible (control);

    if (readout != nullptr)
        addAndMakeVisible (*readout);
}

void SlotControl::resized()
{
    auto area = getLocalBounds();
    // Taken off even when there is no readout, so that a fixed-size control sits at the same
    // height with or without one.
    const auto readoutStrip = area.removeFromBottom (readoutHeight);

    if (readout != nullptr)
        readout->setBounds (readoutStrip);

    // A control of a fixed size centres where the knobs beside it have their bodies,
    // above the readouts' strip; any other control fills the slot (or what the readout
    // leaves).
    if (controlSize.x > 0 && controlSize.y > 0)
        control.setBounds (area.withSizeKeepingCentre (controlSize.x, controlSize.y));
    else
        control.setBounds (readout != nullptr ? area : getLocalBounds());
}
