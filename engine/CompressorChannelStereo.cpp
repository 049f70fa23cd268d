/*
 * Runs two compressor channels over a stereo pair, either as two interleaved scalar kernels or as
 * one lane kernel that carries left and right in the low and high halves of one register. Which
 * loops exist is fixed at build time by the macros; the AVX2 loop exists only for GCC-style
 * compilers on x86-64, and is taken only if the processor flag read at load allows it.
 * ProcessStereo first sends aliased or missing arguments to Process, then replaces an unsupported
 * path with the best supported one.
 */
#include "dsp/ProcessorFeatures.h"
#include "engine/CompressorChannel.h"
#include "engine/CompressorKernel.h"

#ifdef TARVIK_LANE_PAIR
#define TARVIK_COMPRESSOR_SSE2 1
#endif

// The lane kernel is compiled a second time for processors with AVX2, where the same operations take the
// three-operand forms and need fewer register copies. No fused multiply-add is enabled, so both give the
// same bits.
#if defined(TARVIK_COMPRESSOR_SSE2) && defined(__GNUC__) && defined(__x86_64__)
#define TARVIK_COMPRESSOR_AVX2 1
#endif

namespace
{
// The processor's answer as the program loaded (see ProcessorFeatures.h).
#ifdef TARVIK_COMPRESSOR_AVX2
const bool hasAvx2 = kProcessorFeatures.avx2;
#else
// Without the AVX2 build, Supports reports Avx2 as unsupported, so it is never dispatched.
constexpr bool hasAvx2 = false;
#endif
} // namespace

// The two chains are independent, so in one loop the processor overlaps them.
struct CompressorChannel::StereoLoops
{
  static void Portable(CompressorChannel& left, CompressorChannel& right, double* leftSamples,
                       double* rightSamples, int count) noexcept
  {
    Kernel<double> l({&left});
    Kernel<double> r({&right});
    for (int i = 0; i < count; ++i)
    {
      const double a = l.Step(leftSamples[i]);
      const double b = r.Step(rightSamples[i]);
      leftSamples[i] = a;
      rightSamples[i] = b;
    }
    // Each Save comes once, after the block's last step, as in Process.
    l.Save();
    r.Save();
  }

#ifdef TARVIK_COMPRESSOR_SSE2
  // Forced inlining compiles this body into each caller, so inside Avx2 it takes that function's
  // AVX2 instruction forms.
  [[gnu::always_inline]] static inline void Lanes(CompressorChannel& left, CompressorChannel& right,
                                                  double* leftSamples, double* rightSamples, int count) noexcept
  {
    Kernel<Lanes::LanePair> kernel({&left, &right});
    for (int i = 0; i < count; ++i)
    {
      // _mm_load_sd puts the left sample in the low lane and zeroes the high one, which
      // _mm_loadh_pd then fills with the right sample; the two stores write the same lanes back.
      const Lanes::LanePair out =
          kernel.Step(Lanes::LanePair(_mm_loadh_pd(_mm_load_sd(leftSamples + i), rightSamples + i)));
      _mm_store_sd(leftSamples + i, out.v);
      _mm_storeh_pd(rightSamples + i, out.v);
    }
    kernel.Save();
  }

  static void Sse2(CompressorChannel& left, CompressorChannel& right, double* leftSamples, double* rightSamples,
                   int count) noexcept
  {
    Lanes(left, right, leftSamples, rightSamples, count);
  }
#endif

#ifdef TARVIK_COMPRESSOR_AVX2
  // Only this function is compiled for AVX2; it is reached only through ProcessStereo after
  // Supports has checked hasAvx2.
  [[gnu::target("avx2")]] static void Avx2(CompressorChannel& left, CompressorChannel& right,
                                           double* leftSamples, double* rightSamples, int count) noexcept
  {
    Lanes(left, right, leftSamples, rightSamples, count);
  }
#endif
};

bool CompressorChannel::Supports(StereoPath path) noexcept
{
  switch (path)
  {
  case StereoPath::Portable:
    return true;
  case StereoPath::Sse2:
#ifdef TARVIK_COMPRESSOR_SSE2
    return true;
#else
    return false;
#endif
  case StereoPath::Avx2:
    // Needs both the AVX2 build and the processor's flag.
    return hasAvx2;
  }
  // Reached only by a value outside the enumerators.
  return false;
}

CompressorChannel::StereoPath CompressorChannel::BestStereoPath() noexcept
{
  if (Supports(StereoPath::Avx2))
    return StereoPath::Avx2;
  if (Supports(StereoPath::Sse2))
    return StereoPath::Sse2;
  return StereoPath::Portable;
}

void CompressorChannel::ProcessStereo(CompressorChannel& left, CompressorChannel& right, double* leftSamples,
                                      double* rightSamples, int count) noexcept
{
  ProcessStereo(BestStereoPath(), left, right, leftSamples, rightSamples, count);
}

void CompressorChannel::ProcessStereo(StereoPath path, CompressorChannel& left, CompressorChannel& right,
                                      double* leftSamples, double* rightSamples, int count) noexcept
{
  // Two lanes cannot share one channel's state or one buffer. With the same channel, only
  // leftSamples is compressed; with the same buffer, only left runs over it. A null buffer makes
  // its own Process do nothing, while the other still runs.
  if (&left == &right || leftSamples == nullptr || rightSamples == nullptr || leftSamples == rightSamples)
  {
    left.Process(leftSamples, count);
    if (&left != &right && leftSamples != rightSamples)
    {
      right.Process(rightSamples, count);
    }
    return;
  }
  if (!Supports(path))
  {
    path = BestStereoPath();
  }
  switch (path)
  {
#ifdef TARVIK_COMPRESSOR_AVX2
  case StereoPath::Avx2:
    StereoLoops::Avx2(left, right, leftSamples, rightSamples, count);
    return;
#endif
#ifdef TARVIK_COMPRESSOR_SSE2
  case StereoPath::Sse2:
    StereoLoops::Sse2(left, right, leftSamples, rightSamples, count);
    return;
#endif
  // Portable, plus any path whose loop this build leaves out.
  default:
    StereoLoops::Portable(left, right, leftSamples, rightSamples, count);
    return;
  }
}
