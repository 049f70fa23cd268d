#pragma once

#include <cstdint>

namespace DspOld
{

// Processor features, as the processor reports them in leaf 1 of its identification instruction. Only the
// Windows builds detect them, once among the load-time initialisers; elsewhere they stay clear, and every
// runner takes its portable path.
struct CpuFeatureFlags
{
  CpuFeatureFlags();

  uint8_t mmx = 0;
  uint8_t fxsr = 0;
  uint8_t sse = 0;
  uint8_t sse3 = 0;
  uint8_t ssse3 = 0;
  uint8_t sse41 = 0;
  uint8_t sse42 = 0;
};

// The one process-wide instance. Written once before any filter runs, then only read.
extern CpuFeatureFlags cpuFeatureFlags;

// Clears the flags, then sets each from the processor's report when it has identification leaf 1.
void DetectCpuFeatures();

} // namespace DspOld
