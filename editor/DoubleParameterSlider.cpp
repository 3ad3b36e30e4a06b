#include "editor/DoubleParameterSlider.h"

#include "BinaryData.h"

#include <utility>

namespace
{
// A thumb follows its parameter from the moment it is attached: the initial update
// shows the current value without writing anything back.
std::unique_ptr<juce::ParameterAttachment> attachThumb (juce::AudioProcessorValueTreeState& state,
                                                        const juce::String& parameterId,
                                                        std::function<void (float)> moveThumb)
{
    auto* parameter = state.getParameter (parameterId);
    jassert (parameter != nullptr); // every two-thumb slider names parameters of the plug-in

    if (parameter == nullptr)
        return nullptr;

    auto attachment = std::make_unique<juce::ParameterAttachment> (*parameter, std::move (moveThumb), state.undoManager);
    attachment->sendInitialUpdate();
    return attachment;
}

// Each attachment writes only when its value really changed, so moving one thumb writes
// one parameter, and a thumb pushed along by the other writes its own.
void writeThumb (juce::RangedAudioParameter* parameter, juce::ParameterAttachment* attachment, double value, bool dragging, bool& gestureOpen)
{
    if (parameter == nullptr || attachment == nullptr)
        return;

    if (! dragging)
    {
        attachment->setValueAsCompleteGesture ((float) value);
        return;
    }

    // The same test the attachment makes: a thumb that has not moved opens no gesture.
    if (! gestureOpen && parameter->getValue() == parameter->convertTo0to1 ((float) value))
        return;

    if (! std::exchange (gestureOpen, true))
        attachment->beginGesture();

    attachment->setValueAsPartOfGesture ((float) value);
}

void writeThumbs (const juce::Slider& slider, juce::RangedAudioParameter* lowerParameter, juce::ParameterAttachment* lower,
                  juce::RangedAudioParameter* upperParameter, juce::ParameterAttachment* upper, ThumbGestures& gestures)
{
    writeThumb (lowerParameter, lower, slider.getMinValue(), gestures.dragging, gestures.lowerOpen);
    writeThumb (upperParameter, upper, slider.getMaxValue(), gestures.dragging, gestures.upperOpen);
}

// The slider tells of a drag's last move asynchronously, possibly after the button is
// up: that move is written here, inside the gestures, which then close. The late
// notification finds nothing left to write.
void finishDrag (const juce::Slider& slider, juce::RangedAudioParameter* lowerParameter, juce::ParameterAttachment* lower,
                 juce::RangedAudioParameter* upperParameter, juce::ParameterAttachment* upper, ThumbGestures& gestures)
{
    if (! gestures.dragging)
        return;

    // One thumb after the other, so that a drag of a single move reads as two gestures
    // in a row rather than two interleaved ones.
    writeThumb (lowerParameter, lower, slider.getMinValue(), true, gestures.lowerOpen);

    if (std::exchange (gestures.lowerOpen, false) && lower != nullptr)
        lower->endGesture();

    writeThumb (upperParameter, upper, slider.getMaxValue(), true, gestures.upperOpen);

    if (std::exchange (gestures.upperOpen, false) && upper != nullptr)
        upper->endGesture();

    gestures.dragging = false;
}

// The upper thumb goes first: its default is never below the lower one's, so neither
// thumb pushes the other on the way.
void resetToDefaults (juce::RangedAudioParameter* lowerParameter, juce::ParameterAttachment* lower,
                      juce::RangedAudioParameter* upperParameter, juce::ParameterAttachment* upper)
{
    auto defaultOf = [] (juce::RangedAudioParameter& parameter)
    { return parameter.convertFrom0to1 (parameter.getDefaultValue()); };

    if (upperParameter != nullptr && upper != nullptr)
        upper->setValueAsCompleteGesture (defaultOf (*upperParameter));

    if (lowerParameter != nullptr && lower != nullptr)
        lower->setValueAsCompleteGesture (defaultOf (*lowerParameter));
}

void configure (juce::Slider& slider, juce::Slider::SliderStyle style, juce::Range<double> range)
{
    slider.setSliderStyle (style);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 10, 10);
    slider.setRange (range, 0.0);
}

juce::Image loadImage (const char* data, int size)
{
    return juce::ImageCache::getFromMemory (data, size);
}

// The whole image mapped onto the rectangle, each axis scaled on its own. Nothing is
// drawn for a null image or an empty rectangle (two thumbs on the same spot).
void drawStretched (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area)
{
    if (image.isValid() && ! area.isEmpty())
        g.drawImage (image, area, juce::RectanglePlacement::stretchToFit);
}
} // namespace

