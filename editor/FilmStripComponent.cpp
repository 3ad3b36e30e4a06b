#include "editor/FilmStripComponent.h"

#include "BinaryData.h"

#include <cmath>

namespace
{
constexpr int repaintIntervalMs = 33;

// Two-frame strips: the resting (or off) frame on top, the active frame below.
juce::Rectangle<int> twoFrameSource (const juce::Image& strip, bool active)
{
    const int frameHeight = strip.getHeight() / 2;
    return { 0, active ? frameHeight : 0, strip.getWidth(), frameHeight };
}

// The framework samples a stretched image from the four pixels nearest each point, so
// a frame shrunk to less than half its size skips pixels: rims and pointers come out
// jagged. Such a frame is first halved (each pixel the mean of a 2 x 2 block) until it
// is at most twice the size it is shown at, in physical pixels.
juce::Image reducedForDrawing (const juce::Image& image, juce::Rectangle<int>& source, juce::Rectangle<float> shown)
{
    const auto tooLarge = [&shown] (const juce::Rectangle<int>& area) {
        return (float) area.getWidth() > 2.0f * shown.getWidth() && (float) area.getHeight() > 2.0f * shown.getHeight();
    };

    if (! tooLarge (source))
        return image;

    auto reduced = image.getClippedImage (source);

    while (tooLarge (reduced.getBounds()))
        reduced = reduced.rescaled (reduced.getWidth() / 2, reduced.getHeight() / 2, juce::Graphics::mediumResamplingQuality);

    source = reduced.getBounds();
    return reduced;
}

void drawStretched (juce::Graphics& g, const juce::Image& image,
                    juce::Rectangle<int> source, juce::Rectangle<int> destination)
{
    if (source.isEmpty() || destination.isEmpty())
        return;

    const auto physicalScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto frame = reducedForDrawing (image, source, destination.toFloat() * physicalScale);

    g.drawImage (frame,
                 destination.getX(), destination.getY(), destination.getWidth(), destination.getHeight(),
                 source.getX(), source.getY(), source.getWidth(), source.getHeight(),
                 false);
}
} // namespace

//==============================================================================
FilmStripComponent::FilmStripComponent (const std::atomic<float>& valueToShow, float opacityToUse)
    : value (valueToShow), opacity (opacityToUse)
{
}

void FilmStripComponent::setFilmstrip (juce::Image image, int numFrames)
{
    strip = std::move (image);
    frameCount = juce::jmax (0, numFrames);
    startTimer (repaintIntervalMs);
}

int FilmStripComponent::frameForValue (float level, int numFrames)
{
    const int lastFrame = numFrames - 1;
    const float scaled = level * (float) lastFrame;

    // Compare before converting: a level far out of range (or NaN from a broken
    // signal) must not reach the float-to-int conversion.
    if (! (scaled > 0.0f))
        return 0;

    if (scaled >= (float) lastFrame)
        return juce::jmax (0, lastFrame);

    // std::nearbyint rounds an exact half to the even neighbour in the default mode.
    return juce::jlimit (0, lastFrame, (int) std::nearbyint (scaled));
}

void FilmStripComponent::paint (juce::Graphics& g)
{
    g.setOpacity (opacity);

    if (frameCount <= 0 || strip.isNull())
        return;

    const int frame = frameForValue (value.load (std::memory_order_relaxed), frameCount);
    const int frameHeight = strip.getHeight() / frameCount;

    drawStretched (g, strip, { 0, frame * frameHeight, strip.getWidth(), frameHeight }, getLocalBounds());
}

void FilmStripComponent::timerCallback()
{
    repaint();
}

//==============================================================================
FilmStripKnobLookAndFeel::FilmStripKnobLookAndFeel (juce::Image strip, int width, int height)
    : frameWidth (width), frameHeight (height), image (std::move (strip))
{
}

FilmStripKnobLookAndFeel::FilmStripKnobLookAndFeel (StripArtwork::Strip strip)
    : frameWidth (StripArtwork::sourceFrame (strip).getWidth()),
      frameHeight (StripArtwork::sourceFrame (strip).getHeight()),
      artworkStrip (strip),
      artworkUser (std::make_unique<StripArtwork::User>())
{
}

int FilmStripKnobLookAndFeel::frameForSlider (const juce::Slider& slider)
{
    const double minimum = slider.getMinimum();
    const double proportion = (slider.getValue() - minimum) / (slider.getMaximum() - minimum);
    const double scaled = std::ceil (proportion * (numFrames - 1));

    // An empty range gives NaN; keep it and anything outside the range on a real frame.
    if (! (scaled > 0.0))
        return 0;

    return scaled >= numFrames - 1 ? numFrames - 1 : (int) scaled;
}

void FilmStripKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                                 float, float, float, juce::Slider& slider)
{
    drawFrameFor (g, { x, y, width, height }, slider);
}

void FilmStripKnobLookAndFeel::drawLinearSlider (juce::Graphics& g, int, int, int, int, float, float, float,
                                                 juce::Slider::SliderStyle, juce::Slider& slider)
{
    // The area passed in is the travel; the frame covers the whole slider.
    drawFrameFor (g, slider.getLocalBounds(), slider);
}

void FilmStripKnobLookAndFeel::drawFrameFor (juce::Graphics& g, juce::Rectangle<int> area, juce::Slider& slider)
{
    const int frame = frameForSlider (slider);

    if (! artworkStrip.has_value())
    {
        if (image.isValid())
            drawStretched (g, image, { 0, frame * frameHeight, frameWidth, frameHeight }, area);

        return;
    }

    // The strip made for the frame's size in physical pixels, so that it is drawn one
    // to one: as sharp at 2 as at 1, and never more pixels kept than are shown. Until
    // that size has arrived, another size is drawn stretched.
    const auto physicalScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const juce::Point<int> drawnSize { juce::roundToInt ((float) area.getWidth() * physicalScale),
                                       juce::roundToInt ((float) area.getHeight() * physicalScale) };
    const auto frames = StripArtwork::get (*artworkStrip, drawnSize);

    if (frames.isNull())
        return;

    // Only the part of the frame with something in it is kept; it goes where it lies
    // in the whole frame.
    const auto scaleX = (float) area.getWidth() / (float) frames.frameSize.x;
    const auto scaleY = (float) area.getHeight() / (float) frames.frameSize.y;
    g.drawImageTransformed (frames.image.getClippedImage (frames.contentOf (frame)),
                            juce::AffineTransform::scale (scaleX, scaleY)
                                .translated ((float) area.getX() + scaleX * (float) frames.content.getX(),
                                             (float) area.getY() + scaleY * (float) frames.content.getY()));
}

void FittedKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                              float, float, float, juce::Slider& slider)
{
    const juce::Rectangle<int> bounds { x, y, width, height };
    const auto knobSize = (float) juce::jmin (width, height);
    const auto shownHeight = knobSize / knobShareOfFrameHeight;
    const auto shownWidth = shownHeight * (float) frameWidth / (float) frameHeight;

    drawFrameFor (g, juce::Rectangle<float> (shownWidth, shownHeight).withCentre (bounds.toFloat().getCentre()).toNearestInt(), slider);
}

CustomLookAndFeelA::CustomLookAndFeelA()
    : FilmStripKnobLookAndFeel (StripArtwork::Strip::mixKnob)
{
}

CustomLookAndFeelC::CustomLookAndFeelC()
    : FilmStripKnobLookAndFeel (StripArtwork::Strip::releaseKnob)
{
}

CustomLookAndFeelD::CustomLookAndFeelD()
    : FilmStripKnobLookAndFeel (StripArtwork::Strip::fader)
{
}

juce::Slider::SliderLayout CustomLookAndFeelD::getSliderLayout (juce::Slider& slider)
{
    // A knob drawn with this strip keeps the frame over its whole area.
    if (slider.getSliderStyle() != juce::Slider::LinearHorizontal)
        return FilmStripKnobLookAndFeel::getSliderLayout (slider);

    juce::Slider::SliderLayout layout;
    layout.sliderBounds = slider.getLocalBounds().reduced (juce::roundToInt (slotMargin * (float) slider.getWidth()), 0);
    return layout;
}

//==============================================================================
StripSimpleButton::StripSimpleButton (const juce::String& name)
    : juce::Button (name)
{
}

void StripSimpleButton::paintButton (juce::Graphics& g, bool, bool shouldDrawButtonAsDown)
{
    if (strip.isNull())
        return;

    drawStretched (g, strip, twoFrameSource (strip, shouldDrawButtonAsDown), { 0, 0, getWidth(), getHeight() / 2 });
}

//==============================================================================
StripToggleButton::StripToggleButton (const juce::String& name)
    : juce::ToggleButton (name)
{
}

void StripToggleButton::paintButton (juce::Graphics& g, bool, bool)
{
    if (strip.isNull())
        return;

    drawStretched (g, strip, twoFrameSource (strip, getToggleState()), getLocalBounds());
}
