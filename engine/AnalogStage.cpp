#include "engine/AnalogStage.h"

#include "engine/Decibels.h"
#include "engine/SampleGuard.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#if defined(__SSE2__) || defined(_M_X64)
#define TARVIK_ANALOG_STAGE_SSE2 1
#include "engine/Sse2Pair.h"

#include <emmintrin.h>
#endif

#ifdef TARVIK_ANALOG_STAGE_SSE2
#include "engine/AnalogStageStereoLanes.h"
#endif
#ifdef TARVIK_ANALOG_STAGE_AVX2
#include "dsp/ProcessorFeatures.h"
#endif

namespace
{

// Shelf pairs of the emphasis pass: boosts before the curve, the matching cuts after it.
struct ShelfDesign
{
  double cornerHz;
  double gainDb;
  double slope;
};
constexpr ShelfDesign kShelves[4] = {
    {120.0, 10.0, 1.4}, {850.0, 6.0, 0.4}, {120.0, -10.0, 1.4}, {850.0, -6.0, 0.4}};

// Mode 1 runs the curve around 0.5, where it is lopsided; the offset brings silence back to 0 and the
// gain restores the level.
constexpr double kShiftedCurveOffset = 0.07576568547998053;
constexpr double kShiftedCurveGain = 1.25458;


double DrawComponentOffset()
{
  return (std::rand() % 20 - 9) / 100.0;
}

} // namespace

// ---- DC blocker ----

double AnalogStage::DcBlocker::PoleFor(double cornerHz, int rate) noexcept
{
  const float share = static_cast<float>(cornerHz) / static_cast<float>(rate);
  return std::pow(2.718281828459045, -2.0 * std::numbers::pi * static_cast<double>(share));
}

void AnalogStage::DcBlocker::SetPole(double pole) noexcept
{
  b = pole;
  a0 = (1.0 + pole) / 2.0;
  a1 = -(1.0 + pole) / 2.0;
}

void AnalogStage::DcBlocker::Run(double* samples, std::size_t count) noexcept
{
  // Works on a local copy: the block may not alias the states, and the recursion stays in registers.
  DcBlocker local = *this;
  for (std::size_t i = 0; i < count; ++i)
    samples[i] = local.Step(samples[i]);
  x1 = local.x1;
  y1 = local.y1;
}

// ---- valve ----

void AnalogStage::ValveModel::Design() noexcept
{
  recordIndex = 0;
  record = GetAnalogValveTable().index[recordIndex];
  lowPassF = DcBlocker::PoleFor(record->cornerHz, valveRate);
  outputBlocker.SetPole(DcBlocker::PoleFor(10.0, valveRate));
  inputBias = 1.205726;
  outputOffset = 350.0;
  ratioNumerator = 100000.0;
  ratioDenominator = 820.0;
}

void AnalogStage::ValveModel::Clear() noexcept
{
  lowPassState = 0.0;
  output = 0.0;
  outputBlocker.Clear();
}

double AnalogStage::ValveModel::Step(double x) noexcept
{
  lowPassState = (1.0 - lowPassF) * (x + 1e-25) + lowPassF * lowPassState;
  const double plate = record->Lookup(lowPassState - inputBias);
  // The plate's swing around its quiescent voltage: supply minus the drop of the bias current.
  const double swing = ratioNumerator / ratioDenominator * inputBias - outputOffset + plate;
  output = outputBlocker.Step(swing);
  return output;
}

// ---- stage ----

AnalogStage::AnalogStage() : AnalogStage(DrawComponentOffset()) {}

AnalogStage::AnalogStage(double offset) : componentOffset(offset)
{
  // Designed for the default rate at once, so that a stage is usable before its first SetSampleRate.
  SetSampleRate(sampleRate);
}

void AnalogStage::SetSampleRate(int rate) noexcept
{
  if (rate <= 0)
    return;
  sampleRate = rate;
  shelfRate = rate;
  for (std::size_t s = 0; s < shelves.size(); ++s)
  {
    // A corner at or above the Nyquist frequency has no design at this rate (the formulas would give an
    // unstable filter): that shelf passes the signal unchanged.
    const double frequency = kShelves[s].cornerHz / shelfRate;
    if (frequency < 0.5)
      shelves[s].Setup(frequency, kShelves[s].gainDb, kShelves[s].slope);
    else
      shelves[s].SetPassThrough();
  }

  valve.Design();
  DesignLevel();
}

