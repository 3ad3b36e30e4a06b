#include "Artwork.h"

#include <functional>

using namespace juce;

namespace
{
constexpr float knobStartAngle = -0.75f * MathConstants<float>::pi;
constexpr float knobEndAngle = 0.75f * MathConstants<float>::pi;

using FramePainter = std::function<void (Graphics&, Rectangle<float> frame, int index)>;

// Images are always software images, so rendering does not depend on a display.
Image blankImage (int width, int height)
{
    return Image (Image::ARGB, width, height, true, SoftwareImageType());
}

// Paints each frame of a vertical film strip in its own clipped, translated context,
// so a painter only ever sees a frame at the origin.
ArtImage makeStrip (const String& fileName, int frameWidth, int frameHeight, int frames, const FramePainter& paintFrame)
{
    ArtImage art { fileName, blankImage (frameWidth, frameHeight * frames), frames };
    Graphics g (art.image);

    for (int index = 0; index < frames; ++index)
    {
        Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (0, index * frameHeight, frameWidth, frameHeight);
        g.setOrigin (0, index * frameHeight);
        paintFrame (g, { 0.0f, 0.0f, (float) frameWidth, (float) frameHeight }, index);
    }

    return art;
}

float proportionOf (int index, int frames)
{
    return frames > 1 ? (float) index / (float) (frames - 1) : 0.0f;
}

Point<float> pointOnCircle (Point<float> centre, float radius, float angle)
{
    return centre.getPointOnCircumference (radius, angle);
}

void strokeArc (Graphics& g, Point<float> centre, float radius, float from, float to, float thickness)
{
    Path arc;
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, from, to, true);
    g.strokePath (arc, PathStrokeType (thickness, PathStrokeType::curved, PathStrokeType::rounded));
}

void fillCircle (Graphics& g, Point<float> centre, float radius)
{
    g.fillEllipse (centre.x - radius, centre.y - radius, radius * 2.0f, radius * 2.0f);
}

// A soft halo: a few concentric translucent discs, cheaper and more predictable than a blur.
void glow (Graphics& g, Point<float> centre, float radius, Colour colour, float strength)
{
    for (int ring = 6; ring >= 1; --ring)
    {
        const float r = radius * (float) ring / 6.0f;
        g.setColour (colour.withAlpha (strength / 6.0f));
        fillCircle (g, centre, r);
    }
}

