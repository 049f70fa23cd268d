#pragma once

#include "dsp/DspOld/Cascade.h"
#include "dsp/DspOld/CascadeFilter.h"

#include <cstddef>
#include <cstdint>

namespace DspOld
{

// The per-channel direct form II that CascadeFilter::Process runs on doubles and its float overload on
// floats: samples are read as double, histories stay double, and only the stored output is rounded.
template <typename Sample>
void RunDirectFormTwo(const CascadeStage* stages, int numStages, CascadeHistory* states, int numChannels,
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
      frame[c] = static_cast<Sample>(x);
    }
  }
}

} // namespace DspOld