void AnalogStage::DesignLevel() noexcept
{
  designedDrive = drive;
  designedHeadroomDb = headroomDb;
  designedComponentOffset = componentOffset;
  const double corner = 80.0 * drive + 5.0 * componentOffset + 3.0;
  const double pole = DcBlocker::PoleFor(corner, sampleRate);
  dcBlocker1.SetPole(pole);
  dcBlocker2.SetPole(pole);
  levelGain = Decibels::lin(-0.5 * drive * headroomDb + headroomDb);
}

void AnalogStage::DesignLevelIfChanged() noexcept
{
  if (drive != designedDrive || headroomDb != designedHeadroomDb || componentOffset != designedComponentOffset)
    DesignLevel();
}

void AnalogStage::Reset() noexcept
{
  dcBlocker1.Clear();
  dcBlocker2.Clear();
  valve.Clear();
  for (auto& shelf : shelves)
    shelf.Clear();
  noiseState = NoiseState{};
}

void AnalogStage::Process(double* samples, int count) noexcept
{
  if (samples == nullptr || count <= 0)
    return;
  DesignLevelIfChanged();
  const std::size_t n = static_cast<std::size_t>(count);
  const bool off = analogOff.load(std::memory_order_relaxed);
  const bool hiss = hissOn.load(std::memory_order_relaxed);
  const double gain = stageGain.load(std::memory_order_relaxed);

  if (mode == 0)
  {
    if (off)
      hiss ? ProcessNormal<true, true>(samples, n, gain) : ProcessNormal<true, false>(samples, n, gain);
    else
      hiss ? ProcessNormal<false, true>(samples, n, gain) : ProcessNormal<false, false>(samples, n, gain);
    return;
  }

  // The recursive filters would keep a NaN or an infinity for ever, and carry an absurd value for
  // seconds: see GuardedSample.
  const double toHeadroom = 1.0 / levelGain;
  for (std::size_t i = 0; i < n; ++i)
    samples[i] = GuardedSample(samples[i]) * toHeadroom;

  dcBlocker1.Run(samples, n);

  switch (mode)
  {
  case 1:
    if (!off)
      Emphasis(samples, n);
    for (std::size_t i = 0; i < n; ++i)
    {
      double x = gain * samples[i];
      if (!off)
      {
        const double u = 0.5 * x + 0.5;
        const double v = u > 1.0 ? 1.0 : (u < -1.0 ? -1.0 : Curve(u));
        x = 2.0 * v - 1.0 + kShiftedCurveOffset;
      }
      samples[i] = x;
    }
    for (std::size_t i = 0; i < n; ++i)
      samples[i] *= kShiftedCurveGain;
    break;
  case 2:
    if (!off)
      Emphasis(samples, n);
    for (std::size_t i = 0; i < n; ++i)
    {
      double x = gain * samples[i];
      if (!off)
        x = valve.Step(5.0 * x) / -350.0;
      samples[i] = x;
    }
    break;
  default:
    break;
  }

  if (hiss)
    AddHiss(samples, n);

  dcBlocker2.Run(samples, n);

  for (std::size_t i = 0; i < n; ++i)
    samples[i] *= levelGain;

  if (!off)
    for (std::size_t i = 0; i < n; ++i)
    {
      const double half = samples[i] / 2.0;
      samples[i] = std::abs(half + 0.5) - std::abs(half - 0.5);
    }
}

// Mode 0's steps, each of which depends only on its own sample and its own filter's past, run as one pass:
// every sample goes through exactly the operations of the step-by-step form, in the same order, so the
// samples are the same, but the block is read and written once and the two blockers' recursions overlap.
template <bool kOff, bool kHiss>
void AnalogStage::ProcessNormal(double* samples, std::size_t count, double gain) noexcept
{
  const double toHeadroom = 1.0 / levelGain;
  const double level = levelGain;
  DcBlocker first = dcBlocker1;
  DcBlocker second = dcBlocker2;
  uint32_t s1 = noiseState.s1;
  uint32_t s2 = noiseState.s2;
  const float scale = noiseScale;
  const double hissAmount = hissLevel;
  for (std::size_t i = 0; i < count; ++i)
  {
    double x = first.Step(GuardedSample(samples[i]) * toHeadroom);
    x = gain * x;
    if constexpr (!kOff)
      x = x > 1.0 ? 1.0 : (x < -1.0 ? -1.0 : Curve(x)); // a step at +-1: c(1) is about 0.76
    if constexpr (kHiss)
    {
      s1 ^= s2;
      const float noise = static_cast<float>(static_cast<int32_t>(s2)) * scale;
      x += static_cast<double>(noise) * hissAmount;
      s2 += s1;
    }
    x = second.Step(x) * level;
    if constexpr (!kOff)
    {
      const double half = x / 2.0; // exact, as is the pair's x x 0.5
      x = std::abs(half + 0.5) - std::abs(half - 0.5);
    }
    samples[i] = x;
  }
  dcBlocker1.x1 = first.x1;
  dcBlocker1.y1 = first.y1;
  dcBlocker2.x1 = second.x1;
  dcBlocker2.y1 = second.y1;
  noiseState.s1 = s1;
  noiseState.s2 = s2;
}

