#include "ProcessorTestSupport.h"
#include "PumpTestSupport.h"
#include "dsp/ShapePresets.h"
#include "plugin/CurveState.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using pumptest::PumpHost;
using Point = PumpCurve::Point;

namespace
{
constexpr double sampleRate = 48000.0;

// For points the test knows to be good. A refusal is recorded as a failure and a default curve
// returned, so the caller carries on; an ASSERT is not possible in a function that returns a
// value.
PumpCurve curveOf (std::initializer_list<Point> points)
{
    const auto curve = PumpCurve::fromPoints (points);
    EXPECT_TRUE (curve.has_value());
    return curve.value_or (PumpCurve());
}

// Two points at one time make a step. With openFirst the gains run 1, 1, 0, 0, 1: a drop at half
// the cycle and a rise at its very end, where the last point returns to the first one's gain so
// that the cycle closes.
PumpCurve gate (bool openFirst)
{
    const auto first = openFirst ? 1.0f : 0.0f, second = 1.0f - first;
    return curveOf ({ { 0.0f, first, 0.0f }, { 0.5f, first, 0.0f }, { 0.5f, second, 0.0f }, { 1.0f, second, 0.0f }, { 1.0f, first, 0.0f } });
}

// A pump at full depth on quarter notes at 120 bpm (24000 samples a cycle), drawn shape.
void useDrawnQuarters (PumpHost& host, int blockSize)
{
    host.prepare (sampleRate, blockSize);
    host.set (Parameters::syncOnParam, 1.0f);
    host.set (Parameters::timeParamSync, 3.0f);
    host.set (Parameters::depthParam, 1.0f);
    host.set (Parameters::shapeParam, 1.0f);
}

// Measures clicks as the largest difference between neighbouring samples. Fewer than two values
// give 0, so a caller that only sets an upper limit would pass on an empty history.
float largestStep (const std::vector<float>& values)
{
    auto largest = 0.0f;

    for (size_t i = 1; i < values.size(); ++i)
        largest = std::max (largest, std::abs (values[i] - values[i - 1]));

    return largest;
}

// Saves the processor and loads the bytes into a fresh one, so the tree shows what a save really
// holds and not what the live processor has in memory. copyState makes a deep copy, which outlives
// the local reader.
juce::ValueTree stateOf (BrevantAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    BrevantAudioProcessor reader;
    reader.setStateInformation (block.getData(), (int) block.getSize());
    return reader.parameters.copyState();
}
} // namespace

TEST (DrawnShape, ThePumpPlaysTheDrawnGainsWithItsDepthAndClock)
{
    PumpHost host;
    useDrawnQuarters (host, 480);
    host.pumper.setDrawnCurve (curveOf ({ { 0.0f, 0.25f, 0.0f }, { 1.0f, 0.25f, 0.0f } }));
    // 100 blocks of 480 samples are one second, or two cycles; only the last tenth of a second is
    // looked at.
    host.runBlocks (100, 480); // past the depth's glide

    for (const auto gain : host.lastHistory (4800))
        EXPECT_NEAR (gain, 0.25f, 1.0e-5f);

    // Half the depth, half the dip.
    host.set (Parameters::depthParam, 0.5f);
    host.runBlocks (100, 480);
    // Depth scales the distance from full gain: 1 - 0.5 * (1 - 0.25) = 0.625.
    EXPECT_NEAR (host.lastHistory (1)[0], 0.625f, 1.0e-5f);

    // A gate on the song's beats: open over each beat's first half, closed over its
    // second, the edges 1 ms ramps.
    host.set (Parameters::depthParam, 1.0f);
    host.pumper.setDrawnCurve (gate (true));
    host.runBlocks (100, 480);
    // The history can only be indexed by position in the beat if it starts on one. A block of 480
    // samples is 0.02 of a beat, so 0.4 beats to go means 20 blocks; rounding absorbs the small
    // error of the division, and the assertion below confirms the landing.
    const auto beatStart = std::ceil (host.ppqPosition);
    host.runBlocks ((int) std::round ((beatStart - host.ppqPosition) * 24000.0 / 480.0), 480);
    ASSERT_NEAR (host.ppqPosition, beatStart, 1.0e-9);
    host.runBlocks (50, 480); // one beat

    const auto gains = host.lastHistory (24000);
    // Samples 6000 and 18000 are the middles of the two halves. The gate closes around sample
    // 12000, so 11900 must still be open and 12300 already closed, which leaves room for the ramp
    // on either side.
    EXPECT_NEAR (gains[6000], 1.0f, 1.0e-4f);
    EXPECT_NEAR (gains[18000], 0.0f, 1.0e-4f);
    EXPECT_GT (gains[11900], 0.95f);
    EXPECT_LT (gains[12300], 0.05f);
    EXPECT_LT (largestStep (gains), 0.04f) << "a drawn step plays as a ramp";

    // Back to the classic shape: the same numbers as a pump that never drew.
    host.set (Parameters::shapeParam, 0.0f);
    PumpHost classic;
    classic.prepare (sampleRate, 480);
    classic.set (Parameters::syncOnParam, 1.0f);
    classic.set (Parameters::depthParam, 1.0f);
    // Both pumps must stand at the same place in the song, or equal shapes would be compared at
    // different phases. The second that follows lets the depth settle in both before their last
    // 4800 gains are compared.
    classic.ppqPosition = host.ppqPosition;
    classic.runBlocks (100, 480);
    host.runBlocks (100, 480);
    const auto drawnThenClassic = host.lastHistory (4800);
    const auto neverDrawn = classic.lastHistory (4800);
    for (size_t i = 0; i < neverDrawn.size(); ++i)
        ASSERT_NEAR (drawnThenClassic[i], neverDrawn[i], 1.0e-6f) << i;
}

