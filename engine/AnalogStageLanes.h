#pragma once

// Mode 0's per-sample work of the analog stage, written once over a lane type of Lanes.h, for
// AnalogStage.cpp alone: NormalSteps, the steps of a frame that depend only on its own sample; HissWords,
// each lane's hiss generator; AnalogStage::NormalKernel, a whole frame on double (one stage) or LanePair (a
// stereo pair's two stages side by side); and, where the build can compile AVX2 code, FramePairs, the loop
// that carries two frames of both stages in the four lanes of a LaneQuad. Every lane does what the
// per-stage Process does, in the same order, so every path gives its samples bit for bit.
#include "engine/AnalogStage.h"
#include "engine/Lanes.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace analog_stage_lanes
{
// The steps of a frame that depend only on its own sample, with each lane's settings.
template <typename V, bool kOff, bool kHiss> struct NormalSteps
{
  V toHeadroom;
  V gain;
  V hissAmount;
  V level;

  // Into the headroom range; input is guarded as GuardedSample says.
  [[gnu::always_inline]] V Input(V x) const noexcept
  {
    return Lanes::Held(Lanes::FiniteOrZero(x)) * toHeadroom;
  }

  // Between the blockers: the stage gain, the curve with its step at +-1 (c(1) is about 0.76), and the
  // hiss (noise is the generator's next value, taken only with kHiss).
  [[gnu::always_inline]] V Middle(V x, V noise) const noexcept
  {
    using namespace Lanes;
    x = gain * x;
    if constexpr (!kOff)
    {
      // One lane takes the curve only where it needs it, in branches: written with Select, the compiler
      // adds the selections to the branches, and one stage runs 15 % slower. Several lanes compute the
      // curve and select lane by lane.
      if constexpr (Lanes::kCount<V> == 1)
        x = x > 1.0 ? 1.0 : (x < -1.0 ? -1.0 : AnalogStage::CurveOf(x));
      else
        x = Select(x > 1.0, V(1.0), Select(x < -1.0, V(-1.0), AnalogStage::CurveOf(x)));
    }
    if constexpr (kHiss)
      x = x + noise * hissAmount;
    return x;
  }

  // Back to the level, clipped at full scale (x x 0.5 is exact).
  [[gnu::always_inline]] V Output(V x) const noexcept
  {
    using namespace Lanes;
    x = x * level;
    if constexpr (!kOff)
    {
      const V half = x * 0.5;
      x = Abs(half + 0.5) - Abs(half - 0.5);
    }
    return x;
  }
};

// The hiss generator of each lane's stage. Each word meets the single-precision scale first, so it is
// rounded to single precision; only then does the double-precision level apply.
template <typename V> struct HissWords;

template <> struct HissWords<double>
{
  explicit HissWords(const std::array<AnalogStage*, 1>& stages) noexcept
      : s1(stages[0]->noiseState.s1), s2(stages[0]->noiseState.s2), scale(stages[0]->noiseScale)
  {
  }
  double Next() noexcept
  {
    s1 ^= s2;
    const float noise = static_cast<float>(static_cast<int32_t>(s2)) * scale;
    s2 += s1;
    return static_cast<double>(noise);
  }
  void Save(const std::array<AnalogStage*, 1>& stages) const noexcept
  {
    stages[0]->noiseState.s1 = s1;
    stages[0]->noiseState.s2 = s2;
  }
  uint32_t s1, s2;
  float scale;
};

#ifdef TARVIK_LANE_PAIR
// Both stages' words, the left stage's in lane 0 and the right one's in lane 1.
inline __m128i NoiseWords(uint32_t left, uint32_t right) noexcept
{
  return _mm_setr_epi32(static_cast<int>(left), static_cast<int>(right), 0, 0);
}

inline void SaveNoise(__m128i s1, __m128i s2, AnalogStage& left, AnalogStage& right) noexcept
{
  left.noiseState.s1 = static_cast<uint32_t>(_mm_cvtsi128_si32(s1));
  right.noiseState.s1 = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(s1, 1)));
  left.noiseState.s2 = static_cast<uint32_t>(_mm_cvtsi128_si32(s2));
  right.noiseState.s2 = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(s2, 1)));
}

