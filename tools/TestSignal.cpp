/*
 * Builds two channels of four tone bursts, each sampleRate frames long with a half-length gap, at
 * the listed dB levels turned into amplitudes; channel 0 sounds 220 Hz, channel 1 330 Hz.
 */
#include "tools/TestSignal.h"

#include <cmath>
#include <numbers>

std::vector<std::vector<double>> MakeTestSignal(int sampleRate)
{
  const double levelsDb[] = {-30.0, -20.0, -10.0, -3.0};
  const auto burst = static_cast<std::size_t>(sampleRate);
  const std::size_t gap = burst / 2;
  const double frequencies[] = {220.0, 330.0};
  std::vector<std::vector<double>> channels(2, std::vector<double>(std::size(levelsDb) * (burst + gap), 0.0));
  std::size_t at = 0;
  for (double level : levelsDb)
  {
    const double amplitude = std::pow(10.0, level / 20.0);
    for (std::size_t i = 0; i < burst; ++i)
    {
      // 5 ms fades keep the bursts free of clicks.
      const double fade = std::min(1.0, static_cast<double>(std::min(i, burst - 1 - i)) / (0.005 * sampleRate));
      for (std::size_t c = 0; c < 2; ++c)
        channels[c][at + i] = amplitude * fade *
                              std::sin(2.0 * std::numbers::pi * frequencies[c] * static_cast<double>(i) / sampleRate);
    }
    at += burst + gap;
  }
  return channels;
}
