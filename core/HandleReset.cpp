#include "core/TarvikX8VBusCompressor.h"

#include <climits>

namespace
{
// "Auto" aims at an internal rate of about this much.
constexpr int kOversamplingAutoTargetRate = 192000;
// The factor the framework reports to a host it calls Logic gets a practically endless tail.
constexpr int kLongTailSamples = 0xFFFFFF;

// The host rate as the engine's integer rate: truncated; 0 for rates below 1 Hz or beyond any int.
int EngineRate(double hostRate)
{
  return hostRate >= 1.0 && hostRate < static_cast<double>(INT_MAX) ? static_cast<int>(hostRate) : 0;
}

// The factor index that "Auto" picks for a rate: t = 192000 / rate gives 2x for t = 2, 4x for 3 and 4, 8x
// from 5 on. Above 96 kHz the quotient says nothing: up to 192 kHz the compressors run at 2x (192 to
// 384 kHz), beyond it at the host rate itself. A rate below 1 Hz never processes; it takes 1x.
int AutoFactorIndex(int rate)
{
  if (rate < 1)
    return kFactor1x;
  const int t = kOversamplingAutoTargetRate / rate;
  if (t >= 5)
    return kFactor8x;
  if (t >= 3)
    return kFactor4x;
  return t >= 1 ? kFactor2x : kFactor1x;
}

int FactorIndexFor(double oversamplingChoice, int rate)
{
  switch (static_cast<int>(oversamplingChoice))
  {
  case 1:
    return kFactor2x;
  case 2:
    return kFactor4x;
  case 3:
    return kFactor8x;
  default:
    return AutoFactorIndex(rate);
  }
}
} // namespace

bool TarvikX8VBusCompressor::AcceptsSampleRate(double rate) const
{
  // Every oversampling choice must give the compressors a rate an int holds.
  const int engineRate = EngineRate(rate);
  return engineRate >= 1 && engineRate <= INT_MAX / (1 << kFactor8x);
}

void TarvikX8VBusCompressor::HandleReset()
{
  // The framework calls this only while nothing processes, so this is where the room is made: for the
  // largest block at every factor, and for the analyser's window at this rate.
  chain.Prepare(EngineRate(SampleRate()), BlockSize());
  ResetEngine();
}

void TarvikX8VBusCompressor::HandleClear()
{
  clearRequested.store(true, std::memory_order_relaxed);
}

void TarvikX8VBusCompressor::ResetEngine()
{
  const double hostRate = SampleRate();
  // Compared with the rate as the last reset saw it, so that a rate with a fraction is not a change.
  if (hostRate == resetSampleRate && BlockSize() == lastBlockSize &&
      !resetRequested.load(std::memory_order_relaxed))
    return;

  const int rate = EngineRate(hostRate);
  resetSampleRate = hostRate;
  lastSampleRate.store(rate, std::memory_order_relaxed);
  lastBlockSize = BlockSize();

  const int factorIndex = FactorIndexFor(iplug::ParamValue(*ParamAt(kOversampling)), rate);
  oversamplingFactor = 1 << factorIndex;
  resetRequested.store(false, std::memory_order_relaxed);
  chain.Configure(rate, lastBlockSize, factorIndex, settings);

  if (GetHost() == iplug::kHostLogic)
    SetTailSize(kLongTailSamples);
}
