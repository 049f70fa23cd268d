#include "dsp/DspOld/CascadeFilter.h"

#include "dsp/DspOld/CpuFeatures.h"
#include "dsp/DspOld/GlideKernel.h"

#include <cstddef>

namespace DspOld
{

void CascadeFilter::Process(uint64_t count, double* samples, int stride)
{
  if (count == 0 || numChannels == 0 || numStages == 0)
    return;
  if (numChannels == 2 && cpuFeatureFlags.sse3 != 0)
    ProcessTwoChannels(count, samples, stride);
  else
    ProcessPerChannel(count, samples, stride);
}

void CascadeFilter::ProcessPerChannel(uint64_t count, double* samples, int stride)
{
  const std::ptrdiff_t frameStep = static_cast<std::ptrdiff_t>(numChannels) + stride;
  double* frame = samples;
  for (uint64_t i = 0; i < count; ++i, frame += frameStep)
  {
    for (int c = 0; c < numChannels; ++c)
    {
      double x = frame[c];
      CascadeHistory* history = states + static_cast<std::ptrdiff_t>(c) * numStages;
      for (int k = 0; k < numStages; ++k)
      {
        const CascadeStage& s = stages[k];
        CascadeHistory& h = history[k];
        const double w1 = h.h0;
        const double w2 = h.h1;
        h.h1 = w1;
        h.h2 = w2;
        const double w = (s.a2 * w2 + (s.a1 * w1 + x)) + kAntiDenormal;
        h.h0 = w;
        x = s.b2 * w2 + (s.b0 * w + s.b1 * w1);
      }
      frame[c] = x;
    }
  }
}

void CascadeFilter::ProcessTwoChannels(uint64_t count, double* samples, int stride)
{
  // Stage after stage over the whole block: each stage reads what the one before it wrote.
  const std::ptrdiff_t frameStep = 2 + static_cast<std::ptrdiff_t>(stride);
  for (int k = 0; k < numStages; ++k)
    RunGlideStage(stages[k], states + 2 * k, samples, count, frameStep);
}

void CascadeFilter::Clear()
{
  const int records = numChannels * numStages;
  for (int r = 0; r < records; ++r)
    states[r] = CascadeHistory{};
}

} // namespace DspOld