TEST (DrawnShape, ReplacingTheCurveEveryBlockNeitherAllocatesNorClicks)
{
    constexpr int blockSize = 64;
    // 96000 / 64 = 1500 blocks, and so 1500 curve changes in the edited run.
    constexpr int blocks = 24000 * 4 / blockSize; // four cycles

    auto run = [] (bool replaceEveryBlock, int& allocated) {
        PumpHost host;
        useDrawnQuarters (host, blockSize);
        host.pumper.setDrawnCurve (gate (true));
        // 400 blocks of 64 are 25600 samples, a little over one cycle, so the start of the pump
        // and the first curve lie outside the measurement.
        host.runBlocks (400, blockSize);

        const auto sine = testsupport::makeSine (2, blockSize * blocks, sampleRate, 220.0, 0.5f);
        juce::AudioBuffer<float> block (2, blockSize);
        std::vector<float> output;
        // Reserved in full before counting starts; otherwise push_back would grow the vector
        // inside the counted part and be taken for an allocation by the pump.
        output.reserve ((size_t) (blockSize * blocks));
        const auto gateA = gate (true), gateB = gate (false);

        // Everything the loop needs, both gates included, exists before this point. What is
        // counted from here is setting the curve and processing.
        allocations::Scope scope;

        for (int b = 0; b < blocks; ++b)
        {
            // The pump already plays gateA, so beginning with gateB makes the very first block a
            // change too.
            if (replaceEveryBlock)
                host.pumper.setDrawnCurve (b % 2 == 0 ? gateB : gateA);

            for (int c = 0; c < 2; ++c)
                block.copyFrom (c, 0, sine, c, b * blockSize, blockSize);

            host.process (block);

            for (int i = 0; i < blockSize; ++i)
                output.push_back (block.getSample (0, i));
        }

        // Read before the histories are fetched below, so that the vectors made for the result are
        // not counted.
        allocated = scope.count();
        return std::pair { largestStep (host.lastHistory (blockSize * blocks)), largestStep (output) };
    };

    int steadyAllocations = -1, editedAllocations = -1;
    const auto [steadyGainStep, steadyOutputStep] = run (false, steadyAllocations);
    const auto [editedGainStep, editedOutputStep] = run (true, editedAllocations);

    EXPECT_EQ (editedAllocations, 0);
    EXPECT_EQ (steadyAllocations, 0);

    // Every block asks for the opposite gain everywhere. The gain never steps further than
    // a drawn step's 1 ms ramp does at its steepest, and not much further than the steady
    // gate's smoothed edges; the sine steps little more than it does there. (A jump of the
    // whole curve is a step at a moment no point marks; it is slewed, not shaped.)
    const auto steepestRamp = juce::MathConstants<float>::halfPi / (float) (Pumper::drawnStepSeconds * sampleRate);
    // Shows that the steady gate moves at all; a pump stuck at one gain would meet all the upper
    // limits.
    EXPECT_GT (steadyGainStep, 0.005f);
    EXPECT_LE (steadyGainStep, steepestRamp);
    EXPECT_LE (editedGainStep, steepestRamp);
    EXPECT_LE (editedGainStep, steadyGainStep * 1.25f);
    EXPECT_LE (editedOutputStep, steadyOutputStep * 1.25f);
}

