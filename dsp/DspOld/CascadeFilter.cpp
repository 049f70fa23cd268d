/*
 * Dispatches in-place block processing of double samples. Two channels on a processor that reports
 * SSE3 go stage by stage through the glide kernel. Everything else goes channel by channel through
 * the direct form II runner. Clear zeroes the histories.
 */
#include "dsp/DspOld/CascadeFilter.h"

#include "dsp/DspOld/CpuFeatures.h"
#include "dsp/DspOld/GlideKernel.h"
#include "dsp/DspOld/PerChannelRunner.h"

#include <cstddef>

namespace DspOld
{

void CascadeFilter::Process(uint64_t count, double* samples, int stride)
{
  // With nothing to run, the samples stay as they are.
  if (count == 0 || numChannels == 0 || numStages == 0)
    return;
  if (numChannels == 2 && cpuFeatureFlags.sse3 != 0)
    ProcessTwoChannels(count, samples, stride);
  else
    ProcessPerChannel(count, samples, stride);
}

void CascadeFilter::ProcessPerChannel(uint64_t count, double* samples, int stride)
{
  RunPerChannel<DirectFormTwoStep>(stages, numStages, states, numChannels, count, samples, stride);
}

void CascadeFilter::ProcessTwoChannels(uint64_t count, double* samples, int stride)
{
  // Stage after stage over the whole block: each stage reads what the one before it wrote.
  const std::ptrdiff_t frameStep = 2 + static_cast<std::ptrdiff_t>(stride);
  // Records 2k and 2k + 1 hold the two channels of stage k.
  for (int k = 0; k < numStages; ++k)
    RunGlideStage(stages[k], states + 2 * k, samples, count, frameStep);
}

void CascadeFilter::Clear()
{
  // numChannels * numStages records cover both layouts; coefficients, previous set included, are
  // left alone.
  const int records = numChannels * numStages;
  for (int r = 0; r < records; ++r)
    states[r] = CascadeHistory{};
}

} // namespace DspOld
