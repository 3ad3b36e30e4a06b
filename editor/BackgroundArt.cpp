#include "editor/BackgroundArt.h"

#include "editor/DesignLayout.h"
#include "editor/GainScale.h"

#include <cmath>
#include <utility>

using namespace juce;
namespace Palette = ArtPalette;

namespace
{
using RF = Rectangle<float>;

RF toFloat (Layout::R r) { return r.toFloat(); }

// Small capitals with generous tracking, the house style of every caption.
void caption (Graphics& g, const ArtFonts& fonts, const String& text, RF area, Justification justification,
              Colour colour = Palette::lavender, float height = 11.0f)
{
    g.setColour (colour);
    g.setFont (fonts.boldFont (height).withExtraKerningFactor (0.12f));
    g.drawText (text, area, justification, false);
}

// A caption centred on x with its top at y.
void captionAt (Graphics& g, const ArtFonts& fonts, const String& text, float centreX, float top,
                Colour colour = Palette::lavender, float height = 11.0f)
{
    caption (g, fonts, text, { centreX - 80.0f, top, 160.0f, height + 2.0f }, Justification::centredTop, colour, height);
}

void panel (Graphics& g, RF area, float corner = 9.0f)
{
    g.setGradientFill (ColourGradient (Colour (0xff232128), 0.0f, area.getY(), Colour (0xff1b1a20), 0.0f, area.getBottom(), false));
    g.fillRoundedRectangle (area, corner);
    g.setColour (Colours::white.withAlpha (0.055f));
    g.drawRoundedRectangle (area.reduced (0.5f), corner, 1.0f);
    g.setColour (Colours::black.withAlpha (0.35f));
    g.drawRoundedRectangle (area.expanded (0.5f), corner + 0.5f, 1.0f);
}

// A recessed well, for the read-outs and the combo boxes.
void well (Graphics& g, RF area, float corner = 5.0f)
{
    g.setColour (Colour (0xff0d0c10));
    g.fillRoundedRectangle (area, corner);
    g.setColour (Colours::black.withAlpha (0.6f));
    g.drawRoundedRectangle (area.reduced (0.5f), corner, 1.0f);
    g.setColour (Colours::white.withAlpha (0.07f));
    g.drawLine (area.getX() + corner, area.getBottom() + 0.5f, area.getRight() - corner, area.getBottom() + 0.5f, 1.0f);
}

void groove (Graphics& g, RF area)
{
    const float corner = jmin (area.getWidth(), area.getHeight()) * 0.5f;
    g.setColour (Palette::groove);
    g.fillRoundedRectangle (area, corner);
    g.setColour (Colours::white.withAlpha (0.06f));
    g.drawRoundedRectangle (area.expanded (1.0f), corner + 1.0f, 1.0f);
}

void paintTitle (Graphics& g, const ArtFonts& fonts)
{
    const auto font = fonts.blackFont (23.0f).withExtraKerningFactor (0.02f);
    const String name ("Plindo"), digit ("2");
    const float right = 388.0f;
    const float digitWidth = font.getStringWidthFloat (digit);
    const float nameWidth = font.getStringWidthFloat (name);
    const float top = 3.0f;

    g.setFont (font);
    g.setColour (Colours::white);
    g.drawText (name, RF (right - digitWidth - nameWidth, top, nameWidth + 1.0f, 26.0f), Justification::centredLeft, false);
    g.setColour (Palette::hotMagenta);
    g.drawText (digit, RF (right - digitWidth, top, digitWidth + 1.0f, 26.0f), Justification::centredLeft, false);
}

void paintDisplayWell (Graphics& g, const ArtFonts& fonts)
{
    const auto area = toFloat (Layout::display);
    well (g, area.expanded (4.0f), 6.0f);

    // A faint grid of time divisions.
    g.setColour (Colour (0xff1d1b22));
    for (int i = 1; i < 8; ++i)
        g.fillRect (area.getX() + area.getWidth() * (float) i / 8.0f, area.getY(), 1.0f, area.getHeight());

    // The gain axis in decibels: a line across the well at each mark (unity is the top
    // edge, where the line rests) and the value beside the well. No tick outside: it
    // would read as a second minus sign.
    const auto labelLeft = area.getRight() + 8.0f;

    for (const auto decibels : GainScale::marksDecibels)
    {
        const auto y = area.getY() + area.getHeight() * GainScale::depthOf (std::pow (10.0f, decibels / 20.0f));

        if (decibels < 0.0f)
        {
            g.setColour (Colour (0xff26232d));
            g.fillRect (area.getX(), y - 0.5f, area.getWidth(), 1.0f);
        }

        const auto text = decibels == 0.0f ? String ("0 dB") : String::fromUTF8 ("\xe2\x88\x92") + String (roundToInt (-decibels));
        caption (g, fonts, text, RF (labelLeft, y - 5.5f, 30.0f, 11.0f), Justification::centredLeft, Palette::dimText, 9.0f);
    }
}

void paintMeterTracks (Graphics& g, const ArtFonts& fonts)
{
    // The meter draws its well and bars itself; these lie beneath it: the well, the two
    // tracks 4 pixels inside it, 4 pixels tall and 9 apart, their L/R captions and the
    // caption below.
    const auto meter = toFloat (Layout::meter);
    const float x = meter.getX() + 4.0f;
    const float w = meter.getWidth() - 8.0f;
    const float h = 4.0f;

    well (g, meter, 4.0f);
    for (int bar = 0; bar < 2; ++bar)
    {
        const float y = meter.getY() + 4.0f + 9.0f * (float) bar;
        g.setColour (Colour (0xff2a2030));
        g.fillRect (RF (x, y, w, h));
    }
    for (int bar = 0; bar < 2; ++bar)
    {
        const float y = meter.getY() + 4.0f + 9.0f * (float) bar;
        caption (g, fonts, bar == 0 ? "L" : "R", RF (x - 16.0f, y - 3.5f, 10.0f, 11.0f), Justification::centred, Palette::dimText, 9.0f);
    }
    caption (g, fonts, "OUTPUT", RF (meter.getX(), meter.getBottom() + 5.0f, meter.getWidth(), 11.0f), Justification::centredTop, Palette::lavender, 10.0f);
}

// Where the groove of a horizontal range slider begins and ends: its thumbs travel
// between half its height from the left and 0.6 of its height from the right, and
// their art sits 8 pixels right of the thumb position at the left end, 14 at the right.
std::pair<float, float> rangeGrooveEnds (Layout::R slider)
{
    const float height = (float) slider.getHeight();
    const float left = (float) slider.getX() + (float) (int) (0.5f * height) + 8.0f;
    const float right = (float) slider.getRight() - (float) (int) (0.6f * height) + 14.0f;
    return { left, right };
}

void paintRangeGrooves (Graphics& g)
{
    // Horizontal range sliders: thumbs are centred 32 pixels below the slider's top.
    for (auto slider : { Layout::attackWindow, Layout::releaseWindow })
    {
        const auto [left, right] = rangeGrooveEnds (slider);
        groove (g, RF (left - 4.0f, (float) slider.getY() + 32.0f - 3.0f, right - left + 8.0f, 6.0f));
    }

    // Vertical crossover slider: the band bar runs 33..40 pixels from its left edge,
    // between 31 and 194 pixels below its top.
    const auto x = (float) Layout::crossover.getX() + 33.0f;
    groove (g, RF (x - 1.0f, (float) Layout::crossover.getY() + 27.0f, 9.0f, 171.0f));
}

void paintKnobShadow (Graphics& g, Layout::R knob, float frameWidth, float frameHeight)
{
    // A soft pool of shadow under the knob body, which sits in the middle of its frame.
    const auto c = knob.toFloat().getCentre();
    const float rx = 0.30f * frameHeight * (float) knob.getWidth() / frameWidth;
    const float ry = 0.30f * frameHeight * (float) knob.getHeight() / frameHeight;
    g.setGradientFill (ColourGradient (Colours::black.withAlpha (0.45f), c.x, c.y + ry * 0.1f,
                                       Colours::transparentBlack, c.x + rx * 1.15f, c.y, true));
    g.fillEllipse (c.x - rx * 1.2f, c.y - ry * 1.1f, rx * 2.4f, ry * 2.4f);
}
} // namespace

