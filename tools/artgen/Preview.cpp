/*
 * Composes two pictures from a list of art images: a mock-up of the whole window and a contact
 * sheet of single frames. Both look their images up by file name and copy frames with the same
 * helper. The mock-up takes its positions from Layout and paints straight onto one canvas, so the
 * order of its calls decides what covers what. The sheet first gathers tiles, then runs one layout
 * routine twice, once to measure its height and once to paint.
 */
#include "Artwork.h"
#include "editor/DesignLayout.h"

#include <cmath>

using namespace juce;

namespace
{
// Returns the first image with this name, by reference into the caller's vector, so the vector
// must stay unchanged while the result is in use. An unknown name trips the debug assertion and
// yields an empty image.
const ArtImage& find (const std::vector<ArtImage>& art, const String& fileName)
{
    for (auto& image : art)
        if (image.fileName == fileName)
            return image;

    // Static, because the function returns a reference that has to outlive the call.
    static const ArtImage missing;
    jassertfalse;
    return missing;
}

void drawFrame (Graphics& g, const ArtImage& art, int frame, Rectangle<int> destination)
{
    const auto source = art.frame (frame);
    g.drawImage (art.image, destination.getX(), destination.getY(), destination.getWidth(), destination.getHeight(),
                 source.getX(), source.getY(), source.getWidth(), source.getHeight());
}

void drawStretched (Graphics& g, const Image& image, Rectangle<float> destination)
{
    g.drawImage (image, destination, RectanglePlacement::stretchToFit);
}

// The 64-frame knobs and faders show the frame for a proportion rounded up, as the
// editor's look-and-feels do.
int frameFor (float proportion)
{
    // A proportion of 0.4 gives 25.2, so frame 26; 0 gives frame 0 and 1 gives frame 63.
    // Proportions outside 0 to 1 would leave the strip.
    return (int) std::ceil (proportion * 63.0f);
}

// A horizontal range slider drawn with the same geometry as the editor's.
void drawHorizontalRange (Graphics& g, const std::vector<ArtImage>& art, Rectangle<int> bounds, float low, float high)
{
    // Restores the caller's origin and clip on return; without it the next control would be drawn
    // relative to this one.
    Graphics::ScopedSaveState state (g);
    g.setOrigin (bounds.getPosition());
    g.reduceClipRegion (0, 0, bounds.getWidth(), bounds.getHeight());

    const float w = (float) bounds.getWidth(), h = (float) bounds.getHeight();
    // The insets at the right and left ends. For a 200 x 20 slider they are 12 and 10, which
    // leaves 178 pixels of travel, so a low of 0.1 lands at 10 + 17.8 = 27.8. The jmin calls keep
    // the travel from going negative when the slider is narrow.
    const int a = jmin ((int) w, (int) (0.6f * h));
    const int b = jmin ((int) w - a, (int) (0.5f * h));
    const float minPos = (float) b + low * (w - (float) a - (float) b);
    const float maxPos = (float) b + high * (w - (float) a - (float) b);

    // The bar reaches 0.36 of the height past both positions, hence the 0.72 in its width. Its y
    // is an integer division that drops the fraction: a height of 20 gives -27 / 5 = -5, and the
    // clip region cuts off what lies above the bounds.
    drawStretched (g, find (art, "bias_slider_bar.png").image,
                   { minPos - 0.36f * h, (float) ((-7 - (int) h) / 5), (maxPos - minPos) + 0.72f * h, h });
    const auto& tab = find (art, "slider_tab.png").image;
    drawStretched (g, tab, { minPos - 0.5f * h, 1.0f, h, h });
    drawStretched (g, tab, { maxPos - 0.4f * h, 1.0f, h, h });
}

// The vertical crossover slider: minimum at the bottom, thumbs hanging below their positions.
void drawVerticalRange (Graphics& g, const std::vector<ArtImage>& art, Rectangle<int> bounds, float low, float high)
{
    Graphics::ScopedSaveState state (g);
    g.setOrigin (bounds.getPosition());
    g.reduceClipRegion (0, 0, bounds.getWidth(), bounds.getHeight());

    const int w = bounds.getWidth(), h = bounds.getHeight();
    // The thumb is a square as wide as the slider, so the travel is the height less that square
    // and a thumb at 0 ends on the bottom edge. At 20 x 100 the travel is 80: a low of 0.25 puts
    // its thumb at y 60, a high of 0.7 at y 24.
    const float travel = (float) (h - jmin (w, h));
    const float minPos = (1.0f - low) * travel;
    const float maxPos = (1.0f - high) * travel;

    drawStretched (g, find (art, "band_slider_bar.png").image,
                   { (float) (h / 6.7), maxPos + (float) (h / 7), (float) (w / 8), minPos - maxPos });
    const auto& tab = find (art, "slider_tab.png").image;
    drawStretched (g, tab, { 0.0f, minPos, (float) w, (float) w });
    drawStretched (g, tab, { 0.0f, maxPos, (float) w, (float) w });
}

// Stand-ins for what the editor draws live: combo box texts and the pump curve.
void drawLiveParts (Graphics& g, const ArtFonts& fonts)
{
    g.setColour (Colours::white);
    g.setFont (fonts.lightFont (15.0f));
    g.drawText ("Default", Layout::presetBox.reduced (5, 0), Justification::centredLeft, false);
    g.setFont (fonts.lightFont (24.0f));
    g.drawText ("1/4", Layout::syncTimeBox.reduced (8, 0), Justification::centredLeft, false);

    Path arrow;
    for (auto box : { Layout::presetBox, Layout::syncTimeBox })
    {
        // Works on a float copy, so the box itself keeps its full width; the arrow sits in the
        // middle of its last 16 pixels.
        const auto c = box.toFloat().removeFromRight (16.0f).getCentre();
        arrow.addTriangle (c.x - 4.0f, c.y - 2.0f, c.x + 4.0f, c.y - 2.0f, c.x, c.y + 3.0f);
    }
    g.fillPath (arrow);

    const auto area = Layout::display.toFloat();
    Path curve;
    for (int x = 0; x < Layout::display.getWidth(); ++x)
    {
        const float phase = std::fmod ((float) x / 46.75f, 1.0f);
        // Over the first 12% of a 46.75-pixel cycle the gain falls in a straight line from 1 to
        // 0.2, then climbs back to 1 along a power curve. Halfway up in phase, at 0.56, it is
        // already about 0.73.
        const float gain = phase < 0.12f ? 1.0f - 0.8f * (phase / 0.12f) : 0.2f + 0.8f * std::pow ((phase - 0.12f) / 0.88f, 0.6f);
        const Point<float> p (area.getX() + (float) x, area.getY() + (1.0f - gain) * area.getHeight() * 0.99f);
        if (x == 0)
            curve.startNewSubPath (p);
        else
            curve.lineTo (p);
    }
    Graphics::ScopedSaveState state (g);
    // The stroke is 4 pixels wide, so at a gain of 1 half of it would spill over the display's top
    // edge.
    g.reduceClipRegion (Layout::display);
    g.strokePath (curve, PathStrokeType (4.0f, PathStrokeType::mitered, PathStrokeType::butt));
}
} // namespace

