#pragma once

#include "dsp/LFO.h"
#include "dsp/PumpCurve.h"

#include <array>

// The pump played by triggers instead of the tempo grid: each trigger starts one cycle
// at its exact sample. Nothing announces a trigger, so the fall that leads into a tempo
// cycle's dip cannot be played; instead the gain glides from wherever it is to the
// cycle's own gain over about a millisecond (as fast as it can go without a click) and
// then follows the cycle. Once the cycle reaches the point where a tempo cycle turns
// towards its next dip, the gain glides to unity and rests there until the next trigger.
//
// Triggers may be scheduled beyond the current block (a delayed trigger); they wait in a
// fixed queue, so nothing here allocates after prepare().
class TriggeredPump
{
public:
    // How long the gain takes to reach a triggered cycle, and to return to unity after it.
    static constexpr double attackGlideSeconds = 0.001;
    static constexpr double restGlideSeconds = 0.01;
    // Triggers waiting at once; more are dropped (the oldest are kept).
    static constexpr int maximumPending = 128;

    void prepare (double sampleRate) noexcept;
    // At rest at unity, nothing pending.
    void reset() noexcept;
    // Rests from `gain` (the gain the pump had before switching here), gliding to unity.
    void startFrom (float gain) noexcept;

    // Schedules a trigger `sample` samples after the start of the next rendered block (it
    // may lie beyond that block). `depthFactor` scales the cycle's depth (a soft note's
    // shallower dip). Triggers must be scheduled in time order.
    void trigger (int sample, float depthFactor) noexcept;

    // A drawn shape to play instead of the classic one: `curve` (null for the classic
    // shape), the share of the cycle its steps ramp over, the largest move of its value
    // per sample (so a curve replaced mid-cycle never jumps), and a number that changes
    // whenever the curve does.
    struct Drawn
    {
        const PumpCurve* curve = nullptr;
        float stepWidth = 0.0f;
        float largestStep = 1.0f;
        unsigned int generation = 0;
    };

    // Writes `numSamples` gains. On entry `gains` holds the pump's depth for each sample;
    // `increment` is the cycle's advance per sample in the cycle's position units.
    void render (float* gains, int numSamples, const LFO::Shape& shape, const LFO::Cycle& cycle, float increment,
                 const Drawn& drawn) noexcept;
    void render (float* gains, int numSamples, const LFO::Shape& shape, const LFO::Cycle& cycle, float increment) noexcept
    {
        render (gains, numSamples, shape, cycle, increment, Drawn {});
    }

    // The samples of the last rendered block at which a cycle started, in order (for the
    // display's trigger marks); at most maximumPending of them.
    int getNumCyclesStarted() const noexcept { return numStarted; }
    int getCycleStart (int index) const noexcept { return startedAt[(size_t) index]; }

    bool isInCycle() const noexcept { return inCycle; }
    float getLastGain() const noexcept { return lastGain; }
    // Where in its units the cycle last rendered turns towards its next dip.
    float getRestPosition() const noexcept { return restPosition; }

private:
    struct Pending
    {
        long long sample = 0; // from the start of the next block
        float depthFactor = 1.0f;
    };

    // Samples rendered in one go: what happens when (triggers, the end of a cycle) is
    // worked out for a chunk first, then the shape values of all its cycle samples in
    // one batch (several sines at a time), then the gains.
    static constexpr int chunkLength = 256;

    void renderChunk (float* gains, int start, int numSamples, const LFO::Shape& shape, const LFO::Cycle& cycle, float increment,
                      const Drawn& drawn) noexcept;
    void startGlide (int length) noexcept;
    void updateRestPosition (const LFO::Shape& shape, const LFO::Cycle& cycle, const Drawn& drawn) noexcept;
    static float shapeValueAt (const LFO::Shape& shape, const LFO::Cycle& cycle, const Drawn& drawn, float position) noexcept;

    double sampleRate = 44100.0;
    int attackGlideSamples = 44, restGlideSamples = 441;

    std::array<Pending, maximumPending> pending {};
    int firstPending = 0, numPending = 0;

    std::array<int, maximumPending> startedAt {};
    int numStarted = 0;

    bool inCycle = false;
    float position = 0.0f;
    float depthFactor = 1.0f;
    float lastGain = 1.0f;

    // The glide from `glideFrom` towards the gain the pump should have: sample
    // `glideDone` of `glideLength`, a raised cosine.
    float glideFrom = 1.0f;
    int glideDone = 0, glideLength = 0;

    // The peak of the shape, found again whenever the shape or cycle changes.
    float restPosition = 0.0f;
    std::array<float, 15> restFoundFor {};
    // The drawn shape's value last played (see Drawn::largestStep).
    float playedShapeValue = 0.0f;

    // A chunk's timeline: per sample, which glide starts there (if any), the cycle's
    // position (negative at rest) and depth factor; the positions of its cycle samples in
    // a row, and their shape values.
    enum class GlideStart : unsigned char { none, attack, rest };
    std::array<GlideStart, chunkLength> glideStarts {};
    std::array<float, chunkLength> chunkPositions {}, chunkFactors {};
    std::array<float, chunkLength> cyclePositions {}, cycleValues {};
    std::array<float, LFO::workPerSample * chunkLength> shapeWork {};
};
