/*
 * Paints the fixed artwork that lies behind the moving controls into one image of design size.
 * Small helpers each draw one kind of surface or lettering, and renderBackground calls them from
 * back to front: base gradient, panels, then wells, grooves, shadows and captions on top.
 * Positions come partly from the Layout rectangles and partly from literal pixel numbers, so
 * moving a control may need edits in both places. The helpers share no state except the Graphics
 * context, whose colour, font and fill each one sets before drawing.
 */
#include "Artwork.h"
#include "editor/DesignLayout.h"

#include <cmath>

using namespace juce;

namespace
{
using RF = Rectangle<float>;

RF toFloat (Layout::R r) { return r.toFloat(); }

// Small capitals with generous tracking, the house style of every caption.
void caption (Graphics& g, const ArtFonts& fonts, const String& text, RF area, Justification justification,
              Colour colour = Palette::lavender, float height = 11.0f)
{
    g.setColour (colour);
    // The kerning factor is a proportion of the font height, so tracking grows with the caption's
    // size.
    g.setFont (fonts.boldFont (height).withExtraKerningFactor (0.12f));
    // With ellipses off, text wider than the area loses its last glyphs without any dots, so the
    // area must fit the tracked width.
    g.drawText (text, area, justification, false);
}

// A caption centred on x with its top at y.
void captionAt (Graphics& g, const ArtFonts& fonts, const String& text, float centreX, float top,
                Colour colour = Palette::lavender, float height = 11.0f)
{
    // The box reaches 80 pixels either side of centreX, which limits a caption to 160 pixels. Its
    // two spare pixels of height leave the top unchanged, because the text is aligned to the top.
    caption (g, fonts, text, { centreX - 80.0f, top, 160.0f, height + 2.0f }, Justification::centredTop, colour, height);
}

// A raised section plate. The gradient is tied to the area's own top and bottom, so tall and short
// panels run through the same two shades.
void panel (Graphics& g, RF area, float corner = 9.0f)
{
    g.setGradientFill (ColourGradient (Colour (0xff232128), 0.0f, area.getY(), Colour (0xff1b1a20), 0.0f, area.getBottom(), false));
    g.fillRoundedRectangle (area, corner);
    g.setColour (Colours::white.withAlpha (0.055f));
    g.drawRoundedRectangle (area.reduced (0.5f), corner, 1.0f);
    // The light line covers the outermost pixel inside the area and this dark one the first pixel
    // outside it, provided the area has whole coordinates. A panel therefore needs one free pixel
    // around it.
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
    // A highlight on the pixel row just below the well, shortened by the corner radius at both
    // ends so that it doesn't stick out past the rounded corners.
    g.drawLine (area.getX() + corner, area.getBottom() + 0.5f, area.getRight() - corner, area.getBottom() + 0.5f, 1.0f);
}

void groove (Graphics& g, RF area)
{
    // Half the shorter side gives fully rounded ends whether the groove lies flat or stands
    // upright.
    const float corner = jmin (area.getWidth(), area.getHeight()) * 0.5f;
    g.setColour (Palette::groove);
    g.fillRoundedRectangle (area, corner);
    g.setColour (Colours::white.withAlpha (0.06f));
    g.drawRoundedRectangle (area.expanded (1.0f), corner + 1.0f, 1.0f);
}

// Sets the title flush right, ending at x = 388. Both parts are measured with the same tracked
// font and placed backwards from that edge, so a change of font moves the left end only.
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
    // The extra pixel of width guards the last glyph against rounding in the measured width. Left
    // alignment keeps it from shifting the text.
    g.drawText (name, RF (right - digitWidth - nameWidth, top, nameWidth + 1.0f, 26.0f), Justification::centredLeft, false);
    g.setColour (Palette::hotMagenta);
    g.drawText (digit, RF (right - digitWidth, top, digitWidth + 1.0f, 26.0f), Justification::centredLeft, false);
}

void paintDisplayWell (Graphics& g)
{
    const auto area = toFloat (Layout::display);
    well (g, area.expanded (4.0f), 6.0f);

    // A faint grid: quarters of gain, and time divisions.
    g.setColour (Colour (0xff1d1b22));
    // Both loops start at 1 and stop before the last division, so no grid line falls on the
    // display's edges. The 0.99 scales the gain quarters: in a display 100 pixels high they lie at
    // 24.75, 49.5 and 74.25.
    for (int i = 1; i < 4; ++i)
        g.fillRect (area.getX(), area.getY() + area.getHeight() * 0.99f * (float) i / 4.0f, area.getWidth(), 1.0f);
    for (int i = 1; i < 8; ++i)
        g.fillRect (area.getX() + area.getWidth() * (float) i / 8.0f, area.getY(), 1.0f, area.getHeight());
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
        // The letter's box ends 2 pixels left of the meter, and starting 3 pixels above a 4 pixel
        // track makes its 10 pixel height centre on that track.
        caption (g, fonts, bar == 0 ? "L" : "R", RF (x - 16.0f, y - 3.0f, 10.0f, 10.0f), Justification::centred, Palette::dimText, 8.0f);
    }
    caption (g, fonts, "OUTPUT", RF (meter.getX(), meter.getBottom() + 5.0f, meter.getWidth(), 11.0f), Justification::centredTop, Palette::lavender, 10.0f);
}

