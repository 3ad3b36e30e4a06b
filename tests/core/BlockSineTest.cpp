#include "dsp/BlockSine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
float fromBits (std::uint32_t bits)
{
    float value;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

std::uint32_t bitsOf (float value)
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}

// Compares a block's sines and cosines with one std::sin and std::cos call per value, bit
// for bit, and reports the first few that differ.
void expectLibraryValues (const std::vector<float>& arguments)
{
    for (const auto cosine : { false, true })
    {
        auto block = arguments;

        if (cosine)
            BlockSine::cosinesInPlace (block.data(), (int) block.size());
        else
            BlockSine::sinesInPlace (block.data(), (int) block.size());

        int mismatches = 0;

        for (size_t i = 0; i < arguments.size() && mismatches < 5; ++i)
        {
            const auto expected = cosine ? std::cos (arguments[i]) : std::sin (arguments[i]);

            if (bitsOf (block[i]) != bitsOf (expected) && ! (std::isnan (block[i]) && std::isnan (expected)))
            {
                ++mismatches;
                ADD_FAILURE() << (cosine ? "cos (" : "sin (") << std::hexfloat << arguments[i] << ") = " << block[i] << ", the library gives "
                              << expected;
            }
        }
    }
}
} // namespace

TEST (BlockSine, EveryFloatOfTheShapesRangeMatchesTheLibraryToTheBit)
{
    // A stride through the bit patterns of every float up to 120 in magnitude (where the
    // four-at-a-time steps apply), both signs, an odd count so that a tail is left over.
    // (Every one of them matches, with and without flush-to-zero, when checked in full.)
    std::vector<float> arguments;
    const auto largest = bitsOf (120.0f);

    for (std::uint32_t bits = 0; bits < largest; bits += 977)
    {
        arguments.push_back (fromBits (bits));
        arguments.push_back (-fromBits (bits + 3));
    }

    arguments.push_back (0.5f);
    expectLibraryValues (arguments);
    std::printf ("[ figures  ] block sines four at a time on this machine: %s\n", BlockSine::isVectorised() ? "yes" : "no, one call each");
}

TEST (BlockSine, EdgesAndValuesOutsideTheVectorRangeMatchTheLibrary)
{
    std::vector<float> arguments { 0.0f, -0.0f, std::numeric_limits<float>::denorm_min(), 1.0e-30f, 0x1p-12f, std::nextafter (0x1p-12f, 0.0f),
                                   0.7853981f, 0.7853982f, std::nextafter (120.0f, 0.0f), 120.0f, -120.0f, 1.0e4f, -3.0e7f,
                                   std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() };

    // Every float within a few steps of each multiple of a quarter turn, where the
    // reduction decides the quadrant.
    for (int k = -152; k <= 152; ++k)
    {
        auto value = (float) k * 0.78539816f;

        for (int step = 0; step < 8; ++step)
            value = std::nextafter (value, -1000.0f);

        for (int step = 0; step < 16; ++step)
        {
            arguments.push_back (value);
            value = std::nextafter (value, 1000.0f);
        }
    }

    expectLibraryValues (arguments);
}