// A turned knob: a shadowed body with a pointer inside a ring that lights up from the
// minimum to the current value. Everything stays within 31 % of the frame's height
// from its centre, so knobs that overlap in the editor do not touch.
void paintKnob (Graphics& g, Rectangle<float> frame, float proportion, Colour accentLow, Colour accentHigh)
{
    const float size = frame.getHeight();
    const auto centre = frame.getCentre();
    const float ringRadius = 0.272f * size;
    const float ringThickness = 0.040f * size;
    const float bodyRadius = 0.205f * size;
    const float angle = knobStartAngle + proportion * (knobEndAngle - knobStartAngle);

    // Ring: an unlit groove over the whole travel, then the lit part.
    g.setColour (Palette::groove);
    strokeArc (g, centre, ringRadius, knobStartAngle, knobEndAngle, ringThickness);
    g.setColour (Colours::white.withAlpha (0.05f));
    strokeArc (g, centre, ringRadius + ringThickness * 0.5f, knobStartAngle, knobEndAngle, 0.006f * size);

    if (proportion > 0.0f)
    {
        g.setColour (accentHigh.withAlpha (0.22f));
        strokeArc (g, centre, ringRadius, knobStartAngle, angle, ringThickness * 1.7f);

        const auto start = pointOnCircle (centre, ringRadius, knobStartAngle);
        const auto end = pointOnCircle (centre, ringRadius, angle);
        ColourGradient lit (accentLow, start.x, start.y, accentHigh, end.x, end.y, false);
        if (start.getDistanceFrom (end) < 1.0f)
            lit = ColourGradient (accentHigh, start.x, start.y, accentHigh, start.x + 1.0f, start.y, false);
        g.setGradientFill (lit);
        strokeArc (g, centre, ringRadius, knobStartAngle, angle, ringThickness * 0.8f);
    }

    // The value's end of the ring carries a small lit bead even at the minimum.
    const auto bead = pointOnCircle (centre, ringRadius, angle);
    glow (g, bead, ringThickness * 1.1f, accentHigh, 0.35f);
    g.setColour (accentHigh.interpolatedWith (Colours::white, 0.45f));
    fillCircle (g, bead, ringThickness * 0.32f);

    // Body: drop shadow, turned metal face, bevelled rim, recessed cap.
    g.setColour (Colours::black.withAlpha (0.55f));
    fillCircle (g, centre.translated (0.0f, 0.02f * size), bodyRadius * 1.06f);

    ColourGradient face (Colour (0xff4a4752), centre.x - bodyRadius * 0.5f, centre.y - bodyRadius * 0.7f,
                         Colour (0xff17161b), centre.x + bodyRadius * 0.4f, centre.y + bodyRadius, true);
    g.setGradientFill (face);
    fillCircle (g, centre, bodyRadius);

    ColourGradient rim (Colours::white.withAlpha (0.28f), centre.x, centre.y - bodyRadius,
                        Colours::black.withAlpha (0.4f), centre.x, centre.y + bodyRadius, false);
    g.setGradientFill (rim);
    g.drawEllipse (centre.x - bodyRadius, centre.y - bodyRadius, bodyRadius * 2.0f, bodyRadius * 2.0f, 0.012f * size);

    const float capRadius = bodyRadius * 0.78f;
    ColourGradient cap (Colour (0xff1f1e24), centre.x, centre.y - capRadius,
                        Colour (0xff34323a), centre.x, centre.y + capRadius, false);
    g.setGradientFill (cap);
    fillCircle (g, centre, capRadius);
    g.setGradientFill (ColourGradient (Colours::white.withAlpha (0.09f), centre.x, centre.y - capRadius,
                                       Colours::white.withAlpha (0.0f), centre.x, centre.y - capRadius * 0.1f, false));
    g.fillEllipse (centre.x - capRadius * 0.75f, centre.y - capRadius * 0.92f, capRadius * 1.5f, capRadius * 0.85f);

    // Pointer: a lit line from the cap's middle to the rim.
    const auto inner = pointOnCircle (centre, bodyRadius * 0.30f, angle);
    const auto outer = pointOnCircle (centre, bodyRadius * 0.86f, angle);
    g.setColour (accentHigh.withAlpha (0.35f));
    g.drawLine ({ inner, outer }, 0.045f * size);
    g.setColour (Colours::white.interpolatedWith (accentHigh, 0.15f));
    g.drawLine ({ inner, outer }, 0.022f * size);
}

