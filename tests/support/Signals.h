#pragma once

// Test signals. Every maker is seeded, so a failing case replays the same samples.
//   #include "tests/support/Signals.h"
//   const std::vector<double> input = tarvik::test::UniformNoise(4096, /*seed*/ 7, /*amplitude*/ 0.5);

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace tarvik::test
{

// frames samples drawn evenly from [-amplitude, amplitude).
inline std::vector<double> UniformNoise(std::size_t frames, std::uint32_t seed, double amplitude = 1.0)
{
  std::mt19937 generator(seed);
  std::uniform_real_distribution<double> draw(-amplitude, amplitude);
  std::vector<double> samples(frames);
  for (double& sample : samples)
    sample = draw(generator);
  return samples;
}

// frames samples of normally distributed noise with the given standard deviation.
inline std::vector<double> GaussianNoise(std::size_t frames, std::uint32_t seed, double deviation = 1.0)
{
  std::mt19937 generator(seed);
  std::normal_distribution<double> draw(0.0, deviation);
  std::vector<double> samples(frames);
  for (double& sample : samples)
    sample = draw(generator);
  return samples;
}

} // namespace tarvik::test
