#include "dsp/DspOld/CascadeRunners.h"

#include "dsp/DspOld/GlideKernel.h"
#include "dsp/DspOld/PerChannelRunner.h"

#include <cstddef>

namespace DspOld
{

namespace
{

template <typename Sample>
void RunStereoDf1(uint64_t count, Sample* samples, const CascadeStage& s,
                  std::span<CascadeHistory, 2> history, int stride)
{
  // stride counts the extra samples between frames: 0 means packed pairs, and 1 skips one sample
  // after each pair.
  const std::ptrdiff_t frameStep = 2 + static_cast<std::ptrdiff_t>(stride);
  for (uint64_t i = 0; i < count; ++i)
  {
    Sample* frame = samples + static_cast<std::ptrdiff_t>(i) * frameStep;
    for (int c = 0; c < 2; ++c)
    {
      CascadeHistory& h = history[static_cast<std::size_t>(c)];
      const double x = static_cast<double>(frame[c]);
      // y = b0 x + b1 x[n-1] + b2 x[n-2] + a1 y[n-1] + a2 y[n-2]; the feedback terms are added
      // because a1 and a2 are stored negated.
      const double y = ((s.a1 * h.h2 + s.b1 * h.h0) + s.b0 * x) + (s.a2 * h.h3 + s.b2 * h.h1) + kAntiDenormal;
      // h1 must take h0 before h0 is overwritten, and h3 must take h2 before h2 is; the history
      // keeps y in double, so a float run rounds only the copy stored in the frame.
      h.h1 = h.h0;
      h.h0 = x;
      h.h3 = h.h2;
      h.h2 = y;
      frame[c] = static_cast<Sample>(y);
    }
  }
}

} // namespace

void CascadeFilter::Process(uint64_t count, float* samples, int stride)
{
  // Float samples go channel by channel whatever the processor reports.
  if (count == 0 || numChannels == 0 || numStages == 0)
    return;
  RunPerChannel<DirectFormTwoStep>(stages, numStages, states, numChannels, count, samples, stride);
}

void CascadeFilter::ProcessDf1(uint64_t count, double* samples, int stride)
{
  if (count == 0 || numChannels == 0 || numStages == 0)
    return;
  RunPerChannel<DirectFormOneStep>(stages, numStages, states, numChannels, count, samples, stride);
}

void CascadeFilter::ProcessDf1(uint64_t count, float* samples, int stride)
{
  if (count == 0 || numChannels == 0 || numStages == 0)
    return;
  RunPerChannel<DirectFormOneStep>(stages, numStages, states, numChannels, count, samples, stride);
}

void ProcessStereoDf1(uint64_t count, double* samples, const CascadeStage& stage,
                      std::span<CascadeHistory, 2> history, int stride)
{
  RunStereoDf1(count, samples, stage, history, stride);
}

void ProcessStereoDf1(uint64_t count, float* samples, const CascadeStage& stage,
                      std::span<CascadeHistory, 2> history, int stride)
{
  RunStereoDf1(count, samples, stage, history, stride);
}

void ProcessStereoGlide(uint64_t count, double* samples, CascadeStage& stage,
                        std::span<CascadeHistory, 2> history)
{
  // A frame step of 2 means the pairs are packed with no gap.
  RunGlideStage(stage, history.data(), samples, count, 2);
}

void ProcessStereoGlide(uint64_t count, float* samples, CascadeStage& stage,
                        std::span<CascadeHistory, 2> history)
{
  RunGlideStage(stage, history.data(), samples, count, 2);
}

} // namespace DspOld
