#include "engine/AnalogStage.h"

#include "engine/Decibels.h"
#include "engine/SampleGuard.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>

#if defined(__SSE2__) || defined(_M_X64)
#define TARVIK_ANALOG_STAGE_SSE2 1
#include "engine/Sse2Pair.h"

#include <emmintrin.h>
#endif

// The stereo loop is compiled a second time for processors with AVX2 (see FramePairs below), chosen by the
// processor's answer at load.
#if defined(TARVIK_ANALOG_STAGE_SSE2) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TARVIK_ANALOG_STAGE_AVX2 1
#include "dsp/ProcessorFeatures.h"

#include <immintrin.h>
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
    shelves[s].Setup(kShelves[s].cornerHz / shelfRate, kShelves[s].gainDb, kShelves[s].slope);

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

// Both stages' hiss generator words, the left stage's in lane 0 and the right one's in lane 1, and back.
__m128i NoiseWords(uint32_t left, uint32_t right) noexcept
{
  return _mm_setr_epi32(static_cast<int>(left), static_cast<int>(right), 0, 0);
}

void SaveNoise(__m128i s1, __m128i s2, AnalogStage& left, AnalogStage& right) noexcept
{
  left.noiseState.s1 = static_cast<uint32_t>(_mm_cvtsi128_si32(s1));
  right.noiseState.s1 = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(s1, 1)));
  left.noiseState.s2 = static_cast<uint32_t>(_mm_cvtsi128_si32(s2));
  right.noiseState.s2 = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(s2, 1)));
}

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

#ifdef TARVIK_ANALOG_STAGE_AVX2
namespace
{
#define TARVIK_ANALOG_STAGE_AVX2_INLINE [[gnu::target("avx2"), gnu::always_inline]] inline

// Two consecutive frames of both stages in the four lanes of one vector: left i, right i, left i + 1,
// right i + 1. The steps that depend only on their own sample run on all four lanes at once; only the
// blockers' feedback and the hiss generator step frame by frame.
TARVIK_ANALOG_STAGE_AVX2_INLINE __m256d Lanes(double left, double right) noexcept
{
  return _mm256_setr_pd(left, right, left, right);
}

TARVIK_ANALOG_STAGE_AVX2_INLINE __m256d Join(__m128d first, __m128d second) noexcept
{
  return _mm256_insertf128_pd(_mm256_castpd128_pd256(first), second, 1);
}

TARVIK_ANALOG_STAGE_AVX2_INLINE __m128d FirstFrame(__m256d v) noexcept
{
  return _mm256_castpd256_pd128(v);
}

TARVIK_ANALOG_STAGE_AVX2_INLINE __m128d SecondFrame(__m256d v) noexcept
{
  return _mm256_extractf128_pd(v, 1);
}

TARVIK_ANALOG_STAGE_AVX2_INLINE __m256d LoadFrames(const double* left, const double* right) noexcept
{
  const __m128d l = _mm_loadu_pd(left);
  const __m128d r = _mm_loadu_pd(right);
  return Join(_mm_unpacklo_pd(l, r), _mm_unpackhi_pd(l, r));
}

TARVIK_ANALOG_STAGE_AVX2_INLINE void StoreFrames(double* left, double* right, __m256d v) noexcept
{
  const __m128d first = FirstFrame(v);
  const __m128d second = SecondFrame(v);
  _mm_storeu_pd(left, _mm_unpacklo_pd(first, second));
  _mm_storeu_pd(right, _mm_unpackhi_pd(first, second));
}

TARVIK_ANALOG_STAGE_AVX2_INLINE __m256d Abs(__m256d v) noexcept
{
  return _mm256_andnot_pd(_mm256_set1_pd(-0.0), v);
}

TARVIK_ANALOG_STAGE_AVX2_INLINE __m256d Select(__m256d mask, __m256d ifSet, __m256d otherwise) noexcept
{
  return _mm256_or_pd(_mm256_and_pd(mask, ifSet), _mm256_andnot_pd(mask, otherwise));
}

// Sse2Pair::GuardedSample on four lanes.
TARVIK_ANALOG_STAGE_AVX2_INLINE __m256d GuardedSamples(__m256d x) noexcept
{
  const __m256d finite =
      _mm256_and_pd(x, _mm256_cmp_pd(Abs(x), _mm256_set1_pd(std::numeric_limits<double>::max()), _CMP_LE_OS));
  return _mm256_min_pd(_mm256_max_pd(finite, _mm256_set1_pd(-kLargestSample)),
                       _mm256_set1_pd(kLargestSample));
}

// CurvePair on four lanes.
TARVIK_ANALOG_STAGE_AVX2_INLINE __m256d Curves(__m256d x) noexcept
{
  const __m256d v = _mm256_min_pd(_mm256_set1_pd(1e3), _mm256_max_pd(_mm256_set1_pd(-1e3), x));
  const __m256d a = Abs(v);
  const __m256d v2 = _mm256_mul_pd(v, v);
  const __m256d inner =
      _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(0.0139332362248817), _mm256_mul_pd(v2, v2)),
                    _mm256_set1_pd(0.757118539838817));
  const __m256d sum =
      _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(a, a), a), inner), a),
                    _mm256_set1_pd(0.773062670268356));
  const __m256d n = _mm256_mul_pd(v, sum);
  return _mm256_div_pd(n, _mm256_add_pd(Abs(n), _mm256_set1_pd(0.795956503022967)));
}

