#pragma once

#include "dsp/DspOld/CascadeFilter.h"

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define DSPOLD_HAS_SSE2 1
#endif

namespace DspOld
{

// Two doubles that travel together: lane 0 carries channel 0, lane 1 channel 1. On x86 they share one
// vector register; elsewhere the same arithmetic runs lane by lane, in the same order.
struct DoublePair
{
#if defined(DSPOLD_HAS_SSE2)
  __m128d v;

  static DoublePair Splat(double x)
  {
    return {_mm_set1_pd(x)};
  }
  static DoublePair Of(double lane0, double lane1)
  {
    return {_mm_set_pd(lane1, lane0)};
  }
  double Lane0() const
  {
    return _mm_cvtsd_f64(v);
  }
  double Lane1() const
  {
    return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v));
  }
  friend DoublePair operator+(DoublePair a, DoublePair b)
  {
    return {_mm_add_pd(a.v, b.v)};
  }
  friend DoublePair operator*(DoublePair a, DoublePair b)
  {
    return {_mm_mul_pd(a.v, b.v)};
  }
#else
  double l0;
  double l1;

  static DoublePair Splat(double x)
  {
    return {x, x};
  }
  static DoublePair Of(double lane0, double lane1)
  {
    return {lane0, lane1};
  }
  double Lane0() const
  {
    return l0;
  }
  double Lane1() const
  {
    return l1;
  }
  friend DoublePair operator+(DoublePair a, DoublePair b)
  {
    return {a.l0 + b.l0, a.l1 + b.l1};
  }
  friend DoublePair operator*(DoublePair a, DoublePair b)
  {
    return {a.l0 * b.l0, a.l1 * b.l1};
  }
#endif
};

// Runs one stage over two interleaved channels in direct form II, in place, gliding the coefficients
// linearly from the stage's previous set to its current set over the block. The glide runs when any of
// the five coefficients changed since the last block; it ends exactly on the current set, which then
// becomes the previous set. history[0] belongs to channel 1, history[1] to channel 0. Frame i of the
// block starts at samples + i * frameStep. Sample is double or float; all arithmetic is in double.
template <typename Sample>
void RunGlideStage(CascadeStage& stage, CascadeHistory* history, Sample* samples, uint64_t count,
                   std::ptrdiff_t frameStep)
{
  if (count == 0)
    return;

  const double start[5] = {stage.prevA1, stage.prevA2, stage.prevB0, stage.prevB1, stage.prevB2};
  const double target[5] = {stage.a1, stage.a2, stage.b0, stage.b1, stage.b2};
  bool glides = false;
  for (int j = 0; j < 5; ++j)
    glides = glides || !(start[j] == target[j]);

  double running[5];
  double step[5];
  const double frames = static_cast<double>(count);
  for (int j = 0; j < 5; ++j)
  {
    running[j] = glides ? start[j] : target[j];
    step[j] = glides ? (target[j] - start[j]) / frames : 0.0;
  }

  const DoublePair inputOffset = DoublePair::Splat(kAntiDenormalInput);
  const DoublePair stateOffset = DoublePair::Splat(kAntiDenormal);
  DoublePair w1 = DoublePair::Of(history[1].h0, history[0].h0);
  DoublePair w2 = DoublePair::Of(history[1].h1, history[0].h1);
  DoublePair w3 = DoublePair::Of(history[1].h2, history[0].h2);

  Sample* frame = samples;
  for (uint64_t i = 0; i < count; ++i, frame += frameStep)
  {
    if (glides)
    {
      for (int j = 0; j < 5; ++j)
        running[j] += step[j];
      // The last frame lands on the design itself, not on the sum of rounded steps.
      if (i + 1 == count)
        for (int j = 0; j < 5; ++j)
          running[j] = target[j];
    }
    const DoublePair a1 = DoublePair::Splat(running[0]);
    const DoublePair a2 = DoublePair::Splat(running[1]);
    const DoublePair b0 = DoublePair::Splat(running[2]);
    const DoublePair b1 = DoublePair::Splat(running[3]);
    const DoublePair b2 = DoublePair::Splat(running[4]);

    const DoublePair x = DoublePair::Of(static_cast<double>(frame[0]), static_cast<double>(frame[1]));
    const DoublePair w = ((x + inputOffset) + (a2 * w2 + a1 * w1)) + stateOffset;
    const DoublePair y = (b2 * w2 + b1 * w1) + b0 * w;
    w3 = w2;
    w2 = w1;
    w1 = w;
    frame[0] = static_cast<Sample>(y.Lane0());
    frame[1] = static_cast<Sample>(y.Lane1());
  }

  history[0].h2 = w3.Lane1();
  history[1].h2 = w3.Lane0();
  history[0].h1 = w2.Lane1();
  history[1].h1 = w2.Lane0();
  history[0].h0 = w1.Lane1();
  history[1].h0 = w1.Lane0();

  stage.prevA1 = running[0];
  stage.prevA2 = running[1];
  stage.prevB0 = running[2];
  stage.prevB1 = running[3];
  stage.prevB2 = running[4];
}

} // namespace DspOld