template <> struct HissWords<Lanes::LanePair>
{
  explicit HissWords(const std::array<AnalogStage*, 2>& stages) noexcept
      : s1(NoiseWords(stages[0]->noiseState.s1, stages[1]->noiseState.s1)),
        s2(NoiseWords(stages[0]->noiseState.s2, stages[1]->noiseState.s2)),
        scale(_mm_setr_ps(stages[0]->noiseScale, stages[1]->noiseScale, 0.0f, 0.0f))
  {
  }
  Lanes::LanePair Next() noexcept
  {
    s1 = _mm_xor_si128(s1, s2);
    const __m128 noise = _mm_mul_ps(_mm_cvtepi32_ps(s2), scale);
    s2 = _mm_add_epi32(s2, s1);
    return Lanes::LanePair(_mm_cvtps_pd(noise));
  }
  void Save(const std::array<AnalogStage*, 2>& stages) const noexcept
  {
    SaveNoise(s1, s2, *stages[0], *stages[1]);
  }
  __m128i s1, s2;
  __m128 scale;
};
#endif
} // namespace analog_stage_lanes

// A frame of mode 0 on every lane, each lane its own stage's. The stages' settings and states are copied
// into locals once per block (the samples might otherwise alias them), so that the states stay in registers
// from frame to frame.
template <typename V, bool kOff, bool kHiss> class AnalogStage::NormalKernel
{
public:
  static constexpr int kLanes = Lanes::kCount<V>;
  using Stages = std::array<AnalogStage*, kLanes>;

  NormalKernel(const Stages& lanes, const std::array<double, kLanes>& gains) noexcept
      : stages(lanes), steps{Each([&](AnalogStage& s) { return 1.0 / s.levelGain; }),
                             Lanes::Each<V>([&](int lane) { return gains[static_cast<std::size_t>(lane)]; }),
                             Each([](AnalogStage& s) { return s.hissLevel; }),
                             Each([](AnalogStage& s) { return s.levelGain; })},
        first(Blocker(&AnalogStage::dcBlocker1)), second(Blocker(&AnalogStage::dcBlocker2)), words(lanes)
  {
  }

  [[gnu::always_inline]] V Step(V x) noexcept
  {
    x = first.Step(steps.Input(x));
    V noise = 0.0;
    if constexpr (kHiss)
      noise = words.Next();
    return steps.Output(second.Step(steps.Middle(x, noise)));
  }

  // Gives every lane's state back to its stage.
  void Save() const noexcept
  {
    for (int lane = 0; lane < kLanes; ++lane)
    {
      AnalogStage& stage = *stages[static_cast<std::size_t>(lane)];
      stage.dcBlocker1.x1 = Lanes::Lane(first.x1, lane);
      stage.dcBlocker1.y1 = Lanes::Lane(first.y1, lane);
      stage.dcBlocker2.x1 = Lanes::Lane(second.x1, lane);
      stage.dcBlocker2.y1 = Lanes::Lane(second.y1, lane);
    }
    words.Save(stages);
  }

private:
  template <typename F> V Each(F value) const noexcept
  {
    return Lanes::Each<V>([&](int lane) { return value(*stages[static_cast<std::size_t>(lane)]); });
  }
  DcBlockerOf<V> Blocker(DcBlocker AnalogStage::*member) const noexcept
  {
    DcBlockerOf<V> b;
    b.a0 = Each([&](AnalogStage& s) { return (s.*member).a0; });
    b.a1 = Each([&](AnalogStage& s) { return (s.*member).a1; });
    b.b = Each([&](AnalogStage& s) { return (s.*member).b; });
    b.x1 = Each([&](AnalogStage& s) { return (s.*member).x1; });
    b.y1 = Each([&](AnalogStage& s) { return (s.*member).y1; });
    return b;
  }

  Stages stages;
  analog_stage_lanes::NormalSteps<V, kOff, kHiss> steps;
  DcBlockerOf<V> first;
  DcBlockerOf<V> second;
  analog_stage_lanes::HissWords<V> words;
};