// The left and right stages' blockers over two frames: Feed forms the feed-forward sums of both frames at
// once, Feedback then adds the feedback, which waits on the frame before, one frame after the other. The
// sums are grouped as DcBlocker::Step groups them.
struct DcBlockerFrames
{
  TARVIK_ANALOG_STAGE_AVX2_INLINE DcBlockerFrames(const AnalogStage::DcBlocker& l,
                                                  const AnalogStage::DcBlocker& r) noexcept
      : a0(Lanes(l.a0, r.a0)), a1(Lanes(l.a1, r.a1)), b(_mm_setr_pd(l.b, r.b)), lastIn(Lanes(l.x1, r.x1)),
        y1(_mm_setr_pd(l.y1, r.y1))
  {
  }
  TARVIK_ANALOG_STAGE_AVX2_INLINE __m256d Feed(__m256d x) noexcept
  {
    const __m256d in = _mm256_add_pd(x, _mm256_set1_pd(1e-25));
    // each frame's input before it: the last frame's of the previous pair, then this pair's first
    const __m256d before = _mm256_permute2f128_pd(lastIn, in, 0x21);
    lastIn = in;
    return _mm256_add_pd(_mm256_mul_pd(a0, in), _mm256_mul_pd(a1, before));
  }
  TARVIK_ANALOG_STAGE_AVX2_INLINE __m256d Feedback(__m256d feed) noexcept
  {
    const __m128d first = _mm_add_pd(FirstFrame(feed), _mm_mul_pd(b, y1));
    const __m128d second = _mm_add_pd(SecondFrame(feed), _mm_mul_pd(b, first));
    y1 = second;
    return Join(first, second);
  }
  TARVIK_ANALOG_STAGE_AVX2_INLINE void Save(AnalogStage::DcBlocker& l,
                                            AnalogStage::DcBlocker& r) const noexcept
  {
    const __m128d x1 = SecondFrame(lastIn);
    l.x1 = _mm_cvtsd_f64(x1);
    r.x1 = _mm_cvtsd_f64(_mm_unpackhi_pd(x1, x1));
    l.y1 = _mm_cvtsd_f64(y1);
    r.y1 = _mm_cvtsd_f64(_mm_unpackhi_pd(y1, y1));
  }
  __m256d a0, a1;
  __m128d b;
  __m256d lastIn; // the last frame's inputs in the upper lanes
  __m128d y1;
};