TEST (DrawnShape, StatesRoundTripWithAndWithoutACurve)
{
    const auto stutter = ShapePresets::named ("Stutter");

    struct Case
    {
        const char* what;
        std::optional<PumpCurve> drawn;
    };

    // The case without a curve leaves the source on its default, which must be stored as no child
    // in the state and still read back as the default.
    const Case cases[] { { "no curve drawn", std::nullopt }, { "a stutter", stutter }, { "a bent curve", ShapePresets::named ("Swell") } };

    for (const auto& c : cases)
    {
        BrevantAudioProcessor source;
        testsupport::setParameter (source, Parameters::shapeParam, 1.0f);

        if (c.drawn.has_value())
            source.setDrawnCurve (*c.drawn);

        BrevantAudioProcessor restored;
        // A different curve beforehand makes the first case meaningful: a state without a curve
        // has to remove this one, not merely leave the curve alone.
        restored.setDrawnCurve (ShapePresets::named ("Sine")); // overwritten by the state
        juce::MemoryBlock block;
        source.getStateInformation (block);
        restored.setStateInformation (block.getData(), (int) block.getSize());

        EXPECT_EQ (restored.getDrawnCurve(), c.drawn.value_or (PumpCurve::defaultCurve())) << c.what;
        EXPECT_EQ (testsupport::getParameter (restored, Parameters::shapeParam), 1.0f) << c.what;
        EXPECT_EQ (restored.parameters.state.getChildWithName (CurveState::curveType).isValid(), c.drawn.has_value()) << c.what;
    }

    // A state from before the drawn shape: the default curve and the classic shape.
    BrevantAudioProcessor restored;
    restored.setDrawnCurve (stutter);
    // Curve and shape both start away from their defaults, so the checks below fail if loading
    // skips what the state does not mention.
    testsupport::setParameter (restored, Parameters::shapeParam, 1.0f);
    const juce::String old = "<Plindo2 presetName=\"\"><PARAM id=\"FlushDepth\" value=\"0.7\"/></Plindo2>";
    juce::MemoryBlock block;
    // Wraps the XML in the binary form that setStateInformation expects from a host.
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (old), block);
    restored.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (restored.getDrawnCurve(), PumpCurve::defaultCurve());
    EXPECT_EQ (testsupport::getParameter (restored, Parameters::shapeParam), 0.0f);
}