// A horizontal fader: a slot that fills from the left up to a ridged cap.
void paintFader (Graphics& g, Rectangle<float> frame, float proportion)
{
    const float h = frame.getHeight();
    const float centreY = frame.getCentreY();
    const float left = 0.09f * frame.getWidth();
    const float right = frame.getWidth() - left;
    const float capX = left + proportion * (right - left);
    const float slotHeight = 0.085f * h;

    // Scale marks below the slot.
    for (int mark = 0; mark <= 10; ++mark)
    {
        const float x = left + (right - left) * (float) mark / 10.0f;
        const bool major = mark % 5 == 0;
        g.setColour (major ? Palette::dimText : Palette::darkGrey.brighter (0.3f));
        g.fillRect (x - 1.5f, centreY + 0.26f * h, 3.0f, (major ? 0.14f : 0.09f) * h);
    }

    Rectangle<float> slot (left - slotHeight * 0.5f, centreY - slotHeight * 0.5f, right - left + slotHeight, slotHeight);
    g.setColour (Palette::groove);
    g.fillRoundedRectangle (slot, slotHeight * 0.5f);
    g.setColour (Colours::white.withAlpha (0.06f));
    g.drawRoundedRectangle (slot.expanded (1.5f), slotHeight * 0.5f, 2.0f);

    auto lit = slot.withRight (capX).reduced (0.0f, slotHeight * 0.18f);
    if (lit.getWidth() > 0.0f)
    {
        g.setColour (Palette::magenta.withAlpha (0.25f));
        g.fillRoundedRectangle (lit.expanded (0.0f, slotHeight * 0.35f), slotHeight * 0.5f);
        g.setGradientFill (ColourGradient (Palette::purple, lit.getX(), 0.0f, Palette::hotMagenta, right, 0.0f, false));
        g.fillRoundedRectangle (lit, lit.getHeight() * 0.5f);
    }

    // Cap.
    const Rectangle<float> capArea (capX - 0.135f * h, centreY - 0.34f * h, 0.27f * h, 0.68f * h);
    g.setColour (Colours::black.withAlpha (0.55f));
    g.fillRoundedRectangle (capArea.translated (0.0f, 0.03f * h).expanded (3.0f), 0.06f * h);
    g.setGradientFill (ColourGradient (Colour (0xff55525d), 0.0f, capArea.getY(), Colour (0xff1d1c22), 0.0f, capArea.getBottom(), false));
    g.fillRoundedRectangle (capArea, 0.05f * h);
    g.setColour (Colours::white.withAlpha (0.18f));
    g.drawRoundedRectangle (capArea.reduced (1.0f), 0.05f * h, 2.0f);

    for (int ridge = -2; ridge <= 2; ++ridge)
    {
        if (ridge == 0)
            continue;
        const float y = centreY + (float) ridge * 0.09f * h;
        g.setColour (Colours::black.withAlpha (0.45f));
        g.fillRect (capArea.getX() + 8.0f, y, capArea.getWidth() - 16.0f, 2.0f);
        g.setColour (Colours::white.withAlpha (0.12f));
        g.fillRect (capArea.getX() + 8.0f, y + 2.0f, capArea.getWidth() - 16.0f, 1.5f);
    }

    g.setColour (Palette::hotMagenta);
    g.fillRoundedRectangle (capArea.getCentreX() - 2.5f, capArea.getY() + 10.0f, 5.0f, capArea.getHeight() - 20.0f, 2.5f);
}

// The meter's LED bar. The level meter overlaps two strips and relies on every pixel
// outside rows 54..65 and outside the lit length being fully transparent, so the
// pixels are set directly rather than painted with anti-aliasing.
constexpr int ledFirstRow = 54;
constexpr int ledLastRow = 65;
constexpr int ledStartX = 48;
constexpr int ledFullEndX = 365;
constexpr int ledMinimumLength = 3;

int ledEndX (int index, int frames)
{
    const int shortestEnd = ledStartX + ledMinimumLength;
    return shortestEnd + roundToInt ((float) (ledFullEndX - shortestEnd) * proportionOf (index, frames));
}

Colour ledColourAt (int x)
{
    const float t = (float) (x - ledStartX) / (float) (ledFullEndX - ledStartX);
    if (t < 0.6f)
        return Palette::purple.brighter (0.4f).interpolatedWith (Palette::magenta, t / 0.6f);
    if (t < 0.88f)
        return Palette::magenta.interpolatedWith (Palette::hotMagenta, (t - 0.6f) / 0.28f);
    return Palette::hotMagenta.interpolatedWith (Colour (0xffffc2da), (t - 0.88f) / 0.12f);
}

ArtImage makeLedStrip()
{
    constexpr int frameWidth = 405, frameHeight = 120, frames = 64;
    ArtImage art { "pln2_led.png", blankImage (frameWidth, frameHeight * frames), frames };

    for (int index = 0; index < frames; ++index)
    {
        const int end = ledEndX (index, frames);
        for (int row = ledFirstRow; row <= ledLastRow; ++row)
        {
            // Lighter top edge, darker bottom edge: a rounded LED lens.
            const float shade = row == ledFirstRow ? 0.75f : row <= ledFirstRow + 2 ? 1.2f : row >= ledLastRow - 1 ? 0.7f : 1.0f;
            for (int x = ledStartX; x < end; ++x)
            {
                auto colour = ledColourAt (x);
                colour = shade >= 1.0f ? colour.brighter (shade - 1.0f) : colour.darker (1.0f - shade);
                art.image.setPixelAt (x, index * frameHeight + row, colour.withAlpha ((uint8) 0xff));
            }
        }
    }
    return art;
}