// The frames of ProcessNormalPair two at a time, as far as they pair up; returns how many it took. Each
// pair's chain of steps is long (the curve's division among them) and holds many operations, so in one
// loop the processor could not overlap enough pairs to keep busy. The steps run instead in three passes
// over a stretch of frames: the recursive ones (the blockers' feedback) in short loops of their own, the
// rest, the curve and the hiss, in a loop whose pairs do not wait on each other.
template <bool kOff, bool kHiss>
[[gnu::target("avx2")]] std::size_t FramePairs(AnalogStage& left, AnalogStage& right, double leftGain,
                                               double rightGain, double* leftSamples, double* rightSamples,
                                               std::size_t count) noexcept
{
  // Short stretches measured fastest: the passes' loops then overlap at their ends as well.
  constexpr std::size_t kStretchPairs = 8;
  const std::size_t frames = count - count % 2;
  const __m256d toHeadroom = Lanes(1.0 / left.levelGain, 1.0 / right.levelGain);
  const __m256d level = Lanes(left.levelGain, right.levelGain);
  const __m256d gain = Lanes(leftGain, rightGain);
  const __m256d hissAmount = Lanes(left.hissLevel, right.hissLevel);
  const __m128 scale = _mm_setr_ps(left.noiseScale, right.noiseScale, left.noiseScale, right.noiseScale);
  DcBlockerFrames first(left.dcBlocker1, right.dcBlocker1);
  DcBlockerFrames second(left.dcBlocker2, right.dcBlocker2);
  __m128i s1 = NoiseWords(left.noiseState.s1, right.noiseState.s1);
  __m128i s2 = NoiseWords(left.noiseState.s2, right.noiseState.s2);
  __m256d work[kStretchPairs];
  for (std::size_t start = 0; start < frames; start += 2 * kStretchPairs)
  {
    const std::size_t pairs = std::min(kStretchPairs, (frames - start) / 2);
    double* const l = leftSamples + start;
    double* const r = rightSamples + start;
    for (std::size_t k = 0; k < pairs; ++k)
    {
      const __m256d x = _mm256_mul_pd(GuardedSamples(LoadFrames(l + 2 * k, r + 2 * k)), toHeadroom);
      work[k] = _mm256_mul_pd(gain, first.Feedback(first.Feed(x)));
    }
    for (std::size_t k = 0; k < pairs; ++k)
    {
      __m256d x = work[k];
      if constexpr (!kOff)
      {
        const __m256d one = _mm256_set1_pd(1.0);
        const __m256d minusOne = _mm256_set1_pd(-1.0);
        const __m256d curved = Select(_mm256_cmp_pd(x, minusOne, _CMP_LT_OS), minusOne, Curves(x));
        x = Select(_mm256_cmp_pd(x, one, _CMP_GT_OS), one, curved);
      }
      if constexpr (kHiss)
      {
        s1 = _mm_xor_si128(s1, s2);
        const __m128i firstWords = s2;
        s2 = _mm_add_epi32(s2, s1);
        s1 = _mm_xor_si128(s1, s2);
        const __m128i words = _mm_unpacklo_epi64(firstWords, s2);
        s2 = _mm_add_epi32(s2, s1);
        const __m128 noise = _mm_mul_ps(_mm_cvtepi32_ps(words), scale);
        x = _mm256_add_pd(x, _mm256_mul_pd(_mm256_cvtps_pd(noise), hissAmount));
      }
      work[k] = second.Feed(x);
    }
    for (std::size_t k = 0; k < pairs; ++k)
    {
      __m256d x = _mm256_mul_pd(second.Feedback(work[k]), level);
      if constexpr (!kOff)
      {
        const __m256d pointFive = _mm256_set1_pd(0.5);
        const __m256d half = _mm256_mul_pd(x, pointFive);
        x = _mm256_sub_pd(Abs(_mm256_add_pd(half, pointFive)), Abs(_mm256_sub_pd(half, pointFive)));
      }
      StoreFrames(l + 2 * k, r + 2 * k, x);
    }
  }
  first.Save(left.dcBlocker1, right.dcBlocker1);
  second.Save(left.dcBlocker2, right.dcBlocker2);
  SaveNoise(s1, s2, left, right);
  return frames;
}
} // namespace
#endif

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
    done = FramePairs<kOff, kHiss>(left, right, leftGain, rightGain, leftSamples, rightSamples, count);
#endif
  const __m128d toHeadroom = _mm_set_pd(1.0 / right.levelGain, 1.0 / left.levelGain);
  const __m128d level = _mm_set_pd(right.levelGain, left.levelGain);
  const __m128d gain = _mm_set_pd(rightGain, leftGain);
  const __m128d hissAmount = _mm_set_pd(right.hissLevel, left.hissLevel);
  const __m128 scale = _mm_set_ps(0.0f, 0.0f, right.noiseScale, left.noiseScale);
  DcBlockerPair first(left.dcBlocker1, right.dcBlocker1);
  DcBlockerPair second(left.dcBlocker2, right.dcBlocker2);
  __m128i s1 = NoiseWords(left.noiseState.s1, right.noiseState.s1);
  __m128i s2 = NoiseWords(left.noiseState.s2, right.noiseState.s2);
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
  SaveNoise(s1, s2, left, right);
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
