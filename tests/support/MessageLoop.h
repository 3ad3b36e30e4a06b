#pragma once

#include <juce_events/juce_events.h>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace testsupport
{
// Delivers every message posted before the call, as a host's message loop does between
// creating a plug-in and playing it. Messages arrive in the order they were posted, so
// once a marker posted now has arrived, all earlier ones have too: no waiting on a clock.
// The plug-in is built without modal loops, so the framework's runDispatchLoopUntil does
// not exist; this is the call it makes.
inline void deliverPendingMessages()
{
    bool delivered = false;
    juce::MessageManager::callAsync ([&delivered] { delivered = true; });

    while (! delivered)
        juce::dispatchNextMessageOnSystemQueue (false);
}
} // namespace testsupport