enum class PresetIcon { up, down, save, remove };

void paintPresetButton (Graphics& g, Rectangle<float> frame, bool pressed, PresetIcon icon)
{
    auto area = frame.reduced (0.5f);
    g.setColour (pressed ? Palette::magenta : Palette::darkGrey);
    g.fillRoundedRectangle (area, 3.0f);
    g.setColour (pressed ? Palette::hotMagenta : Colour (0xff45414d));
    g.drawRoundedRectangle (area, 3.0f, 1.0f);

    const auto ink = pressed ? Colours::white : Palette::lavender;
    g.setColour (ink);
    const auto c = frame.getCentre();

    switch (icon)
    {
        case PresetIcon::up:
        case PresetIcon::down:
        {
            const float dir = icon == PresetIcon::up ? -1.0f : 1.0f;
            Path arrow;
            arrow.addTriangle (c.x - 4.0f, c.y - dir * 2.2f, c.x + 4.0f, c.y - dir * 2.2f, c.x, c.y + dir * 2.8f);
            g.fillPath (arrow);
            break;
        }
        case PresetIcon::save:
        {
            // A floppy disk: body, shutter and label.
            Rectangle<float> disk (c.x - 4.5f, c.y - 4.5f, 9.0f, 9.0f);
            g.drawRoundedRectangle (disk, 1.2f, 1.2f);
            g.fillRect (c.x - 2.5f, c.y - 4.5f, 5.0f, 3.0f);
            g.fillRect (c.x - 2.5f, c.y + 1.0f, 5.0f, 3.5f);
            break;
        }
        case PresetIcon::remove:
        {
            g.drawLine (c.x - 3.5f, c.y - 3.5f, c.x + 3.5f, c.y + 3.5f, 1.6f);
            g.drawLine (c.x + 3.5f, c.y - 3.5f, c.x - 3.5f, c.y + 3.5f, 1.6f);
            break;
        }
    }
}

ArtImage makePresetButton (const String& fileName, PresetIcon icon)
{
    return makeStrip (fileName, 16, 16, 2, [icon] (Graphics& g, Rectangle<float> frame, int index)
    {
        paintPresetButton (g, frame, index == 1, icon);
    });
}

// The master switch: a round button whose power symbol lights up when on.
void paintPowerButton (Graphics& g, Rectangle<float> frame, bool on)
{
    const auto c = frame.getCentre();
    const float radius = jmin (frame.getWidth(), frame.getHeight()) * 0.5f - 2.0f;

    g.setColour (Colours::black.withAlpha (0.5f));
    fillCircle (g, c.translated (0.0f, 1.0f), radius + 1.0f);
    if (on)
        glow (g, c, radius + 1.5f, Palette::magenta, 0.5f);

    g.setGradientFill (ColourGradient (Colour (0xff3e3b45), c.x, c.y - radius, Colour (0xff18171c), c.x, c.y + radius, false));
    fillCircle (g, c, radius - 1.0f);
    g.setColour (on ? Palette::hotMagenta : Colour (0xff4a4652));
    g.drawEllipse (c.x - radius + 1.0f, c.y - radius + 1.0f, (radius - 1.0f) * 2.0f, (radius - 1.0f) * 2.0f, 1.5f);

    const auto ink = on ? Colour (0xffffd6e6) : Palette::dimText.darker (0.3f);
    const float symbol = radius * 0.48f;
    g.setColour (ink);
    strokeArc (g, c.translated (0.0f, 0.8f), symbol, 0.22f * MathConstants<float>::twoPi, 0.78f * MathConstants<float>::twoPi, 2.0f);
    g.drawLine (c.x, c.y - symbol - 1.5f, c.x, c.y + 0.5f, 2.0f);
}

