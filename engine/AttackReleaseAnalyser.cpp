#include "engine/AttackReleaseAnalyser.h"

#include "engine/SampleGuard.h"

#include <algorithm>
#include <cmath>
#include <utility>

AttackReleaseAnalyser::AttackReleaseAnalyser(int sampleRate_, int windowLength_)
    : sampleRate(sampleRate_), windowLength(std::clamp(windowLength_, 1, kMaxWindowLength)),
      framePeriod(sampleRate_ > 0 ? 1.0 / sampleRate_ : 0.0),
      magnitudes(static_cast<std::size_t>(windowLength)),
      riseDurations(static_cast<std::size_t>(windowLength)),
      fallDurations(static_cast<std::size_t>(windowLength))
{
}

void AttackReleaseAnalyser::Reserve(int windowLength_)
{
  const auto room = static_cast<std::size_t>(std::clamp(windowLength_, 1, kMaxWindowLength));
  if (room <= magnitudes.Room())
  {
    return;
  }
  // All three are allocated before any is replaced, so that a failed allocation changes nothing.
  BoundedFifo<double> newMagnitudes(room);
  BoundedFifo<double> newRises(room);
  BoundedFifo<double> newFalls(room);
  magnitudes = std::move(newMagnitudes);
  riseDurations = std::move(newRises);
  fallDurations = std::move(newFalls);
  Restart(sampleRate, windowLength);
}

void AttackReleaseAnalyser::Restart(int sampleRate_, int windowLength_) noexcept
{
  sampleRate = sampleRate_;
  windowLength = std::clamp(windowLength_, 1, Room());
  framePeriod = sampleRate_ > 0 ? 1.0 / sampleRate_ : 0.0;
  const auto capacity = static_cast<std::size_t>(windowLength);
  magnitudes.Restart(capacity);
  riseDurations.Restart(capacity);
  fallDurations.Restart(capacity);
  Reset();
}

void AttackReleaseAnalyser::Feed(const double* const* channels, int channelCount, int frames)
{
  if (resetRequested)
  {
    EmptyQueues();
    resetRequested = false;
  }
  if (channels == nullptr || channelCount < 1)
  {
    return;
  }
  for (int c = 0; c < channelCount; ++c)
  {
    if (channels[c] == nullptr)
    {
      return;
    }
  }

  const double divisor = channelCount;
  for (int i = 0; i < frames; ++i)
  {
    // Guarded samples (see GuardedSample) keep the sum, the squares and the running sum finite, so the
    // running sum never needs rebuilding.
    double sum = GuardedSample(channels[0][i]);
    for (int c = 1; c < channelCount; ++c)
    {
      sum += GuardedSample(channels[c][i]);
    }
    const double magnitude = std::abs(sum / divisor);
    sumSquares += magnitude * magnitude;

    if (!magnitudes.Full())
    {
      // Nothing is evaluated until the window holds a whole window of frames.
      magnitudes.PushBack(magnitude);
      continue;
    }
    const double oldest = magnitudes.PopFront();
    magnitudes.PushBack(magnitude);
    sumSquares -= oldest * oldest;
    Evaluate(magnitude);
  }
}

void AttackReleaseAnalyser::Evaluate(double magnitude)
{
  // A silent window, or a running sum that rounding has made negative, gives a crest factor that is
  // not a number: it compares neither greater nor smaller, so neither timer moves on this frame or
  // on the next one.
  const double crest = magnitude / std::sqrt(sumSquares / windowLength);
  if (crest > previousCrest)
  {
    riseTimer += framePeriod;
    if (fallTimer != 0.0)
    {
      fallDurations.PushBack(fallTimer);
      fallTimer = 0.0;
    }
  }
  else if (crest < previousCrest)
  {
    fallTimer += framePeriod;
    if (riseTimer != 0.0)
    {
      riseDurations.PushBack(riseTimer);
      riseTimer = 0.0;
    }
  }
  previousCrest = crest;
}

void AttackReleaseAnalyser::Reset() noexcept
{
  EmptyQueues();
  previousCrest = 0.0;
  riseTimer = 0.0;
  fallTimer = 0.0;
  resetRequested = false;
}

void AttackReleaseAnalyser::EmptyQueues()
{
  magnitudes.Clear();
  riseDurations.Clear();
  fallDurations.Clear();
  sumSquares = 0.0;
}

double AttackReleaseAnalyser::EstimateDuration(std::span<const double> durations)
{
  if (durations.empty())
  {
    return 0.0;
  }
  const double count = static_cast<double>(durations.size());
  double sum = 0.0;
  double sumOfSquares = 0.0;
  for (const double duration : durations)
  {
    sum += duration;
    sumOfSquares += duration * duration;
  }
  const double mean = sum / count;
  // For equal entries the difference below is 0 in exact arithmetic but may round to either side.
  const double variance = std::max(0.0, sumOfSquares / count - mean * mean);
  const double limit = 2.0 * std::sqrt(variance);

  double keptSum = 0.0;
  std::size_t kept = 0;
  for (const double duration : durations)
  {
    if (std::abs(duration - mean) <= limit)
    {
      keptSum += duration;
      ++kept;
    }
  }
  // Nothing is kept only when rounding moved the mean off entries that are all (nearly) equal; the
  // mean is then the answer.
  return kept > 0 ? keptSum / static_cast<double>(kept) : mean;
}