void paintRangeGrooves (Graphics& g)
{
    // Horizontal range sliders: thumbs travel between 31 and 129 pixels from the left
    // and are centred 32 pixels below the slider's top (their art sits 8 pixels right of
    // the thumb position).
    for (auto slider : { Layout::attackWindow, Layout::releaseWindow })
    {
        const float left = (float) slider.getX() + 31.0f + 8.0f;
        const float right = (float) slider.getX() + 129.0f + 14.0f;
        // Measured from the slider's corner, the groove runs from 35 to 147 across and from 29 to
        // 35 down, which centres it on the thumbs' line at 32.
        groove (g, RF (left - 4.0f, (float) slider.getY() + 32.0f - 3.0f, right - left + 8.0f, 6.0f));
    }

    // Vertical crossover slider: the band bar runs 33..40 pixels from its left edge,
    // between 31 and 194 pixels below its top.
    const auto x = (float) Layout::crossover.getX() + 33.0f;
    // One pixel wider than the band bar on each side and 4 pixels longer at each end: 32 to 41
    // across, 27 to 198 down.
    groove (g, RF (x - 1.0f, (float) Layout::crossover.getY() + 27.0f, 9.0f, 171.0f));
}

void paintKnobShadow (Graphics& g, Layout::R knob, float frameWidth, float frameHeight)
{
    // A soft pool of shadow under the knob body, which sits in the middle of its frame.
    const auto c = knob.toFloat().getCentre();
    // The radius is 0.30 of the frame's height, scaled to the knob's size on screen. For a 330 by
    // 276 frame that is about 0.25 of the knob's width. In ry the frame height cancels out,
    // leaving 0.30 of the knob's height.
    const float rx = 0.30f * frameHeight * (float) knob.getWidth() / frameWidth;
    const float ry = 0.30f * frameHeight * (float) knob.getHeight() / frameHeight;
    // The gradient is circular, with its radius set by rx, and fades out at about 1.15 rx, just
    // inside the ellipse's 1.2. This hides the ellipse's edge only while rx and ry stay nearly
    // equal, so the knob rectangle should keep its frame's proportions.
    g.setGradientFill (ColourGradient (Colours::black.withAlpha (0.45f), c.x, c.y + ry * 0.1f,
                                       Colours::transparentBlack, c.x + rx * 1.15f, c.y, true));
    g.fillEllipse (c.x - rx * 1.2f, c.y - ry * 1.1f, rx * 2.4f, ry * 2.4f);
}
// The footer's emblem: three cycles of the pump's dip and recovery, as the display draws it.
void paintPumpEmblem (Graphics& g, RF area)
{
    Path line;
    // 60 steps per cycle, so the sixth step of each lands on the lowest point and the dip keeps
    // its sharp corner.
    const int steps = 180;
    for (int i = 0; i <= steps; ++i)
    {
        const float t = (float) i / (float) steps;
        const float phase = std::fmod (t * 3.0f, 1.0f);
        // Gain falls in a straight line from 1 to 0.15 over the first tenth of a cycle, then
        // climbs back, fast at first: halfway through the recovery it is already about 0.73. Both
        // branches give 0.15 at phase 0.1 and the cycle ends at 1, so the curve has no jumps.
        const float gain = phase < 0.1f ? 1.0f - 0.85f * phase / 0.1f
                                        : 0.15f + 0.85f * std::pow ((phase - 0.1f) / 0.9f, 0.55f);
        const Point<float> p (area.getX() + t * area.getWidth(), area.getBottom() - gain * area.getHeight());
        if (i == 0)
            line.startNewSubPath (p);
        else
            line.lineTo (p);
    }

    // The fill closes a copy along the bottom edge. The original stays open, so the stroke below
    // follows the curve alone.
    Path fill (line);
    fill.lineTo (area.getBottomRight());
    fill.lineTo (area.getBottomLeft());
    fill.closeSubPath();
    g.setGradientFill (ColourGradient (Palette::magenta.withAlpha (0.10f), 0.0f, area.getY(),
                                       Palette::magenta.withAlpha (0.0f), 0.0f, area.getBottom(), false));
    g.fillPath (fill);

    g.setGradientFill (ColourGradient (Palette::purple.withAlpha (0.5f), area.getX(), 0.0f,
                                       Palette::hotMagenta.withAlpha (0.7f), area.getRight(), 0.0f, false));
    g.strokePath (line, PathStrokeType (1.5f, PathStrokeType::curved, PathStrokeType::rounded));
}
} // namespace

