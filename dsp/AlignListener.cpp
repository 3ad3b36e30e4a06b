/*
 * Records the kicks of two signals in two KickAlignment members and hands one of them to another
 * thread through a single atomic state. start() sets it to requested, process() moves it to
 * listening and, after enough beats, to finished, and takeResult() copies the kicks out before
 * setting it back to idle. Acquire loads and release stores of that state order the accesses to
 * the plain members. prepare() writes plain members without that protection, so it must not
 * overlap process().
 */
#include "dsp/AlignListener.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

void AlignListener::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    sideChainDetector.prepare (sampleRate);
    inputDetector.prepare (sampleRate);
}

void AlignListener::setThresholdDecibels (float decibels) noexcept
{
    thresholdDb.store (decibels, std::memory_order_relaxed);
}

void AlignListener::setHoldOffMilliseconds (float milliseconds) noexcept
{
    holdOffMs.store (milliseconds, std::memory_order_relaxed);
}

void AlignListener::start() noexcept
{
    heard.store (0.0, std::memory_order_relaxed);
    // Stored last and with release, so a threshold or hold-off set before this call is visible to
    // process() once it loads requested.
    state.store (requested, std::memory_order_release);
}

void AlignListener::cancel() noexcept
{
    state.store (idle, std::memory_order_release);
    heard.store (0.0, std::memory_order_relaxed);
}

bool AlignListener::isListening() const noexcept
{
    const auto now = state.load (std::memory_order_acquire);
    return now == requested || now == listening;
}

double AlignListener::progress() const noexcept
{
    // The last block can carry the count past beatsToHear, hence the clamp.
    return std::clamp (heard.load (std::memory_order_relaxed) / beatsToHear, 0.0, 1.0);
}

int AlignListener::detectionLag (double sampleRate, float thresholdDecibels) noexcept
{
    KickDetector detector;
    detector.prepare (sampleRate);
    detector.setThresholdDecibels (thresholdDecibels);

    // At 48 kHz this is 480 samples of silence, then at most 1440 of kick; a kick still unheard by
    // then gives a lag of 0, so no correction.
    const auto silence = (int) (0.01 * sampleRate);
    const auto longest = (int) (0.03 * sampleRate);
    const auto twoPi = 2.0 * 3.14159265358979323846;
    auto phase = 0.0;
    // The beater's click: two milliseconds of noise from a fixed sequence, so the lag is
    // the same at every call.
    std::uint32_t noise = 12345u;

    for (int i = 0; i < silence; ++i)
        detector.step (0.0f);

    for (int i = 0; i < longest; ++i)
    {
        const auto t = i / sampleRate;
        noise = noise * 1664525u + 1013904223u;
        const auto click = t < 0.002 ? 0.08 * ((double) (noise >> 8) / (double) (1u << 23) - 1.0) : 0.0;
        const auto sample = 0.7 * std::sin (phase) * std::exp (-t / 0.25) + click;
        // The phase is summed step by step because the frequency changes with every sample; sin (2
        // pi f t) would not follow the sweep.
        phase += twoPi * (50.0 + 110.0 * std::exp (-t / 0.03)) / sampleRate;

        if (detector.step ((float) sample))
            return i;
    }

    return 0;
}

bool AlignListener::takeResult (KickAlignment& into) noexcept
{
    if (state.load (std::memory_order_acquire) != finished)
        return false;

    into = sideChainKicks.numKicks() > 0 ? sideChainKicks : inputKicks;
    state.store (idle, std::memory_order_release);
    return true;
}

void AlignListener::process (const float* const* sideChain, int numSideChannels, const float* const* input,
                             int numInputChannels, int numSamples, double ppq, double bpm, bool playing) noexcept
{
    auto now = state.load (std::memory_order_acquire);

    if (now == requested)
    {
        sideChainDetector.reset();
        inputDetector.reset();
        sideChainKicks.clear();
        inputKicks.clear();
        beatsHeard = 0.0;
        lagSamples = detectionLag (sampleRate, thresholdDb.load (std::memory_order_relaxed));

        // Only this thread moves the state on from here; a start() or cancel() that comes
        // in between wins, and this block is not heard.
        auto expected = (int) requested;

        if (! state.compare_exchange_strong (expected, listening, std::memory_order_acq_rel))
            return;

        now = listening;
    }

    if (now != listening || ! playing || numSamples <= 0 || bpm <= 0.0)
        return;

    for (auto* detector : { &sideChainDetector, &inputDetector })
    {
        detector->setThresholdDecibels (thresholdDb.load (std::memory_order_relaxed));
        detector->setHoldOffMilliseconds (holdOffMs.load (std::memory_order_relaxed));
    }

    const auto beatsPerSample = bpm / (60.0 * sampleRate);
    const auto lag = lagSamples;
    // At 120 BPM and 48 kHz a sample is 1/24000 beat, so a kick reported at sample 100 with a lag
    // of 48 is noted at ppq + 52/24000. A sample number below the lag gives a position before this
    // block, where that kick began.
    auto note = [ppq, bpm, beatsPerSample, lag] (KickAlignment& kicks) {
        return [&kicks, ppq, bpm, beatsPerSample, lag] (int sample) { kicks.addKick (ppq + (sample - lag) * beatsPerSample, bpm); };
    };

    sideChainDetector.process (sideChain, numSideChannels, numSamples, note (sideChainKicks));
    inputDetector.process (input, numInputChannels, numSamples, note (inputKicks));

    beatsHeard += numSamples * beatsPerSample;
    heard.store (beatsHeard, std::memory_order_relaxed);

    if (beatsHeard >= beatsToHear)
    {
        // Fails if start() or cancel() changed the state during this block, so their request
        // stands and this result is dropped.
        auto expected = (int) listening;
        state.compare_exchange_strong (expected, finished, std::memory_order_acq_rel);
    }
}
