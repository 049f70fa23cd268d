#pragma once

// The baseline block path set up as the live plug-in object that ProcessBlockBenchSupport.h prepares, so
// that both compute the same samples.
#include "bench/baseline/ProcessBlockPath.h"
#include "bench/core/ProcessBlockBenchSupport.h"

namespace bench_support
{

// The same rate, block size and factor as Prepared(blockSize, factorIndex) gives, and the component
// offsets that the plug-in's stages drew.
inline baseline::ProcessBlockSettings BaselineSettingsLike(const TarvikX8VBusCompressor& plugin,
                                                           int blockSize, int factorIndex)
{
  baseline::ProcessBlockSettings settings;
  settings.sampleRate = kRate;
  settings.blockSize = blockSize;
  settings.factorIndex = factorIndex;
  settings.componentOffsets = {plugin.PreStage(0).componentOffset, plugin.PreStage(1).componentOffset,
                               plugin.PostStage(0).componentOffset, plugin.PostStage(1).componentOffset};
  return settings;
}

} // namespace bench_support