Image renderWindowPreview (const std::vector<ArtImage>& art, const ArtFonts& fonts)
{
    Image window (Image::ARGB, Layout::width, Layout::height, true, SoftwareImageType());
    Graphics g (window);

    g.drawImageAt (find (art, "Plindo2_Back.png").image, 0, 0);

    const auto& mixKnob = find (art, "pln2_mixknob.png");
    const auto& curveKnob = find (art, "pln2_release.png");
    const auto& led = find (art, "pln2_led.png");

    // In the editor's stacking order, bottom to top; tempo sync is on, so the
    // sync-rate knob shows instead of the free-rate one.
    drawLiveParts (g, fonts);
    drawFrame (g, mixKnob, frameFor (0.4f), Layout::syncRateKnob);
    drawFrame (g, find (art, "pln2_fader.png"), frameFor (0.35f), Layout::compSlider);
    drawFrame (g, mixKnob, frameFor (0.5f), Layout::gainKnob);
    drawFrame (g, mixKnob, frameFor (0.5f), Layout::depthKnob);
    drawFrame (g, curveKnob, frameFor (0.3f), Layout::attackCurveKnob);
    drawFrame (g, curveKnob, frameFor (0.7f), Layout::releaseCurveKnob);

    // The meter's bars, lit from the LED strip's frames laid over its two tracks (the
    // strip's bar runs from x 48 to 365 on rows 54 to 65 of a 405 x 120 frame).
    const auto meter = Layout::meter.toFloat();
    // Scales the strip so that its 317-pixel bar spans the meter less 4 pixels on either side, and
    // its 12 rows become 4. The whole frame is then shifted back by the scaled 48 and 54, which
    // puts the bar, not the frame's corner, on the track.
    const float ledScaleX = (meter.getWidth() - 8.0f) / (365.0f - 48.0f), ledScaleY = 4.0f / 12.0f;
    for (const auto& [frame, top] : { std::pair { 44, meter.getY() + 4.0f }, std::pair { 38, meter.getY() + 13.0f } })
        drawFrame (g, led, frame, Rectangle<float> (meter.getX() + 4.0f - 48.0f * ledScaleX, top - 54.0f * ledScaleY,
                                                    405.0f * ledScaleX, 120.0f * ledScaleY).toNearestInt());

    // Push buttons draw their resting frame into the top half of their bounds.
    const std::pair<const char*, Layout::R> presetButtons[] {
        { "P_Save.png", Layout::saveButton }, { "P_Reset.png", Layout::deleteButton },
        { "P_Up.png", Layout::previousButton }, { "P_Down.png", Layout::nextButton } };
    for (auto& [fileName, bounds] : presetButtons)
        drawFrame (g, find (art, fileName), 0, bounds.withHeight (bounds.getHeight() / 2));

    drawFrame (g, find (art, "pwr_offon.png"), 1, Layout::powerButton);
    drawFrame (g, find (art, "cmpbtn.png"), 0, Layout::compButton);
    drawHorizontalRange (g, art, Layout::attackWindow, 0.1f, 0.6f);
    drawHorizontalRange (g, art, Layout::releaseWindow, 0.3f, 0.9f);
    drawVerticalRange (g, art, Layout::crossover, 0.25f, 0.7f);
    drawFrame (g, find (art, "button_sync_160x111.png"), 1, Layout::syncSwitch);

    return window;
}