//==============================================================================
DoubleParameterSlider::DoubleParameterSlider (juce::AudioProcessorValueTreeState& state, juce::Range<double> range, Orientation orientation)
    : valueTreeState (state), lookAndFeel (orientation)
{
    const auto horizontal = orientation == Orientation::horizontal;
    lookAndFeel.barImage = horizontal ? loadImage (BinaryData::bias_slider_bar_png, BinaryData::bias_slider_bar_pngSize)
                                      : loadImage (BinaryData::band_slider_bar_png, BinaryData::band_slider_bar_pngSize);
    lookAndFeel.thumbImage = loadImage (BinaryData::slider_tab_png, BinaryData::slider_tab_pngSize);

    configure (*this, horizontal ? juce::Slider::TwoValueHorizontal : juce::Slider::TwoValueVertical, range);
    setLookAndFeel (&lookAndFeel);
    onValueChange = [this] { writeThumbs (*this, minParameter, minAttachment.get(), maxParameter, maxAttachment.get(), gestures); };
    setSliderSnapsToMousePosition (false);
}

DoubleParameterSlider::~DoubleParameterSlider()
{
    // A window closed in the middle of a drag still closes the drag's gestures.
    finishDrag (*this, minParameter, minAttachment.get(), maxParameter, maxAttachment.get(), gestures);

    // The value pop-up borrows the look-and-feel and can outlive it by a moment.
    if (auto* popup = getCurrentPopupDisplay())
        popup->setLookAndFeel (nullptr);

    setLookAndFeel (nullptr);
}

void DoubleParameterSlider::setParams (const juce::String& firstId, const juce::String& secondId)
{
    minParameter = valueTreeState.getParameter (firstId);
    maxParameter = valueTreeState.getParameter (secondId);
    maxAttachment = attachThumb (valueTreeState, secondId, [this] (float value)
                                 { setMaxValue (value, juce::dontSendNotification, true); });
    minAttachment = attachThumb (valueTreeState, firstId, [this] (float value)
                                 { setMinValue (value, juce::dontSendNotification, true); });
}

void DoubleParameterSlider::startedDragging()
{
    gestures.dragging = true;
}

void DoubleParameterSlider::stoppedDragging()
{
    finishDrag (*this, minParameter, minAttachment.get(), maxParameter, maxAttachment.get(), gestures);
}

void DoubleParameterSlider::mouseDoubleClick (const juce::MouseEvent&)
{
    if (isEnabled())
        resetToDefaults (minParameter, minAttachment.get(), maxParameter, maxAttachment.get());
}

//==============================================================================
juce::Slider::SliderLayout DoubleParameterSlider::DoubleParameterLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    const auto width = slider.getWidth();
    const auto height = slider.getHeight();
    juce::Slider::SliderLayout layout;

    if (orientation == Orientation::vertical)
    {
        // Thumbs hang below their positions, so the bottom square is kept for the lowest one.
        layout.sliderBounds = { 0, 0, width, height - juce::jmin (width, height) };
        return layout;
    }

    // The margins leave room for the thumb bodies, which reach past the thumb positions:
    // the lower thumb half a thumb to the left, the upper one 0.6 of a thumb to the right.
    const auto right = juce::jmin (width, (int) (0.6 * height));
    const auto left = juce::jmin (width - right, (int) (0.5 * height));
    layout.sliderBounds = { left, 0, width - right - left, height };
    return layout;
}

void DoubleParameterSlider::DoubleParameterLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                                                          float sliderPos, float minSliderPos, float maxSliderPos,
                                                                          juce::Slider::SliderStyle style, juce::Slider& slider)
{
    if (barImage.isValid() && orientation == Orientation::horizontal)
    {
        // The artwork's bar sits in the lower part of its picture; starting it above the
        // component's top edge lines it up with the thumbs.
        const juce::Rectangle<float> bar { (float) (minSliderPos - 0.36 * height),
                                           (float) ((-7 - height) / 5),
                                           (float) ((maxSliderPos - minSliderPos) + 0.72 * height),
                                           (float) height };
        drawStretched (g, barImage, bar);
    }
    else if (barImage.isValid())
    {
        // Placed by the whole component's height, not the shorter travel passed in as
        // `height`: for the 58 x 221 slider that puts the bar at x 33 .. 40 under the
        // thumbs' rings, starting 31 pixels below each thumb position.
        const auto fullHeight = slider.getHeight();
        const juce::Rectangle<float> bar { (float) (x + fullHeight / 6.7),
                                           maxSliderPos + (float) (fullHeight / 7),
                                           (float) (width / 8),
                                           minSliderPos - maxSliderPos };
        drawStretched (g, barImage, bar);
    }

    drawLinearSliderThumb (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
}

void DoubleParameterSlider::DoubleParameterLookAndFeel::drawLinearSliderThumb (juce::Graphics& g, int x, int y, int width, int height,
                                                                               float, float minSliderPos, float maxSliderPos,
                                                                               juce::Slider::SliderStyle, juce::Slider&)
{
    if (! thumbImage.isValid())
        return;

    if (orientation == Orientation::vertical)
    {
        const auto side = (float) width;
        drawStretched (g, thumbImage, { (float) x, minSliderPos, side, side });
        drawStretched (g, thumbImage, { (float) x, maxSliderPos, side, side });
        return;
    }

    const auto side = (float) height;
    drawStretched (g, thumbImage, { (float) (minSliderPos - 0.5 * height), (float) (y + 1), side, side });
    drawStretched (g, thumbImage, { (float) (maxSliderPos - 0.4 * height), (float) (y + 1), side, side });
}