TEST (DrawnShape, DamagedCurvesAreRepairedOrRefusedWhole)
{
    // Each stored curve goes into a state beside a depth of 0.7, over an instance that
    // already plays another curve.
    auto pointText = [] (const juce::String& time, const juce::String& gain, const juce::String& tension = "0") {
        return "<POINT time=\"" + time + "\" gain=\"" + gain + "\" tension=\"" + tension + "\"/>";
    };

    juce::String tooMany, sixtyFour;

    // The <= makes one point more than the maximum. Times still run evenly from 0 to 1, so the
    // count is the only reason for refusal.
    for (int i = 0; i <= PumpCurve::maximumPoints; ++i)
        tooMany << pointText (juce::String ((double) i / PumpCurve::maximumPoints), "0.5");

    std::vector<Point> evenPoints;

    for (int i = 0; i < PumpCurve::maximumPoints; ++i)
    {
        // Dividing by the maximum less one puts the last point exactly at 1. The expected points
        // are read back from the same six-decimal text that goes into the XML, because a time
        // computed directly could differ in its last bits and fail the exact comparison.
        const auto time = juce::String ((double) i / (PumpCurve::maximumPoints - 1), 6);
        sixtyFour << pointText (time, "0.5");
        evenPoints.push_back ({ (float) time.getDoubleValue(), 0.5f, 0.0f });
    }

    const auto sixtyFourCurve = PumpCurve::fromPoints (evenPoints.data(), (int) evenPoints.size());
    ASSERT_TRUE (sixtyFourCurve.has_value());

    // The result for the whole curve, for the one whose ends lie apart, and for the first of two
    // curves.
    const auto ramp = curveOf ({ { 0.0f, 0.2f, 0.0f }, { 0.5f, 1.0f, 0.5f }, { 1.0f, 0.2f, 0.0f } });

    struct Case
    {
        const char* what;
        juce::String curveXml;
        std::optional<PumpCurve> expected; // nothing: refused, the default curve
    };

    // Times and structure are strict, while finite gains and tensions are limited: -0.5 becomes 0,
    // a gain of 3 becomes 1 and a tension of 7 becomes 1, but a time of 1.5 refuses the curve. Two
    // points may share a time, as a step needs, and a third may not. A missing tension counts as
    // 0, whereas a missing time or gain refuses the whole curve.
    const Case cases[] {
        { "whole", "<CURVE>" + pointText ("0", "0.2") + pointText ("0.5", "1", "0.5") + pointText ("1", "0.2") + "</CURVE>", ramp },
        { "sixty-four points", "<CURVE>" + sixtyFour + "</CURVE>", sixtyFourCurve },
        { "too many points", "<CURVE>" + tooMany + "</CURVE>", std::nullopt },
        { "one point", "<CURVE>" + pointText ("0", "1") + "</CURVE>", std::nullopt },
        { "no points", "<CURVE/>", std::nullopt },
        { "unordered times", "<CURVE>" + pointText ("0", "1") + pointText ("0.6", "0") + pointText ("0.3", "0") + pointText ("1", "1") + "</CURVE>", std::nullopt },
        { "not starting at 0", "<CURVE>" + pointText ("0.1", "1") + pointText ("1", "1") + "</CURVE>", std::nullopt },
        { "time beyond the cycle", "<CURVE>" + pointText ("0", "1") + pointText ("1.5", "1") + "</CURVE>", std::nullopt },
        { "a point without its gain", "<CURVE>" + pointText ("0", "0.2") + "<POINT time=\"0.5\"/>" + pointText ("1", "0.2") + "</CURVE>", std::nullopt },
        { "a point without its time", "<CURVE>" + pointText ("0", "0.2") + "<POINT gain=\"0.5\"/>" + pointText ("1", "0.2") + "</CURVE>", std::nullopt },
        { "a gain that is no number", "<CURVE>" + pointText ("0", "0.2") + pointText ("0.5", "loud") + pointText ("1", "0.2") + "</CURVE>", std::nullopt },
        { "a NaN gain", "<CURVE>" + pointText ("0", "0.2") + pointText ("0.5", "nan") + pointText ("1", "0.2") + "</CURVE>", std::nullopt },
        { "a huge exponent", "<CURVE>" + pointText ("0", "0.2") + pointText ("0.5", "1e99999") + pointText ("1", "0.2") + "</CURVE>", std::nullopt },
        { "another element among the points", "<CURVE>" + pointText ("0", "0.2") + "<PARAM/>" + pointText ("1", "0.2") + "</CURVE>", std::nullopt },
        { "three points at one time", "<CURVE>" + pointText ("0", "1") + pointText ("0.5", "1") + pointText ("0.5", "0") + pointText ("0.5", "1") + pointText ("1", "1") + "</CURVE>", std::nullopt },
        { "gains and tensions out of range: limited", "<CURVE>" + pointText ("0", "-0.5") + pointText ("0.5", "3", "7") + pointText ("1", "0") + "</CURVE>",
          curveOf ({ { 0.0f, 0.0f, 0.0f }, { 0.5f, 1.0f, 1.0f }, { 1.0f, 0.0f, 0.0f } }) },
        { "ends apart: the last takes the first's gain", "<CURVE>" + pointText ("0", "0.2") + pointText ("0.5", "1", "0.5") + pointText ("1", "0.9") + "</CURVE>", ramp },
        { "a missing tension is straight", "<CURVE><POINT time=\"0\" gain=\"0.2\"/><POINT time=\"1\" gain=\"0.2\"/></CURVE>",
          curveOf ({ { 0.0f, 0.2f, 0.0f }, { 1.0f, 0.2f, 0.0f } }) },
        { "two curves: the first counts", "<CURVE>" + pointText ("0", "0.2") + pointText ("0.5", "1", "0.5") + pointText ("1", "0.2") + "</CURVE><CURVE>" + pointText ("0", "1") + pointText ("1", "1") + "</CURVE>", ramp },
    };

    for (const auto& c : cases)
    {
        BrevantAudioProcessor processor;
        // With Stutter already playing, a refused curve shows as the default only if loading
        // really replaces what was there.
        processor.setDrawnCurve (ShapePresets::named ("Stutter"));
        const auto text = "<Plindo2 presetName=\"x\"><PARAM id=\"FlushDepth\" value=\"0.7\"/>" + c.curveXml + "</Plindo2>";
        const auto xml = juce::parseXML (text);
        // The damage lies in the values and elements, never in the XML syntax, so every text has
        // to parse here; a failure would mean the case itself is written wrongly.
        ASSERT_NE (xml, nullptr) << c.what;
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
        processor.setStateInformation (block.getData(), (int) block.getSize());

        // The rest of the state loads either way; the curve whole or not at all.
        EXPECT_FLOAT_EQ (testsupport::getParameter (processor, Parameters::depthParam), 0.7f) << c.what;

        const auto expected = c.expected.value_or (PumpCurve::defaultCurve());

        EXPECT_EQ (processor.getDrawnCurve(), expected) << c.what;

        // What is kept is what a save writes: one whole curve or none.
        const auto state = stateOf (processor);
        int curves = 0;
        for (const auto& child : state)
            curves += child.hasType (CurveState::curveType) ? 1 : 0;
        // The default is recognised by its value, so a refused curve must leave no child behind,
        // and the pair of curves must have shrunk to one.
        EXPECT_EQ (curves, expected == PumpCurve::defaultCurve() ? 0 : 1) << c.what;
        EXPECT_EQ (CurveState::curveOf (state), expected) << c.what;
    }
}

