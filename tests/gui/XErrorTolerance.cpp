// Windows are opened under a bare virtual display: see tolerateXErrors().

#include "support/TolerateXErrors.h"

#include <gtest/gtest.h>

namespace
{
class XErrorTolerance : public testing::Environment
{
public:
    // The handler stays installed: windows are closed while the framework shuts down.
    void SetUp() override { tolerateXErrors(); }
};

[[maybe_unused]] testing::Environment* const tolerance = testing::AddGlobalTestEnvironment (new XErrorTolerance);
} // namespace