Image renderBackground (const ArtFonts& fonts)
{
    // The software image type has JUCE's own renderer draw the pixels instead of the platform's,
    // which the identical output promised in the header relies on.
    Image image (Image::ARGB, Layout::width, Layout::height, true, SoftwareImageType());
    Graphics g (image);
    const auto bounds = image.getBounds().toFloat();

    g.setGradientFill (ColourGradient (Colour (0xff1d1c22), 0.0f, 0.0f, Colour (0xff111014), 0.0f, bounds.getBottom(), false));
    // Without a colour argument this fills with the current gradient, so the gradient must be set
    // first.
    g.fillAll();

    // Sections: presets and read-outs, pump curve, compressor, pump, master.
    panel (g, RF (8.0f, 60.0f, 385.0f, 124.0f));
    // The panels are opaque and must precede whatever sits on them. The gap above this one is just
    // 2 pixels, 184 to 186, exactly filled by the dark outlines of the two neighbours.
    panel (g, RF (8.0f, 186.0f, 310.0f, 182.0f));
    panel (g, RF (322.0f, 186.0f, 71.0f, 256.0f));
    panel (g, RF (8.0f, 372.0f, 310.0f, 86.0f));
    panel (g, RF (8.0f, 462.0f, 385.0f, 240.0f));
    panel (g, RF (8.0f, 706.0f, 385.0f, 140.0f));

    paintTitle (g, fonts);

    // Preset bar.
    caption (g, fonts, "PRESET", RF (38.0f, 17.0f, 120.0f, 12.0f), Justification::centredLeft, Palette::lavender, 10.0f);
    well (g, toFloat (Layout::presetBox).expanded (3.0f, 2.0f), 5.0f);

    // Read-outs.
    caption (g, fonts, "PUMP SHAPE", RF (56.0f, 67.0f, 187.0f, 12.0f), Justification::centredLeft, Palette::lavender, 10.0f);
    paintDisplayWell (g);
    paintMeterTracks (g, fonts);

    captionAt (g, fonts, "NOTE VALUE", (float) Layout::syncTimeBox.getCentreX(), 121.0f, Palette::lavender, 10.0f);
    well (g, toFloat (Layout::syncTimeBox).expanded (1.0f), 6.0f);

    // Curve section.
    paintKnobShadow (g, Layout::attackCurveKnob, 330.0f, 276.0f);
    paintKnobShadow (g, Layout::releaseCurveKnob, 330.0f, 276.0f);
    // The x follows the knob's rectangle but the y is a literal, so moving a knob vertically
    // leaves its caption behind.
    captionAt (g, fonts, "ATTACK CURVE", (float) Layout::attackCurveKnob.getCentreX(), 192.0f);
    captionAt (g, fonts, "RELEASE CURVE", (float) Layout::releaseCurveKnob.getCentreX(), 192.0f);
    paintRangeGrooves (g);
    // 88 is the middle of the thumbs' drawn travel, 39 to 137 pixels from the slider's left.
    captionAt (g, fonts, "ATTACK WINDOW", (float) Layout::attackWindow.getX() + 88.0f, 353.0f, Palette::dimText, 10.0f);
    captionAt (g, fonts, "RELEASE WINDOW", (float) Layout::releaseWindow.getX() + 88.0f, 353.0f, Palette::dimText, 10.0f);

    captionAt (g, fonts, "CROSSOVER", (float) Layout::crossover.getCentreX(), 192.0f, Palette::lavender, 10.0f);
    // These two boxes end at x = 393, the right edge of the crossover panel.
    caption (g, fonts, "HI", RF (380.0f, 232.0f, 13.0f, 10.0f), Justification::centredLeft, Palette::dimText, 8.0f);
    caption (g, fonts, "LO", RF (380.0f, 395.0f, 13.0f, 10.0f), Justification::centredLeft, Palette::dimText, 8.0f);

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

    // This caption follows its control in both directions. Its box is 13 pixels high, leaving 3
    // above the switch.
    captionAt (g, fonts, "TEMPO SYNC", (float) Layout::syncSwitch.getCentreX(), (float) Layout::syncSwitch.getY() - 16.0f);

    // Master.
    captionAt (g, fonts, "POWER", (float) Layout::powerButton.getCentreX(), 800.0f);
    // Each of the three cycles is 50 pixels wide here: 5 for the dip and 45 for the recovery.
    paintPumpEmblem (g, RF (222.0f, 748.0f, 150.0f, 56.0f));

    return image;
}