TEST (DrawnShape, PresetFilesCarryTheCurve)
{
    BrevantAudioProcessor processor;
    auto& store = *processor.presetManager;
    const auto swell = ShapePresets::named ("Swell");

    testsupport::setParameter (processor, Parameters::shapeParam, 1.0f);
    processor.setDrawnCurve (swell);
    ASSERT_TRUE (store.savePreset ("Drawn Swell"));
    // Saving the default second also leaves the processor without the swell, so the load below can
    // only get it from the file.
    processor.setDrawnCurve (PumpCurve::defaultCurve());
    ASSERT_TRUE (store.savePreset ("Default Curve"));

    const auto text = PresetManager::fileFor ("Drawn Swell").loadFileAsString();
    EXPECT_TRUE (text.contains ("<CURVE>")) << text;
    EXPECT_FALSE (PresetManager::fileFor ("Default Curve").loadFileAsString().contains ("CURVE"));

    ASSERT_TRUE (store.loadPreset ("Drawn Swell"));
    EXPECT_EQ (processor.getDrawnCurve(), swell);
    EXPECT_FALSE (store.isModified());

    // Redrawing the curve modifies the preset as turning a knob does; drawing it back
    // as loaded does not.
    processor.setDrawnCurve (ShapePresets::named ("Stutter"));
    // Modified is judged by comparing with the loaded curve, not by noting that a change took
    // place: the same call with the swell two lines on clears it again.
    EXPECT_TRUE (store.isModified());
    processor.setDrawnCurve (swell);
    EXPECT_FALSE (store.isModified());

    // Loaded while the swell is playing, so a file without a curve has to bring the default back.
    ASSERT_TRUE (store.loadPreset ("Default Curve"));
    EXPECT_EQ (processor.getDrawnCurve(), PumpCurve::defaultCurve());

    PresetManager::fileFor ("Drawn Swell").deleteFile();
    PresetManager::fileFor ("Default Curve").deleteFile();
}