namespace BackgroundArt
{
void paint (Graphics& g, const ArtFonts& fonts)
{
    const RF bounds (0.0f, 0.0f, (float) Layout::width, (float) Layout::height);

    g.setGradientFill (ColourGradient (Colour (0xff1d1c22), 0.0f, 0.0f, Colour (0xff111014), 0.0f, bounds.getBottom(), false));
    g.fillRect (bounds);

    // Sections: presets and read-outs, pump curve, crossover, compressor, pump, and the
    // lower panel of power switch and pages.
    for (auto area : { Layout::readoutPanel, Layout::curvePanel, Layout::crossoverPanel,
                       Layout::compressorPanel, Layout::pumpPanel, Layout::lowerPanel })
        panel (g, toFloat (area));

    paintTitle (g, fonts);

    // Preset bar.
    caption (g, fonts, "PRESET", RF (38.0f, 17.0f, 120.0f, 12.0f), Justification::centredLeft, Palette::lavender, 10.0f);
    well (g, toFloat (Layout::presetBox).expanded (3.0f, 2.0f), 5.0f);

    // Read-outs.
    caption (g, fonts, "PUMP SHAPE", RF (56.0f, 67.0f, 187.0f, 12.0f), Justification::centredLeft, Palette::lavender, 10.0f);
    paintDisplayWell (g, fonts);
    paintMeterTracks (g, fonts);

    captionAt (g, fonts, "NOTE VALUE", (float) Layout::syncTimeBox.getCentreX(), 121.0f, Palette::lavender, 10.0f);
    well (g, toFloat (Layout::syncTimeBox).expanded (1.0f), 6.0f);

    // Curve section.
    paintKnobShadow (g, Layout::attackCurveKnob, 330.0f, 276.0f);
    paintKnobShadow (g, Layout::releaseCurveKnob, 330.0f, 276.0f);
    captionAt (g, fonts, "ATTACK CURVE", (float) Layout::attackCurveKnob.getCentreX(), 192.0f);
    captionAt (g, fonts, "RELEASE CURVE", (float) Layout::releaseCurveKnob.getCentreX(), 192.0f);
    paintRangeGrooves (g);
    for (const auto& [text, slider] : { std::pair<const char*, Layout::R> { "ATTACK WINDOW", Layout::attackWindow },
                                        { "RELEASE WINDOW", Layout::releaseWindow } })
    {
        const auto [left, right] = rangeGrooveEnds (slider);
        captionAt (g, fonts, text, (left + right) * 0.5f, 353.0f, Palette::dimText, 10.0f);
    }

    captionAt (g, fonts, "CROSSOVER", (float) Layout::crossover.getCentreX(), 192.0f, Palette::lavender, 10.0f);
    caption (g, fonts, "HI", RF (379.0f, 231.5f, 14.0f, 11.0f), Justification::centredLeft, Palette::dimText, 9.0f);
    caption (g, fonts, "LO", RF (379.0f, 394.5f, 14.0f, 11.0f), Justification::centredLeft, Palette::dimText, 9.0f);

    // Compressor.
    captionAt (g, fonts, "COMPRESSOR", (float) Layout::compButton.getCentreX(), 444.0f, Palette::dimText, 10.0f);
    captionAt (g, fonts, "AMOUNT", (float) Layout::compSlider.getCentreX(), 444.0f, Palette::dimText, 10.0f);

    // Pump.
    paintKnobShadow (g, Layout::syncRateKnob, 357.0f, 330.0f);
    paintKnobShadow (g, Layout::depthKnob, 357.0f, 330.0f);
    paintKnobShadow (g, Layout::gainKnob, 357.0f, 330.0f);
    captionAt (g, fonts, "DEPTH", (float) Layout::depthKnob.getCentreX(), 547.0f);
    captionAt (g, fonts, "RATE", (float) Layout::rateKnob.getCentreX(), 606.0f);
    captionAt (g, fonts, "GAIN", (float) Layout::gainKnob.getCentreX(), 680.0f);

    captionAt (g, fonts, "TEMPO SYNC", (float) Layout::syncSwitch.getCentreX(), (float) Layout::syncSwitch.getY() - 16.0f);

    // Lower panel: the power switch's column, set off from the pages by a rule.
    captionAt (g, fonts, "POWER", (float) Layout::powerButton.getCentreX(), (float) Layout::powerButton.getBottom() + 6.0f);
    const auto rule = toFloat (Layout::powerColumn).removeFromRight (1.0f).reduced (0.0f, 14.0f);
    g.setColour (Colours::black.withAlpha (0.35f));
    g.fillRect (rule);
    g.setColour (Colours::white.withAlpha (0.05f));
    g.fillRect (rule.translated (1.0f, 0.0f));
}

Image render (const ArtFonts& fonts, float pixelsPerUnit)
{
    if (! std::isfinite (pixelsPerUnit) || pixelsPerUnit <= 0.0f)
        return {};

    const auto size = [pixelsPerUnit] (int units) { return juce::jmax (1, (int) std::ceil ((float) units * pixelsPerUnit - 0.001f)); };
    Image image (Image::ARGB, size (Layout::width), size (Layout::height), true, SoftwareImageType());
    Graphics g (image);
    g.addTransform (AffineTransform::scale (pixelsPerUnit));
    paint (g, fonts);
    return image;
}
} // namespace BackgroundArt
