// A libFuzzer target around one check of FuzzHarness.h, named by PLINDO2_FUZZ_CHECK
// (checkStateBlock or checkPresetFile) when it is compiled.

#include "FuzzHarness.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    if (const auto problem = fuzzharness::initialise(); ! problem.empty())
    {
        std::fprintf (stderr, "%s\n", problem.c_str());
        std::exit (1);
    }

    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (const auto failure = fuzzharness::PLINDO2_FUZZ_CHECK (data, size); ! failure.empty())
    {
        std::fprintf (stderr, "%s\n", failure.c_str());
        std::abort();
    }

    return 0;
}
