/*
 * Turns two levels written by the audio thread into a pair of horizontal bars with clip lamps. On
 * each timer tick refresh reads the levels, maps them through MeterScale to a share of the bar's
 * length, decides whether the lamps are lit, and asks for a repaint when a bar has moved enough
 * since the last tick or a lamp has changed. The results sit in shown, which paint and the tooltip
 * read, so drawing never touches the atomics. Bars, lamps and marks take their places from
 * barArea, which keeps them aligned.
 */
#include "editor/MeterComponent.h"

#include <cmath>

namespace
{
// The well's margin around the bars, the gap between the two bars (where the marks
// are), and the clip lamp at the end of each bar, in the meter's design units.
constexpr float margin = 4.0f;
constexpr float barGap = 5.0f;
constexpr float lampWidth = 6.0f;
constexpr float lampGap = 2.0f;
constexpr float wellCorner = 4.0f;

const juce::Colour wellColour { 0xff0d0c10 };
const juce::Colour trackColour { 0xff2a2030 };
const juce::Colour markColour { 0xff8c8296 };
const juce::Colour purple { 0xff523867 };
const juce::Colour magenta { 0xffb41450 };
const juce::Colour hotMagenta { 0xffe63a7a };
const juce::Colour lampOff { 0xff3a1622 };
const juce::Colour lampOn { 0xffff4060 };

// A level that moves the bar by less than this share of its length is not repainted.
constexpr float visibleChange = 0.002f;
} // namespace

float MeterScale::proportionForDecibels (float decibels) noexcept
{
    // Written as a negated comparison so that not-a-number, which fails the test, also ends at 0.
    // Above the floor, -12 dB gives (-12 + 60) / 60 = 0.8.
    if (! (decibels > floorDecibels))
        return 0.0f;

    return juce::jmin (1.0f, (decibels - floorDecibels) / -floorDecibels);
}

float MeterScale::proportionForLevel (float linearLevel) noexcept
{
    // The logarithm of zero is minus infinity and that of a negative level is not a number, so
    // both leave here. A level of 0.5 is about -6 dB and lands at about 0.9.
    if (! (linearLevel > 0.0f))
        return 0.0f;

    return proportionForDecibels (20.0f * std::log10 (linearLevel));
}

//==============================================================================
MeterComponent::MeterComponent (BrevantAudioProcessor::Level& left, BrevantAudioProcessor::Level& right)
    : levels { &left, &right }
{
    setOpaque (false);
    setRepaintsOnMouseActivity (false);
    // From here on the timer reads through the two Level pointers, so both objects must outlive
    // the meter.
    startTimer (refreshIntervalMs);
}

MeterComponent::~MeterComponent()
{
    stopTimer();
}

void MeterComponent::timerCallback()
{
    refresh (juce::Time::getMillisecondCounterHiRes() / 1000.0);
}

void MeterComponent::refresh (double nowSeconds)
{
    bool changed = false;

    for (size_t channel = 0; channel < 2; ++channel)
    {
        auto& level = *levels[channel];
        auto& state = shown[channel];

        state.level = level.second.load (std::memory_order_relaxed);
        const auto proportion = MeterScale::proportionForLevel (state.level);
        changed = changed || std::abs (proportion - state.proportion) >= visibleChange;
        state.proportion = proportion;

        // Reading and clearing in one atomic step means a peak stored in between cannot be wiped
        // unseen. It also means that a second reader of the same Level would miss what this one
        // took.
        const auto peak = level.peak.exchange (0.0f, std::memory_order_relaxed);

        if (MeterScale::isOver (peak))
            state.lastOverSeconds = nowSeconds;

        // The clipLit test keeps a lamp that was clicked out dark until the next over; without it
        // the hold time would light it again at the next tick. An over seen at 10.0 s keeps the
        // lamp lit until the first refresh at 13.0 s or later.
        const auto lit = MeterScale::isOver (peak) || (state.clipLit && nowSeconds - state.lastOverSeconds < clipHoldSeconds);
        changed = changed || lit != state.clipLit;
        state.clipLit = lit;
    }

    if (changed)
        repaint();
}

void MeterComponent::mouseDown (const juce::MouseEvent&)
{
    for (auto& state : shown)
        state.clipLit = false;

    repaint();
}