void AnalogStage::ProcessStereo(AnalogStage& left, AnalogStage& right, double* leftSamples, double* rightSamples,
                                int count) noexcept
{
#ifdef TARVIK_ANALOG_STAGE_SSE2
  const bool off = left.analogOff.load(std::memory_order_relaxed);
  const bool hiss = left.hissOn.load(std::memory_order_relaxed);
  const bool paired = &left != &right && leftSamples != nullptr && rightSamples != nullptr &&
                      leftSamples != rightSamples && left.mode == 0 && right.mode == 0 &&
                      off == right.analogOff.load(std::memory_order_relaxed) &&
                      hiss == right.hissOn.load(std::memory_order_relaxed);
  if (paired && count > 0)
  {
    left.DesignLevelIfChanged();
    right.DesignLevelIfChanged();
    const std::size_t n = static_cast<std::size_t>(count);
    if (off)
      hiss ? ProcessNormalPair<true, true>(left, right, leftSamples, rightSamples, n)
           : ProcessNormalPair<true, false>(left, right, leftSamples, rightSamples, n);
    else
      hiss ? ProcessNormalPair<false, true>(left, right, leftSamples, rightSamples, n)
           : ProcessNormalPair<false, false>(left, right, leftSamples, rightSamples, n);
    return;
  }
#endif
  left.Process(leftSamples, count);
  if (&left != &right && leftSamples != rightSamples)
    right.Process(rightSamples, count);
}

#ifdef TARVIK_ANALOG_STAGE_SSE2
namespace
{
// Two DC blockers, lane 0 the left stage's and lane 1 the right's; the same operations as DcBlocker::Step.
struct DcBlockerPair
{
  DcBlockerPair(const AnalogStage::DcBlocker& l, const AnalogStage::DcBlocker& r) noexcept
      : a0(_mm_set_pd(r.a0, l.a0)), a1(_mm_set_pd(r.a1, l.a1)), b(_mm_set_pd(r.b, l.b)), x1(_mm_set_pd(r.x1, l.x1)),
        y1(_mm_set_pd(r.y1, l.y1))
  {
  }
  __m128d Step(__m128d x) noexcept
  {
    const __m128d in = _mm_add_pd(x, _mm_set1_pd(1e-25));
    const __m128d y = _mm_add_pd(_mm_add_pd(_mm_mul_pd(a0, in), _mm_mul_pd(a1, x1)), _mm_mul_pd(b, y1));
    x1 = in;
    y1 = y;
    return y;
  }
  void Save(AnalogStage::DcBlocker& l, AnalogStage::DcBlocker& r) const noexcept
  {
    l.x1 = _mm_cvtsd_f64(x1);
    r.x1 = _mm_cvtsd_f64(_mm_unpackhi_pd(x1, x1));
    l.y1 = _mm_cvtsd_f64(y1);
    r.y1 = _mm_cvtsd_f64(_mm_unpackhi_pd(y1, y1));
  }
  __m128d a0, a1, b, x1, y1;
};

// AnalogStage::Curve on both lanes. max and min return their second operand when the other is NaN, so a NaN
// passes through the clamp as it does through std::clamp.
__m128d CurvePair(__m128d x) noexcept
{
  const __m128d v = _mm_min_pd(_mm_set1_pd(1e3), _mm_max_pd(_mm_set1_pd(-1e3), x));
  const __m128d a = Sse2Pair::Abs(v);
  const __m128d v2 = _mm_mul_pd(v, v);
  const __m128d inner = _mm_add_pd(_mm_mul_pd(_mm_set1_pd(0.0139332362248817), _mm_mul_pd(v2, v2)),
                                   _mm_set1_pd(0.757118539838817));
  const __m128d sum = _mm_add_pd(_mm_add_pd(_mm_mul_pd(_mm_mul_pd(_mm_mul_pd(a, a), a), inner), a),
                                 _mm_set1_pd(0.773062670268356));
  const __m128d n = _mm_mul_pd(v, sum);
  return _mm_div_pd(n, _mm_add_pd(Sse2Pair::Abs(n), _mm_set1_pd(0.795956503022967)));
}
} // namespace