#ifdef TARVIK_LANE_QUAD
namespace analog_stage_lanes
{
#define TARVIK_ANALOG_STAGE_AVX2 [[gnu::target("avx2")]]

// Two consecutive frames of both stages in the four lanes of a LaneQuad: left i, right i, left i + 1,
// right i + 1. The steps that depend only on their own sample run on all four lanes at once; only the
// blockers' feedback and the hiss generator step frame by frame.
TARVIK_ANALOG_STAGE_AVX2 inline Lanes::LaneQuad Frames(double left, double right) noexcept
{
  return Lanes::LaneQuad(_mm256_setr_pd(left, right, left, right));
}

TARVIK_ANALOG_STAGE_AVX2 inline Lanes::LaneQuad Join(Lanes::LanePair first, Lanes::LanePair second) noexcept
{
  return Lanes::LaneQuad(_mm256_insertf128_pd(_mm256_castpd128_pd256(first.v), second.v, 1));
}

TARVIK_ANALOG_STAGE_AVX2 inline Lanes::LanePair FirstFrame(Lanes::LaneQuad v) noexcept
{
  return Lanes::LanePair(_mm256_castpd256_pd128(v.v));
}

TARVIK_ANALOG_STAGE_AVX2 inline Lanes::LanePair SecondFrame(Lanes::LaneQuad v) noexcept
{
  return Lanes::LanePair(_mm256_extractf128_pd(v.v, 1));
}

TARVIK_ANALOG_STAGE_AVX2 inline Lanes::LaneQuad LoadFrames(const double* left, const double* right) noexcept
{
  const __m128d l = _mm_loadu_pd(left);
  const __m128d r = _mm_loadu_pd(right);
  return Join(Lanes::LanePair(_mm_unpacklo_pd(l, r)), Lanes::LanePair(_mm_unpackhi_pd(l, r)));
}

TARVIK_ANALOG_STAGE_AVX2 inline void StoreFrames(double* left, double* right, Lanes::LaneQuad v) noexcept
{
  const __m128d first = FirstFrame(v).v;
  const __m128d second = SecondFrame(v).v;
  _mm_storeu_pd(left, _mm_unpacklo_pd(first, second));
  _mm_storeu_pd(right, _mm_unpackhi_pd(first, second));
}

// Both stages' words for two frames at a time.
template <> struct HissWords<Lanes::LaneQuad>
{
  TARVIK_ANALOG_STAGE_AVX2 explicit HissWords(const std::array<AnalogStage*, 2>& stages) noexcept
      : s1(NoiseWords(stages[0]->noiseState.s1, stages[1]->noiseState.s1)),
        s2(NoiseWords(stages[0]->noiseState.s2, stages[1]->noiseState.s2)),
        scale(_mm_setr_ps(stages[0]->noiseScale, stages[1]->noiseScale, stages[0]->noiseScale,
                          stages[1]->noiseScale))
  {
  }
  TARVIK_ANALOG_STAGE_AVX2 Lanes::LaneQuad Next() noexcept
  {
    s1 = _mm_xor_si128(s1, s2);
    const __m128i firstWords = s2;
    s2 = _mm_add_epi32(s2, s1);
    s1 = _mm_xor_si128(s1, s2);
    const __m128i words = _mm_unpacklo_epi64(firstWords, s2);
    s2 = _mm_add_epi32(s2, s1);
    return Lanes::LaneQuad(_mm256_cvtps_pd(_mm_mul_ps(_mm_cvtepi32_ps(words), scale)));
  }
  void Save(const std::array<AnalogStage*, 2>& stages) const noexcept
  {
    SaveNoise(s1, s2, *stages[0], *stages[1]);
  }
  __m128i s1, s2;
  __m128 scale;
};

// The left and right stages' blockers over two frames: Feed forms the feed-forward sums of both frames at
// once, Feedback then adds the feedback, which waits on the frame before, one frame after the other.
struct DcBlockerFrames
{
  using Quad = AnalogStage::DcBlockerOf<Lanes::LaneQuad>;
  using Pair = AnalogStage::DcBlockerOf<Lanes::LanePair>;