Image renderContactSheet (const std::vector<ArtImage>& art, const ArtFonts& fonts)
{
    struct Tile { const ArtImage* art; int frame; int width; int height; };
    // Tiles point into the caller's art vector, which stays untouched until both passes are done.
    std::vector<Tile> tiles;

    for (auto& image : art)
    {
        if (image.fileName == "Plindo2_Back.png")
            continue;

        // Icons are enlarged three times, everything else fits a 120 x 80 cell.
        const auto source = image.frame (0);
        // A 160 x 111 frame gets min (0.75, 0.72) and becomes 115 x 80. Frames taller than 16
        // pixels but smaller than the cell are enlarged to fit it.
        const float scale = source.getHeight() <= 16 ? 3.0f
                                                     : jmin (120.0f / (float) source.getWidth(), 80.0f / (float) source.getHeight());
        const int w = roundToInt ((float) source.getWidth() * scale), h = roundToInt ((float) source.getHeight() * scale);

        if (image.frames == 64)
            for (int frame : { 0, 21, 42, 63 })
                tiles.push_back ({ &image, frame, w, h });
        else
            for (int frame = 0; frame < image.frames; ++frame)
                tiles.push_back ({ &image, frame, w, h });
    }

    constexpr int sheetWidth = 760, gap = 10, captionHeight = 14, backgroundWidth = 220;
    // Multiplies before dividing, since the integer ratio alone would lose its fraction.
    const int backgroundHeight = backgroundWidth * Layout::height / Layout::width;

    // First pass lays the tiles out in rows, the second draws them.
    auto layOut = [&] (Graphics* g)
    {
        int x = backgroundWidth + 2 * gap, y = gap, rowHeight = 0;
        for (auto& tile : tiles)
        {
            const auto source = tile.art->frame (tile.frame);
            const int w = tile.width;
            // Tiles start at x 240 and must end by 750. Four tiles 120 wide start at 240, 370, 500
            // and 630 and just fit; a fifth wraps.
            if (x + w > sheetWidth - gap)
            {
                x = backgroundWidth + 2 * gap;
                y += rowHeight + captionHeight + gap;
                rowHeight = 0;
            }
            if (g != nullptr)
            {
                const bool small = source.getHeight() <= 16;
                g->setColour (Colour (0xff111014));
                g->fillRect (x, y, w, tile.height);
                g->setImageResamplingQuality (small ? Graphics::lowResamplingQuality : Graphics::highResamplingQuality);
                drawFrame (*g, *tile.art, tile.frame, { x, y, w, tile.height });
                g->setColour (Palette::dimText);
                g->setFont (fonts.regularFont (10.0f));
                g->drawText (tile.art->fileName.upToLastOccurrenceOf (".", false, false) + " #" + String (tile.frame),
                             Rectangle<int> (x - 4, y + tile.height + 1, jmax (w + 8, 60), captionHeight),
                             Justification::centredLeft, true);
            }
            // The minimum step of 80 leaves room for the 60-pixel captions under narrow tiles.
            x += jmax (w, 70) + gap;
            rowHeight = jmax (rowHeight, tile.height);
        }
        return y + rowHeight + captionHeight + gap;
    };

    // The measuring pass must come first because the image needs its height before there is
    // anything to draw on. The background can be taller than the rows of tiles, so the larger of
    // the two wins.
    const int height = jmax (layOut (nullptr), backgroundHeight + 2 * gap);
    Image sheet (Image::ARGB, sheetWidth, height, true, SoftwareImageType());
    Graphics g (sheet);
    g.fillAll (Colour (0xff2b2a30));
    g.drawImage (find (art, "Plindo2_Back.png").image, Rectangle<float> ((float) gap, (float) gap, (float) backgroundWidth, (float) backgroundHeight));
    layOut (&g);
    return sheet;
}
