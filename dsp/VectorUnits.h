#pragma once

#include <atomic>

// What the CPU's vector units offer beyond the baseline the plug-in is built for, for the
// few loops that have a form of their own for AVX2. Such a form is compiled for AVX2
// alone (no fused multiply-add), so it gives the same numbers as the baseline form.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define PLINDO2_HAS_AVX2_FORMS 1
#define PLINDO2_AVX2 __attribute__ ((target ("avx2")))
#else
#define PLINDO2_HAS_AVX2_FORMS 0
#define PLINDO2_AVX2
#endif

// For the helpers of such a loop: inlined into it, they run in its registers (a helper
// of its own would be compiled for the baseline) and its vectors never cross a call.
#if defined(__GNUC__) || defined(__clang__)
#define PLINDO2_INLINE __attribute__ ((always_inline)) inline
#else
#define PLINDO2_INLINE inline
#endif

namespace VectorUnits
{
// Set, every part runs its baseline forms, as on a CPU without AVX2: for the tests that
// hold both forms to the same numbers.
inline std::atomic<bool> baselineOnly { false };

inline bool hasAvx2() noexcept
{
#if PLINDO2_HAS_AVX2_FORMS
    // Flags set when the program loaded: no work, no lock.
    return ! baselineOnly.load (std::memory_order_relaxed) && __builtin_cpu_supports ("avx2");
#else
    return false;
#endif
}
} // namespace VectorUnits