// ProcessNormal for two stages at once, lane 0 the left one; the operations and their order are those of
// ProcessNormal, lane by lane.
template <bool kOff, bool kHiss>
void AnalogStage::ProcessNormalPair(AnalogStage& left, AnalogStage& right, double* leftSamples,
                                    double* rightSamples, std::size_t count) noexcept
{
  const double leftGain = left.stageGain.load(std::memory_order_relaxed);
  const double rightGain = right.stageGain.load(std::memory_order_relaxed);
  std::size_t done = 0;
#ifdef TARVIK_ANALOG_STAGE_AVX2
  if (kProcessorFeatures.avx2)
    done = analog_stage_stereo::FramePairs<kOff, kHiss>(left, right, leftGain, rightGain, leftSamples,
                                                        rightSamples, count);
#endif
  const __m128d toHeadroom = _mm_set_pd(1.0 / right.levelGain, 1.0 / left.levelGain);
  const __m128d level = _mm_set_pd(right.levelGain, left.levelGain);
  const __m128d gain = _mm_set_pd(rightGain, leftGain);
  const __m128d hissAmount = _mm_set_pd(right.hissLevel, left.hissLevel);
  const __m128 scale = _mm_set_ps(0.0f, 0.0f, right.noiseScale, left.noiseScale);
  DcBlockerPair first(left.dcBlocker1, right.dcBlocker1);
  DcBlockerPair second(left.dcBlocker2, right.dcBlocker2);
  __m128i s1 = analog_stage_stereo::NoiseWords(left.noiseState.s1, right.noiseState.s1);
  __m128i s2 = analog_stage_stereo::NoiseWords(left.noiseState.s2, right.noiseState.s2);
  for (std::size_t i = done; i < count; ++i)
  {
    __m128d x = _mm_set_pd(rightSamples[i], leftSamples[i]);
    x = Sse2Pair::GuardedSample(x);
    x = first.Step(_mm_mul_pd(x, toHeadroom));
    x = _mm_mul_pd(gain, x);
    if constexpr (!kOff)
    {
      const __m128d one = _mm_set1_pd(1.0);
      const __m128d minusOne = _mm_set1_pd(-1.0);
      const __m128d curved = Sse2Pair::Select(_mm_cmplt_pd(x, minusOne), minusOne, CurvePair(x));
      x = Sse2Pair::Select(_mm_cmpgt_pd(x, one), one, curved);
    }
    if constexpr (kHiss)
    {
      s1 = _mm_xor_si128(s1, s2);
      const __m128 noise = _mm_mul_ps(_mm_cvtepi32_ps(s2), scale);
      x = _mm_add_pd(x, _mm_mul_pd(_mm_cvtps_pd(noise), hissAmount));
      s2 = _mm_add_epi32(s2, s1);
    }
    x = _mm_mul_pd(second.Step(x), level);
    if constexpr (!kOff)
    {
      const __m128d half = _mm_mul_pd(x, _mm_set1_pd(0.5));
      const __m128d pointFive = _mm_set1_pd(0.5);
      x = _mm_sub_pd(Sse2Pair::Abs(_mm_add_pd(half, pointFive)),
                     Sse2Pair::Abs(_mm_sub_pd(half, pointFive)));
    }
    _mm_store_sd(leftSamples + i, x);
    _mm_storeh_pd(rightSamples + i, x);
  }
  first.Save(left.dcBlocker1, right.dcBlocker1);
  second.Save(left.dcBlocker2, right.dcBlocker2);
  analog_stage_stereo::SaveNoise(s1, s2, left, right);
}
#endif

void AnalogStage::Emphasis(double* samples, std::size_t count) noexcept
{
  shelves[0].Process(count, samples, 0);
  shelves[1].Process(count, samples, 0);
  for (std::size_t i = 0; i < count; ++i)
    samples[i] = Curve(samples[i]);
  shelves[2].Process(count, samples, 0);
  shelves[3].Process(count, samples, 0);
}

void AnalogStage::AddHiss(double* samples, std::size_t count) noexcept
{
  uint32_t s1 = noiseState.s1;
  uint32_t s2 = noiseState.s2;
  for (std::size_t i = 0; i < count; ++i)
  {
    s1 ^= s2;
    // The word meets the single-precision scale first, so it is rounded to single precision; only then
    // does the double-precision level apply.
    const float noise = static_cast<float>(static_cast<int32_t>(s2)) * noiseScale;
    samples[i] += static_cast<double>(noise) * hissLevel;
    s2 += s1;
  }
  noiseState.s1 = s1;
  noiseState.s2 = s2;
}
