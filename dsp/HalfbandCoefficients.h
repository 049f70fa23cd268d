#pragma once

#include <array>

// All-pass coefficients of the four 2x stages, one set per doubling of the rate. Even-numbered coefficients
// belong to the first chain, odd-numbered ones to the second. Each set keeps the images of everything below
// 0.49 of the host rate more than 100 dB down at its own rate; later doublings can afford fewer sections
// because that band is an ever smaller part of their range.

// host rate to 2x and back
inline constexpr std::array<double, 12> kHalfbandCoefs12{
    0.036681502163648017, 0.13654762463195794, 0.27463175937945444, 0.4231386174365671,
    0.5610986978791953,   0.6775400499741618,  0.769741833863227,   0.8398896248496389,
    0.892260818003879,    0.9315419599631839,  0.9620945483780842,  0.9878163707328959};

// 2x to 4x and back
inline constexpr std::array<double, 4> kHalfbandCoefs4{0.04189399199765617, 0.168903482439952,
                                                       0.39056077292116603, 0.7438957482684793};

// 4x to 8x and back
inline constexpr std::array<double, 3> kHalfbandCoefs3{0.05574868081130205, 0.24305119574153072,
                                                       0.646699131192682};

// 8x to 16x and back
inline constexpr std::array<double, 2> kHalfbandCoefs2{0.10717745346023573, 0.5309143535450456};

// The set of a stage is identified by its size.
template <int N> constexpr const std::array<double, N>& HalfbandCoefficients() noexcept
{
  static_assert(N == 12 || N == 4 || N == 3 || N == 2, "no coefficient set of this size");
  if constexpr (N == 12)
    return kHalfbandCoefs12;
  else if constexpr (N == 4)
    return kHalfbandCoefs4;
  else if constexpr (N == 3)
    return kHalfbandCoefs3;
  else
    return kHalfbandCoefs2;
}
