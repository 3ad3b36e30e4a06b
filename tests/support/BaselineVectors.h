#pragma once

#include "dsp/VectorUnits.h"

namespace testsupport
{
// While one lives, every part runs its baseline vector forms, as on a CPU without AVX2.
struct BaselineVectorsOnly
{
    BaselineVectorsOnly() noexcept { VectorUnits::baselineOnly = true; }
    ~BaselineVectorsOnly() { VectorUnits::baselineOnly = false; }

    BaselineVectorsOnly (const BaselineVectorsOnly&) = delete;
    BaselineVectorsOnly& operator= (const BaselineVectorsOnly&) = delete;
};
} // namespace testsupport
