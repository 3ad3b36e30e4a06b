#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// Two-thumb sliders that edit a pair of parameters as a range: the lower thumb is the
// first parameter, the upper thumb the second. The slider's range must be the two
// parameters' own range, because the attachments hand over real (denormalised) values.
//
// Each owns a look-and-feel that stretches a bar image between the thumbs and draws a
// thumb image at each end. The images are public so that a missing or replaced image
// can be tried out; a null image is simply not drawn.
//
// A change outside a drag (a double click, a value typed or set) is a gesture of its
// own. In a drag each parameter gets one gesture, from its first change to the end of
// the drag, however many mouse moves it takes: a host records one undo step and one
// automation touch.

// Which parameters a drag has opened a gesture on.
struct ThumbGestures
{
    bool dragging = false;
    bool lowerOpen = false, upperOpen = false;
};

class DoubleParameterSlider : public juce::Slider
{
public:
    // Horizontal: the minimum on the left. Vertical: the minimum at the bottom.
    enum class Orientation
    {
        horizontal,
        vertical
    };

    class DoubleParameterLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        explicit DoubleParameterLookAndFeel (Orientation orientationToUse) : orientation (orientationToUse) {}

        void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                               float sliderPos, float minSliderPos, float maxSliderPos,
                               juce::Slider::SliderStyle, juce::Slider&) override;

        void drawLinearSliderThumb (juce::Graphics&, int x, int y, int width, int height,
                                    float sliderPos, float minSliderPos, float maxSliderPos,
                                    juce::Slider::SliderStyle, juce::Slider&) override;

        juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

        const Orientation orientation;
        juce::Image barImage, thumbImage;
    };

    DoubleParameterSlider (juce::AudioProcessorValueTreeState& state, juce::Range<double> range,
                           Orientation orientation = Orientation::horizontal);
    ~DoubleParameterSlider() override;

    // Binds the lower thumb to firstId and the upper thumb to secondId, replacing any
    // earlier binding. Both must be parameters of the state given at construction.
    void setParams (const juce::String& firstId, const juce::String& secondId);

    DoubleParameterLookAndFeel& getDoubleParameterLookAndFeel() noexcept { return lookAndFeel; }

    // Returns both parameters to their defaults, each as one gesture.
    void mouseDoubleClick (const juce::MouseEvent&) override;

private:
    void startedDragging() override;
    void stoppedDragging() override;

    juce::AudioProcessorValueTreeState& valueTreeState;
    // Declared before the attachments so that it outlives them and the slider's use of it.
    DoubleParameterLookAndFeel lookAndFeel;
    std::unique_ptr<juce::ParameterAttachment> minAttachment;
    std::unique_ptr<juce::ParameterAttachment> maxAttachment;
    juce::RangedAudioParameter* minParameter = nullptr;
    juce::RangedAudioParameter* maxParameter = nullptr;
    ThumbGestures gestures;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DoubleParameterSlider)
};