bool MeterComponent::hitTest (int x, int y)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto point = juce::Point<float> ((float) x + 0.5f, (float) y + 0.5f);
    const auto inner = bounds.reduced (wellCorner);

    if (! bounds.contains (point))
        return false;

    if (point.x >= inner.getX() && point.x <= inner.getRight())
        return true;

    if (point.y >= inner.getY() && point.y <= inner.getBottom())
        return true;

    // Only points in the four corner squares get this far. Pixel (0, 0) has its centre at (0.5,
    // 0.5), about 4.95 from the arc's centre at (4, 4), and misses; pixel (1, 1) is about 3.54
    // away and hits.
    const auto corner = juce::Point<float> (juce::jlimit (inner.getX(), inner.getRight(), point.x),
                                            juce::jlimit (inner.getY(), inner.getBottom(), point.y));
    return point.getDistanceFrom (corner) <= wellCorner;
}

juce::String MeterComponent::getTooltip()
{
    auto decibels = [] (float level) {
        return level > 0.0f && 20.0f * std::log10 (level) > MeterScale::floorDecibels
                   ? juce::String (20.0f * std::log10 (level), 1) + " dBFS"
                   : juce::String ("below ") + juce::String ((int) MeterScale::floorDecibels) + " dBFS";
    };

    return "Output level after the gain: L " + decibels (shown[0].level) + ", R " + decibels (shown[1].level)
         + ". Marks at 0, -6, -12, -18, -24, -36 and -48 dBFS; the lamp at the end lights when the output "
           "reaches full scale (click to clear).";
}

//==============================================================================
juce::Rectangle<float> MeterComponent::barArea (int channel) const noexcept
{
    const auto inner = getLocalBounds().toFloat().reduced (margin);
    // A meter of 216 by 25 has an inner area of 208 by 17, so each bar is 200 by 6, the lower one
    // starts at y = 15, and the lamps span x = 206 to 212.
    const auto barHeight = juce::jmax (0.0f, (inner.getHeight() - barGap) * 0.5f);
    const auto length = juce::jmax (0.0f, inner.getWidth() - lampWidth - lampGap);
    return { inner.getX(), inner.getY() + (channel == 0 ? 0.0f : barHeight + barGap), length, barHeight };
}

juce::Rectangle<float> MeterComponent::clipLampArea (int channel) const noexcept
{
    const auto bar = barArea (channel);
    return { bar.getRight() + lampGap, bar.getY(), lampWidth, bar.getHeight() };
}

float MeterComponent::xForDecibels (float decibels) const noexcept
{
    const auto bar = barArea (0);
    return bar.getX() + bar.getWidth() * MeterScale::proportionForDecibels (decibels);
}

void MeterComponent::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (wellColour);
    g.fillRoundedRectangle (bounds, wellCorner);

    const auto fullBar = barArea (0);
    juce::ColourGradient ledColours (purple.brighter (0.4f), fullBar.getX(), 0.0f, juce::Colour (0xffffc2da), fullBar.getRight(), 0.0f, false);
    // The gradient spans the full bar rather than its lit part, so a colour stands for the same
    // level however far the bar reaches: 0.6 is -24 dBFS and 0.88 is -7.2 dBFS.
    ledColours.addColour (0.6, magenta);
    ledColours.addColour (0.88, hotMagenta);

    for (int channel = 0; channel < 2; ++channel)
    {
        const auto bar = barArea (channel);
        g.setColour (trackColour);
        g.fillRect (bar);

        g.setGradientFill (ledColours);
        g.fillRect (bar.withWidth (bar.getWidth() * shown[(size_t) channel].proportion));

        // The marks also notch the bars, so the scale can be read along the lit part.
        g.setColour (juce::Colours::black.withAlpha (0.45f));

        for (const auto mark : MeterScale::marks)
            if (mark < 0.0f)
                g.fillRect (xForDecibels (mark) - 0.5f, bar.getY(), 1.0f, bar.getHeight());

        g.setColour (shown[(size_t) channel].clipLit ? lampOn : lampOff);
        g.fillRect (clipLampArea (channel));
    }

    // Ticks between the bars; 0 dBFS stands out.
    const auto gapTop = barArea (0).getBottom() + 1.0f;
    const auto gapHeight = juce::jmax (0.0f, barArea (1).getY() - 1.0f - gapTop);

    for (const auto mark : MeterScale::marks)
    {
        g.setColour (mark == 0.0f ? hotMagenta : markColour);
        g.fillRect (xForDecibels (mark) - 0.5f, gapTop, 1.0f, gapHeight);
    }
}