// A rectangular push-switch with a status LED above its caption.
void paintLabelledSwitch (Graphics& g, Rectangle<float> frame, bool on, const String& offText, const String& onText,
                          const ArtFonts& fonts, float scale)
{
    auto body = frame.reduced (3.0f * scale);
    const float corner = 7.0f * scale;

    g.setColour (Colours::black.withAlpha (0.55f));
    g.fillRoundedRectangle (body.translated (0.0f, 1.5f * scale), corner);
    g.setGradientFill (ColourGradient (on ? Colour (0xff3a2a3f) : Colour (0xff35333b), 0.0f, body.getY(),
                                       on ? Colour (0xff1d1420) : Colour (0xff1a191e), 0.0f, body.getBottom(), false));
    g.fillRoundedRectangle (body, corner);
    g.setColour (on ? Palette::magenta : Colour (0xff46424e));
    g.drawRoundedRectangle (body.reduced (0.5f * scale), corner, 1.2f * scale);

    const Point<float> led (body.getCentreX(), body.getY() + body.getHeight() * 0.27f);
    const float ledRadius = 3.2f * scale;
    if (on)
        glow (g, led, ledRadius * 3.0f, Palette::hotMagenta, 0.6f);
    g.setColour (on ? Colour (0xffff7aa8) : Colour (0xff3b1a2a));
    fillCircle (g, led, ledRadius);

    g.setColour (on ? Colours::white : Palette::dimText);
    g.setFont (fonts.boldFont (12.0f * scale).withExtraKerningFactor (0.08f));
    g.drawText (on ? onText : offText,
                body.withTrimmedTop (body.getHeight() * 0.45f).withTrimmedBottom (body.getHeight() * 0.12f),
                Justification::centred, false);
}

// The thumb of the range sliders: a ringed puck. Its centre sits right of the
// image's middle because the vertical slider draws its bar at 63 % of the thumb's width.
void paintSliderTab (Graphics& g, Rectangle<float> frame)
{
    const Point<float> c (frame.getWidth() * 0.625f, frame.getHeight() * 0.5f);
    const float radius = frame.getHeight() * 0.27f;

    g.setColour (Colours::black.withAlpha (0.5f));
    fillCircle (g, c.translated (0.0f, 2.5f), radius + 2.0f);
    g.setGradientFill (ColourGradient (Colour (0xff55525d), c.x, c.y - radius, Colour (0xff1d1c22), c.x, c.y + radius, false));
    fillCircle (g, c, radius);
    g.setColour (Palette::hotMagenta);
    g.drawEllipse (c.x - radius + 2.5f, c.y - radius + 2.5f, (radius - 2.5f) * 2.0f, (radius - 2.5f) * 2.0f, 4.0f);
    g.setColour (Palette::lavender);
    fillCircle (g, c, radius * 0.22f);
}

// The selected range of a horizontal range slider. The slider stretches this image from
// 0.36 of its height before the lower thumb's position to as far past the upper one,
// and shifts it 13 design pixels above its own top, which puts the thumbs' centre line
// at row 68 of the image. The first quarter stays clear: whatever the span, it lies
// left of the lower thumb, where the bar would suggest a range that is not selected.
void paintHorizontalBar (Graphics& g, Rectangle<float> frame)
{
    const float centreY = 68.0f;
    const float thickness = 12.0f;
    Rectangle<float> bar (frame.getWidth() * 0.25f, centreY - thickness * 0.5f, frame.getWidth() * 0.75f, thickness);

    g.setColour (Palette::magenta.withAlpha (0.22f));
    g.fillRoundedRectangle (bar.expanded (0.0f, 4.0f), 8.0f);
    g.setGradientFill (ColourGradient (Palette::hotMagenta, 0.0f, bar.getY(), Palette::purple, 0.0f, bar.getBottom(), false));
    g.fillRoundedRectangle (bar, thickness * 0.5f);
    g.setColour (Colours::white.withAlpha (0.25f));
    g.fillRect (bar.reduced (6.0f, 0.0f).withHeight (2.0f).translated (0.0f, 1.0f));
}

