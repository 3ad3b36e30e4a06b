#pragma once

// Counts heap allocations made by the calling thread since an allocations::Scope was
// created. The test binary's allocation functions report to it (AllocationCounter.cpp).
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
