#pragma once

#include "dsp/DspOld/Cascade.h"
#include "dsp/DspOld/CascadeFilter.h"

#include <cstddef>
#include <cstdint>

namespace DspOld
{

// One stage of direct form II: w[n-1] in h0, w[n-2] in h1, and h2 takes the value shifted out of h1.
struct DirectFormTwoStep
{
  static double Run(const CascadeStage& s, CascadeHistory& h, double x)
  {
    const double w1 = h.h0;
    const double w2 = h.h1;
    h.h1 = w1;
    h.h2 = w2;
    const double w = (s.a2 * w2 + (s.a1 * w1 + x)) + kAntiDenormal;
    h.h0 = w;
    return s.b2 * w2 + (s.b0 * w + s.b1 * w1);
  }
};

// One stage of direct form I: the history holds x[n-1], x[n-2], y[n-1], y[n-2].
struct DirectFormOneStep
{
  static double Run(const CascadeStage& s, CascadeHistory& h, double x)
  {
    const double y = ((s.b0 * x + s.a1 * h.h2) + (s.b1 * h.h0 + s.b2 * h.h1)) + s.a2 * h.h3;
    h.h1 = h.h0;
    h.h0 = x;
    h.h3 = h.h2;
    h.h2 = y;
    return y;
  }
};

// Runs every stage over every channel of interleaved frames, channel c keeping history records
// c * numStages + k. Samples are read as double, histories stay double and only the stored output is
// rounded, so a float run follows the double run to within float rounding of each output. Frames are
// found by index, so a stride never steps a pointer past the buffer.
template <typename Step, typename Sample>
void RunPerChannel(const CascadeStage* stages, int numStages, CascadeHistory* states, int numChannels,
                   uint64_t count, Sample* samples, int stride)
{
  const std::ptrdiff_t frameStep = static_cast<std::ptrdiff_t>(numChannels) + stride;
  for (uint64_t i = 0; i < count; ++i)
  {
    Sample* frame = samples + static_cast<std::ptrdiff_t>(i) * frameStep;
    for (int c = 0; c < numChannels; ++c)
    {
      double x = static_cast<double>(frame[c]);
      CascadeHistory* history = states + static_cast<std::ptrdiff_t>(c) * numStages;
      for (int k = 0; k < numStages; ++k)
        x = Step::Run(stages[k], history[k], x);
      frame[c] = static_cast<Sample>(x);
    }
  }
}

} // namespace DspOld
