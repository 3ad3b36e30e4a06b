#include "dsp/BlockSine.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define PLINDO2_BLOCK_SINE_VECTORS 1
#include <immintrin.h>
#else
#define PLINDO2_BLOCK_SINE_VECTORS 0
#endif

namespace
{
template <bool cosine>
void oneByOne (float* values, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        values[i] = cosine ? std::cos (values[i]) : std::sin (values[i]);
}

#if PLINDO2_BLOCK_SINE_VECTORS
// The library's constants: 2/pi scaled by 2^24 (a truncated product then holds the
// quarter turns in its top byte), pi/2, and the two polynomials:
//   sine    x + s1 x^3 + (s2 + s3 x^2) x^7
//   cosine  (c0 + c1 x^2) + c2 x^4 + (c3 + c4 x^2) x^6, with every coefficient negated in
//           quadrants 2 and 3
constexpr double quarterTurnsScaled = 0x1.45f306dc9c883p+23;
constexpr double quarterTurn = 0x1.921fb54442d18p+0;
constexpr double s1 = -0x1.555545995a603p-3, s2 = 0x1.1107605230bc4p-7, s3 = -0x1.994eb3774cf24p-13;
constexpr double c0 = 1.0, c1 = -0x1.ffffffd0c621cp-2, c2 = 0x1.55553e1068f19p-5, c3 = -0x1.6c087e89a359dp-10, c4 = 0x1.99343027bf8c3p-16;

// The top 12 bits of a float's magnitude, as the library classifies its argument.
constexpr int belowQuarterPi = 0x3f4;     // |y| < pi/4: no reduction
constexpr int belowTwoToMinus12 = 0x398;  // |y| < 2^-12: sin y is y
constexpr int belowOneHundredTwenty = 0x42f; // beyond, the library reduces in integers

__attribute__ ((target ("avx2,fma"))) inline __m256d chooseLanes (__m256d ifClear, __m256d ifSet, __m128i mask32) noexcept
{
    return _mm256_blendv_pd (ifClear, ifSet, _mm256_castsi256_pd (_mm256_cvtepi32_epi64 (mask32)));
}

// Four sines (or cosines) in double lanes, each lane through the library's steps; false
// (and nothing written) when a lane lies outside what those steps cover here.
template <bool cosine>
__attribute__ ((target ("avx2,fma"))) bool fourOf (float* values) noexcept
{
    const auto y = _mm_loadu_ps (values);
    const auto top = _mm_and_si128 (_mm_srli_epi32 (_mm_castps_si128 (y), 20), _mm_set1_epi32 (0x7ff));

    if (_mm_movemask_epi8 (_mm_cmpgt_epi32 (top, _mm_set1_epi32 (belowOneHundredTwenty - 1))) != 0)
        return false;

    const auto x = _mm256_cvtps_pd (y);
    const auto small = _mm_cmplt_epi32 (top, _mm_set1_epi32 (belowQuarterPi));
    const auto tiny = _mm_cmplt_epi32 (top, _mm_set1_epi32 (belowTwoToMinus12));

    // Quarter turns n and the remainder r = x - n pi/2 in one rounding; a small argument
    // is its own remainder, in quadrant 0.
    const auto scaled = _mm256_mul_pd (x, _mm256_set1_pd (quarterTurnsScaled));
    auto n = _mm_srai_epi32 (_mm_add_epi32 (_mm256_cvttpd_epi32 (scaled), _mm_set1_epi32 (0x800000)), 24);
    n = _mm_andnot_si128 (small, n);
    const auto reduced = _mm256_fnmadd_pd (_mm256_cvtepi32_pd (n), _mm256_set1_pd (quarterTurn), x);
    const auto r = chooseLanes (reduced, x, small);
    const auto r2 = _mm256_mul_pd (r, r);

    // Quadrants 1 and 2 negate the sine's argument; 2 and 3 the cosine's coefficients,
    // which negates its polynomial (exactly, rounding to nearest as every step here does).
    const auto one = _mm_set1_epi32 (1), two = _mm_set1_epi32 (2);
    const auto signBit = _mm256_set1_pd (-0.0);
    auto signOf = [signBit] (__m128i mask32) __attribute__ ((target ("avx2,fma"))) {
        return _mm256_and_pd (_mm256_castsi256_pd (_mm256_cvtepi32_epi64 (mask32)), signBit);
    };
    const auto sineSign = signOf (_mm_cmpeq_epi32 (_mm_and_si128 (_mm_add_epi32 (n, one), two), two));
    const auto cosineSign = signOf (_mm_cmpeq_epi32 (_mm_and_si128 (n, two), two));
    // The sine takes the cosine's polynomial in odd quadrants, the cosine in even ones.
    const auto oddQuadrant = _mm_cmpeq_epi32 (_mm_and_si128 (n, one), one);
    const auto useCosine = cosine ? _mm_andnot_si128 (oddQuadrant, _mm_set1_epi32 (-1)) : oddQuadrant;

    const auto xs = _mm256_xor_pd (r, sineSign);
    const auto x3 = _mm256_mul_pd (r2, xs);
    const auto x7 = _mm256_mul_pd (r2, x3);
    const auto sineTail = _mm256_fmadd_pd (r2, _mm256_set1_pd (s3), _mm256_set1_pd (s2));
    const auto sinePolynomial = _mm256_fmadd_pd (sineTail, x7, _mm256_fmadd_pd (x3, _mm256_set1_pd (s1), xs));

    const auto x4 = _mm256_mul_pd (r2, r2);
    const auto x6 = _mm256_mul_pd (r2, x4);
    const auto cosineHead = _mm256_fmadd_pd (r2, _mm256_set1_pd (c1), _mm256_set1_pd (c0));
    const auto cosineTail = _mm256_fmadd_pd (r2, _mm256_set1_pd (c4), _mm256_set1_pd (c3));
    const auto cosinePolynomial = _mm256_xor_pd (_mm256_fmadd_pd (cosineTail, x6, _mm256_fmadd_pd (x4, _mm256_set1_pd (c2), cosineHead)), cosineSign);

    const auto result = _mm256_cvtpd_ps (chooseLanes (sinePolynomial, cosinePolynomial, useCosine));
    // Below 2^-12 the sine of y is y, its cosine 1.
    _mm_storeu_ps (values, _mm_blendv_ps (result, cosine ? _mm_set1_ps (1.0f) : y, _mm_castsi128_ps (tiny)));
    return true;
}

template <bool cosine>
__attribute__ ((target ("avx2,fma"))) void fourAtATime (float* values, int count) noexcept
{
    int i = 0;

    for (; i + 4 <= count; i += 4)
        if (! fourOf<cosine> (values + i))
            oneByOne<cosine> (values + i, 4);

    oneByOne<cosine> (values + i, count - i);
}

// Arguments that tell the library's variants apart: quadrant edges, both reductions'
// boundaries, tiny ones and a sweep across the covered range.
template <bool cosine>
bool vectorsMatchTheLibraryFor() noexcept
{
    constexpr int count = 4096;
    float arguments[count], expected[count];
    std::uint32_t state = 12345u;

    for (int i = 0; i < count; ++i)
    {
        state = state * 1664525u + 1013904223u;
        const auto unit = (float) (state >> 8) / 16777216.0f; // [0, 1)

        switch (i % 4)
        {
            case 0: arguments[i] = (unit * 2.0f - 1.0f) * 119.9f; break;
            case 1: arguments[i] = std::nextafter ((float) (i / 4 % 152) * 0.7853982f, (i & 8) ? 200.0f : -200.0f); break;
            case 2: arguments[i] = (unit * 2.0f - 1.0f) * 0.8f; break;
            default: arguments[i] = std::ldexp (unit + 0.5f, -(i % 40)) * ((i & 4) ? 1.0f : -1.0f); break;
        }
    }

    // Through a pointer the compiler cannot see through, so that no call is worked out
    // while compiling (by a different, exact, method).
    float (*volatile library) (float) = [] (float v) { return cosine ? std::cos (v) : std::sin (v); };

    for (int i = 0; i < count; ++i)
        expected[i] = library (arguments[i]);

    fourAtATime<cosine> (arguments, count);
    return std::memcmp (arguments, expected, sizeof (expected)) == 0;
}

bool vectorsMatchTheLibrary() noexcept
{
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma") && vectorsMatchTheLibraryFor<false>()
           && vectorsMatchTheLibraryFor<true>();
}

const bool vectorised = vectorsMatchTheLibrary();
#else
const bool vectorised = false;
#endif
} // namespace

namespace
{
template <bool cosine>
void inPlace (float* values, int count) noexcept
{
#if PLINDO2_BLOCK_SINE_VECTORS
    if (vectorised)
    {
        fourAtATime<cosine> (values, count);
        return;
    }
#endif

    oneByOne<cosine> (values, count);
}
} // namespace

namespace BlockSine
{
void sinesInPlace (float* values, int count) noexcept
{
    inPlace<false> (values, count);
}

void cosinesInPlace (float* values, int count) noexcept
{
    inPlace<true> (values, count);
}

bool isVectorised() noexcept
{
    return vectorised;
}
} // namespace BlockSine
