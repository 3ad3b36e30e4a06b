#pragma once

// std::sin (and std::cos) of a block of floats, to the bit, several values at a time where that is known
// to give the very numbers the C library gives.
//
// The pump's shape takes two sines per sample and must stay exactly what one call of
// std::sin per value gives. The C library's single-precision sine (GNU libc 2.28 and
// later, on a CPU with AVX2 and FMA) widens its argument to double, reduces it by a
// quarter turn with one fused multiply-add and evaluates a short polynomial; those same
// steps, four lanes at a time, give the same bits. Whether they do on this machine is
// checked once when the library loads, against std::sin itself on values chosen to tell
// the variants apart; when they do not (another C library, another CPU), every value
// takes its own std::sin call, as before.
namespace BlockSine
{
// values[i] = std::sin (values[i]) for i < count.
void sinesInPlace (float* values, int count) noexcept;

// values[i] = std::cos (values[i]) for i < count: the library's cosine takes the same
// steps with the other polynomial in each quadrant.
void cosinesInPlace (float* values, int count) noexcept;

// True when the two run four at a time on this machine.
bool isVectorised() noexcept;
} // namespace BlockSine
