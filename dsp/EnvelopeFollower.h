#pragma once

#include <cmath>

// Peak follower for the level meter: jumps to every new peak (attack coefficient 1)
// and falls back exponentially with the given time constant.
struct EnvelopeFollower
{
    float sampleRate = 44100.0f;
    float lastInput = 0.0f;
    float envelope = 0.0f;
    float attackCoefficient = 1.0f;
    float releaseCoefficient = 0.0f;
    float lastCoefficient = 0.0f;
    float decay = 0.0f;
    float timeConstantSeconds = 0.1f;

    explicit EnvelopeFollower (float timeConstant = 0.1f) : timeConstantSeconds (timeConstant) {}

    void prepare (double newSampleRate)
    {
        sampleRate = (float) newSampleRate;
        attackCoefficient = 1.0f;
        decay = std::exp (-1.0f / (timeConstantSeconds * sampleRate));
        releaseCoefficient = 1.0f - decay;
        reset();
    }

    // Forgets the signal followed so far.
    void reset()
    {
        lastInput = 0.0f;
        envelope = 0.0f;
        lastCoefficient = 0.0f;
    }

    float step (float sample)
    {
        lastInput = std::abs (sample);
        lastCoefficient = lastInput > envelope ? attackCoefficient : releaseCoefficient;
        envelope += (lastInput - envelope) * lastCoefficient;
        return envelope;
    }
};
