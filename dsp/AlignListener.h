#pragma once

#include "dsp/KickAlignment.h"
#include "dsp/KickDetector.h"

#include <atomic>

// Listens for kicks over a few bars of a playing transport and notes where they fall, so
// that the message thread can measure the kicks against the grid (KickAlignment).
//
// The message thread asks for a listen with start(); the audio thread feeds every block
// to process(), which does nothing unless a listen is on, hears the side-chain and the
// input each with its own detector, and, once the transport has played `beatsToHear`
// beats, hands the result over; the message thread picks it up with takeResult(). The
// side-chain's kicks are taken when it had any, the input's otherwise (a side-chain bus
// that is off or silent). A stopped transport pauses the listen.
//
// The state word passes the kicks from one thread to the other: each side touches them
// only in the states that belong to it, so nothing waits and nothing allocates.
class AlignListener
{
public:
    static constexpr double beatsToHear = 16.0; // four bars of 4/4

    void prepare (double sampleRate) noexcept;
    void setThresholdDecibels (float decibels) noexcept;
    void setHoldOffMilliseconds (float milliseconds) noexcept;

    // Message thread. start() begins a new listen (dropping one under way or a result not
    // taken); cancel() ends it without a result.
    void start() noexcept;
    void cancel() noexcept;
    bool isListening() const noexcept;
    // How far the listen has got, 0 to 1, for the window.
    double progress() const noexcept;

    // Message thread: true once, when a listen has finished, with the kicks it heard.
    bool takeResult (KickAlignment& into) noexcept;

    // How many samples after a kick begins the detector, at this threshold, reports it:
    // what it takes to hear a reference kick (a sine falling from 160 to 50 Hz, peaking
    // near -3 dBFS, with a beater's click) after silence. The detector looks at the low
    // band through filters, whose delay would otherwise put every kick a millisecond or so
    // late; kick times are taken this much earlier. Neither allocates nor locks.
    static int detectionLag (double sampleRate, float thresholdDecibels) noexcept;

    // Audio thread. `ppq` is the song position at the block's first sample, `bpm` its
    // tempo; either channel list may be empty.
    void process (const float* const* sideChain, int numSideChannels, const float* const* input, int numInputChannels,
                  int numSamples, double ppq, double bpm, bool playing) noexcept;

private:
    enum State : int
    {
        idle,
        requested, // by the message thread; the audio thread starts afresh
        listening, // the audio thread's
        finished,  // the message thread's to read
    };

    std::atomic<int> state { idle };
    std::atomic<double> heard { 0.0 };

    double sampleRate = 44100.0;
    std::atomic<float> thresholdDb { -24.0f }, holdOffMs { 100.0f };
    KickDetector sideChainDetector, inputDetector;
    KickAlignment sideChainKicks, inputKicks;
    double beatsHeard = 0.0;
    int lagSamples = 0;
};
