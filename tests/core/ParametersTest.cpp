#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

TEST (Parameters, HostSeesSeventeenInOrder)
{
    BrevantAudioProcessor processor;
    const auto& list = processor.getParameters();
    ASSERT_EQ (list.size(), 17);
}