// The selected band of the vertical crossover slider, stretched between its thumbs.
void paintVerticalBar (Graphics& g, Rectangle<float> frame)
{
    auto bar = frame.reduced (1.0f, 0.0f);
    g.setGradientFill (ColourGradient (Palette::hotMagenta, bar.getX(), 0.0f, Palette::purple, bar.getRight(), 0.0f, false));
    g.fillRoundedRectangle (bar, bar.getWidth() * 0.5f);
    g.setColour (Colours::white.withAlpha (0.25f));
    g.fillRect (bar.getX() + 1.0f, 4.0f, 2.0f, bar.getHeight() - 8.0f);
}
} // namespace

Image renderBackground (const ArtFonts& fonts)
{
    return BackgroundArt::render (fonts, 1.0f);
}

std::vector<ArtImage> renderAllArtwork (const ArtFonts& fonts)
{
    std::vector<ArtImage> art;

    art.push_back ({ "Plindo2_Back.png", renderBackground (fonts), 1 });

    art.push_back (makeStrip ("pln2_mixknob.png", 357, 330, 64, [] (Graphics& g, Rectangle<float> frame, int index)
    {
        paintKnob (g, frame, proportionOf (index, 64), Palette::purple.brighter (0.5f), Palette::hotMagenta);
    }));

    art.push_back (makeStrip ("pln2_release.png", 330, 276, 64, [] (Graphics& g, Rectangle<float> frame, int index)
    {
        paintKnob (g, frame, proportionOf (index, 64), Palette::purple.brighter (0.3f), Palette::lavender);
    }));

    art.push_back (makeStrip ("pln2_fader.png", 561, 186, 64, [] (Graphics& g, Rectangle<float> frame, int index)
    {
        paintFader (g, frame, proportionOf (index, 64));
    }));

    art.push_back (makeLedStrip());

    art.push_back (makePresetButton ("P_Up.png", PresetIcon::up));
    art.push_back (makePresetButton ("P_Down.png", PresetIcon::down));
    art.push_back (makePresetButton ("P_Save.png", PresetIcon::save));
    art.push_back (makePresetButton ("P_Reset.png", PresetIcon::remove));

    art.push_back (makeStrip ("pwr_offon.png", 37, 34, 2, [] (Graphics& g, Rectangle<float> frame, int index)
    {
        paintPowerButton (g, frame, index == 1);
    }));

    art.push_back (makeStrip ("cmpbtn.png", 60, 54, 2, [&fonts] (Graphics& g, Rectangle<float> frame, int index)
    {
        paintLabelledSwitch (g, frame, index == 1, "COMP", "COMP", fonts, 1.0f);
    }));

    // The loudness-match switch of the BLEND page, 46 x 54 in the design, drawn at twice
    // that so it stays sharp in a window shown at twice the design size.
    art.push_back (makeStrip ("matchbtn.png", 92, 108, 2, [&fonts] (Graphics& g, Rectangle<float> frame, int index)
    {
        paintLabelledSwitch (g, frame, index == 1, "OFF", "ON", fonts, 2.0f);
    }));

    art.push_back (makeStrip ("button_sync_160x111.png", 160, 111, 2, [&fonts] (Graphics& g, Rectangle<float> frame, int index)
    {
        paintLabelledSwitch (g, frame, index == 1, "FREE", "SYNC", fonts, 2.6f);
    }));

    art.push_back (makeStrip ("bias_slider_bar.png", 171, 94, 1, [] (Graphics& g, Rectangle<float> frame, int)
    {
        paintHorizontalBar (g, frame);
    }));

    art.push_back (makeStrip ("band_slider_bar.png", 11, 171, 1, [] (Graphics& g, Rectangle<float> frame, int)
    {
        paintVerticalBar (g, frame);
    }));

    art.push_back (makeStrip ("slider_tab.png", 102, 102, 1, [] (Graphics& g, Rectangle<float> frame, int)
    {
        paintSliderTab (g, frame);
    }));

    return art;
}
