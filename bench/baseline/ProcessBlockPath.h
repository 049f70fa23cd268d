#pragma once

// The plug-in's block path (ProcessBlock and its oversampled callback) as it stood before the speed work,
// built from the frozen parts without the framework: input trim and screen, input meter, pre stages,
// oversampled compressors with dry/wet, post stages with makeup, gain bookkeeping, output trim. It runs the
// plug-in's default settings but for those given here, with no automatic mode on, so that a benchmark can
// set it beside a live plug-in object and hand both the same blocks.
#include "bench/baseline/AnalogStage.h"
#include "bench/baseline/AutoGainVU.h"
#include "bench/baseline/CompressorChannel.h"
#include "bench/baseline/HalfbandOversampler.h"

#include <array>
#include <atomic>
#include <vector>

namespace baseline
{

struct ProcessBlockSettings
{
  int sampleRate = 48000;
  int blockSize = 512;
  int factorIndex = kFactor4x; // 2x, 4x or 8x
  double thresholdDb = -20.0;
  int ratioIndex = 1;
  int attackIndex = 0;
  int releaseIndex = 0;
  double makeupDb = 0.0;
  bool analog = true;
  bool hiss = true;
  double inputTrimDb = 0.0;
  double outputTrimDb = 0.0;
  double mix = 1.0;
  // Each stage's own offset (pre left, pre right, post left, post right); the plug-in draws them at random.
  std::array<double, 4> componentOffsets{};
};

class ProcessBlockPath
{
public:
  explicit ProcessBlockPath(const ProcessBlockSettings& settings);

  // audio thread: one block of at most the settings' block size, in place.
  void Process(double* left, double* right, int frames) noexcept;

  double BlockMinGain() const noexcept { return blockMinGain.load(std::memory_order_relaxed); }

private:
  void ProcessOversampled(double** in, double** out, int frames) noexcept;

  ProcessBlockSettings settings;
  HalfbandOversampler oversampler;
  CompressorChannel compressors[2];
  AnalogStage preStages[2];
  AnalogStage postStages[2];
  AutoGainVU inputMeter;
  std::atomic<double> blockMinGain{1.0};
  std::atomic<double> heldMinGain{1.0};
};

} // namespace baseline