  TARVIK_ANALOG_STAGE_AVX2 DcBlockerFrames(const AnalogStage::DcBlocker& l,
                                           const AnalogStage::DcBlocker& r) noexcept
      : a0(Frames(l.a0, r.a0)), a1(Frames(l.a1, r.a1)), b(_mm_setr_pd(l.b, r.b)), lastIn(Frames(l.x1, r.x1)),
        y1(_mm_setr_pd(l.y1, r.y1))
  {
  }
  TARVIK_ANALOG_STAGE_AVX2 Lanes::LaneQuad Feed(Lanes::LaneQuad x) noexcept
  {
    const Lanes::LaneQuad in = Quad::Input(x);
    // each frame's input before it: the last frame's of the previous pair, then this pair's first
    const Lanes::LaneQuad before(_mm256_permute2f128_pd(lastIn.v, in.v, 0x21));
    lastIn = in;
    return Quad::Feed(a0, a1, in, before);
  }
  TARVIK_ANALOG_STAGE_AVX2 Lanes::LaneQuad Feedback(Lanes::LaneQuad feed) noexcept
  {
    const Lanes::LanePair first = Pair::Feedback(FirstFrame(feed), b, y1);
    const Lanes::LanePair second = Pair::Feedback(SecondFrame(feed), b, first);
    y1 = second;
    return Join(first, second);
  }
  TARVIK_ANALOG_STAGE_AVX2 void Save(AnalogStage::DcBlocker& l, AnalogStage::DcBlocker& r) const noexcept
  {
    const Lanes::LanePair x1 = SecondFrame(lastIn);
    l.x1 = Lanes::Lane(x1, 0);
    r.x1 = Lanes::Lane(x1, 1);
    l.y1 = Lanes::Lane(y1, 0);
    r.y1 = Lanes::Lane(y1, 1);
  }
  Lanes::LaneQuad a0, a1;
  Lanes::LanePair b;
  Lanes::LaneQuad lastIn; // the last frame's inputs in the upper lanes
  Lanes::LanePair y1;
};

// The frames of a stereo pair two at a time, as far as they pair up; returns how many it took. Each pair's
// chain of steps is long (the curve's division among them) and holds many operations, so in one loop the
// processor could not overlap enough pairs to keep busy. The steps run instead in three passes over a
// stretch of frames: the recursive ones (the blockers' feedback) in short loops of their own, the rest,
// the curve and the hiss, in a loop whose pairs do not wait on each other. Only a caller that has checked
// kProcessorFeatures.avx2 may run it.
template <bool kOff, bool kHiss>
[[gnu::target("avx2"), gnu::flatten]] inline std::size_t
FramePairs(AnalogStage& left, AnalogStage& right, double leftGain, double rightGain, double* leftSamples,
           double* rightSamples, std::size_t count) noexcept
{
  using Lanes::LaneQuad;
  // Short stretches measured fastest: the passes' loops then overlap at their ends as well.
  constexpr std::size_t kStretchPairs = 8;
  const std::size_t frames = count - count % 2;
  const NormalSteps<LaneQuad, kOff, kHiss> steps{
      Frames(1.0 / left.levelGain, 1.0 / right.levelGain), Frames(leftGain, rightGain),
      Frames(left.hissLevel, right.hissLevel), Frames(left.levelGain, right.levelGain)};
  DcBlockerFrames first(left.dcBlocker1, right.dcBlocker1);
  DcBlockerFrames second(left.dcBlocker2, right.dcBlocker2);
  HissWords<LaneQuad> words({&left, &right});
  LaneQuad work[kStretchPairs];
  for (std::size_t start = 0; start < frames; start += 2 * kStretchPairs)
  {
    const std::size_t pairs = std::min(kStretchPairs, (frames - start) / 2);
    double* const l = leftSamples + start;
    double* const r = rightSamples + start;
    for (std::size_t k = 0; k < pairs; ++k)
      work[k] = first.Feedback(first.Feed(steps.Input(LoadFrames(l + 2 * k, r + 2 * k))));
    for (std::size_t k = 0; k < pairs; ++k)
    {
      LaneQuad noise = 0.0;
      if constexpr (kHiss)
        noise = words.Next();
      work[k] = second.Feed(steps.Middle(work[k], noise));
    }
    for (std::size_t k = 0; k < pairs; ++k)
      StoreFrames(l + 2 * k, r + 2 * k, steps.Output(second.Feedback(work[k])));
  }
  first.Save(left.dcBlocker1, right.dcBlocker1);
  second.Save(left.dcBlocker2, right.dcBlocker2);
  words.Save({&left, &right});
  return frames;
}
} // namespace analog_stage_lanes
#endif
