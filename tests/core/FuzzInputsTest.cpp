// Every seed of the fuzz targets and every input that once found a fault (tests/fuzz/
// seeds and tests/fuzz/regressions, one folder per target) goes through the checks the
// fuzz targets apply.

#include "fuzz/FuzzHarness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{
void checkEveryInput (const char* target, std::string (*check) (const uint8_t*, size_t))
{
    ASSERT_EQ (fuzzharness::initialise(), "");

    int inputs = 0;

    for (const auto* kind : { "seeds", "regressions" })
    {
        const auto folder = std::filesystem::path (PLINDO2_FUZZ_INPUTS_DIR) / kind / target;
        std::error_code error;

        for (const auto& entry : std::filesystem::directory_iterator (folder, error))
        {
            std::ifstream in (entry.path(), std::ios::binary);
            const std::string bytes { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };

            EXPECT_EQ (check (reinterpret_cast<const uint8_t*> (bytes.data()), bytes.size()), "") << entry.path();
            ++inputs;
        }
    }

    EXPECT_GT (inputs, 0) << "no inputs for " << target << " below " << PLINDO2_FUZZ_INPUTS_DIR;
}
} // namespace

TEST (FuzzInputs, StateBlocks)
{
    checkEveryInput ("state", fuzzharness::checkStateBlock);
}

TEST (FuzzInputs, PresetFiles)
{
    checkEveryInput ("preset", fuzzharness::checkPresetFile);
}
