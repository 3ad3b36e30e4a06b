#pragma once

// Counts heap allocations made by the calling thread while a ScopedAllocationCount
// lives. The test binary's global operator new reports to it (AllocationCounter.cpp).
namespace allocations
{
int countOnThisThread() noexcept;

struct Scope
{
    Scope() noexcept : start (countOnThisThread()) {}
    int count() const noexcept { return countOnThisThread() - start; }
    int start;
};
} // namespace allocations