TEST (DrawnShape, TheProcessorHandsItsCurveToThePump)
{
    // Two processors at full depth on the drawn shape; one draws a flat curve at 0.25.
    // Its mid band (the whole band here) is scaled by 0.25, the other's by the default.
    auto render = [] (std::optional<PumpCurve> curve) {
        BrevantAudioProcessor processor;
        processor.prepareToPlay (sampleRate, 512);
        testsupport::setParameter (processor, Parameters::shapeParam, 1.0f);
        testsupport::setParameter (processor, Parameters::depthParam, 1.0f);
        testsupport::setParameter (processor, Parameters::syncOnParam, 0.0f);
        // Free-running at one cycle a second, so the 96000 samples rendered below hold two cycles
        // of 48000.
        testsupport::setParameter (processor, Parameters::rateParam, 1.0f);

        if (curve.has_value())
            processor.setDrawnCurve (*curve);

        auto buffer = testsupport::makeSine (2, 96000, sampleRate, 1000.0, 0.5f);
        testsupport::processInBlocks (processor, buffer, 512);
        return buffer;
    };

    const auto flat = render (curveOf ({ { 0.0f, 0.25f, 0.0f }, { 1.0f, 0.25f, 0.0f } }));
    const auto reference = testsupport::makeSine (2, 96000, sampleRate, 1000.0, 0.5f);
    // Only the last tenth of a second is measured, after the depth has settled. The input peaks at
    // 0.5, so about 0.125 is expected.
    const auto last = flat.getNumSamples() - 4800;
    EXPECT_NEAR (flat.getMagnitude (0, last, 4800), 0.25f * reference.getMagnitude (0, last, 4800), 0.01f);

    // The default curve pumps, down at the start of each cycle: over the second cycle
    // (the depth has glided in), its first twentieth is far quieter than the loudest.
    const auto pumped = render (std::nullopt);
    // Start values outside the possible range of peaks, so the first window replaces both.
    auto lowest = 1.0f, highest = 0.0f;
    // Twenty windows of 2400 samples cover the second cycle. Each holds 50 whole periods of the 1
    // kHz sine, so its peak follows the gain and not the phase of the sine.
    for (int start = 48000; start + 2400 <= 96000; start += 2400)
    {
        lowest = std::min (lowest, pumped.getMagnitude (0, start, 2400));
        highest = std::max (highest, pumped.getMagnitude (0, start, 2400));
    }
    // The sine peaks at 0.5, so a difference of 0.2 means the gain swings by at least 0.4.
    EXPECT_GT (highest - lowest, 0.2f);
}

TEST (DrawnShape, ReplacingACurveNeverShowsTheDefaultInBetween)
{
    // Whoever follows the state (the pump, while audio plays) sees each change as it
    // happens: replacing one drawn curve by another must pass through no other curve.
    struct Recorder final : juce::ValueTree::Listener
    {
        // Listeners belong to the ValueTree object they were added to, not to the data it shares.
        // Hence the recorder keeps a reference to the caller's tree, which must outlive it, and
        // the destructor takes the listener off again.
        explicit Recorder (juce::ValueTree& watched) : state (watched) { state.addListener (this); }
        ~Recorder() override { state.removeListener (this); }

        // Reads the curve from inside the callback, while setCurve is still at work, so a state
        // that lasts only between two of its steps is caught as well.
        void record() { seen.push_back (CurveState::curveOf (state)); }
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { record(); }
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { record(); }
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { record(); }

        juce::ValueTree& state;
        std::vector<PumpCurve> seen;
    };

    const auto first = curveOf ({ { 0.0f, 0.25f, 0.0f }, { 1.0f, 0.25f, 0.0f } });
    const auto second = curveOf ({ { 0.0f, 0.5f, 0.0f }, { 0.5f, 1.0f, 0.3f }, { 1.0f, 0.5f, 0.0f } });
    juce::ValueTree state ("STATE");
    CurveState::setCurve (state, first);

    // From the first curve these steps cover the three kinds of change: one drawn curve to
    // another, a drawn curve to the default, and the default back to a drawn curve.
    for (const auto& next : { second, PumpCurve::defaultCurve(), first })
    {
        const auto before = CurveState::curveOf (state);
        // Made anew for each change and after the starting curve is read, so seen holds the
        // notifications of this one call.
        Recorder recorder (state);
        CurveState::setCurve (state, next);

        // Without a notification the loop below would check nothing, and a follower of the state
        // would miss the change.
        ASSERT_FALSE (recorder.seen.empty());
        EXPECT_TRUE (recorder.seen.back() == next);

        for (const auto& curve : recorder.seen)
            EXPECT_TRUE (curve == before || curve == next) << "a curve in between";
    }
}
