#include "dsp/DspOld/CpuFeatures.h"

#include <gtest/gtest.h>

namespace
{

// This build's platform keeps the flags clear at load, so every runner takes its portable path.
TEST(CpuFeatures, ClearAtLoadOutsideWindows)
{
  const DspOld::CpuFeatureFlags& f = DspOld::cpuFeatureFlags;
  EXPECT_EQ(f.mmx + f.fxsr + f.sse + f.sse3 + f.ssse3 + f.sse41 + f.sse42, 0);
}

#if defined(__x86_64__) || defined(__i386__)
TEST(CpuFeatures, DetectionAgreesWithTheCompilersOwnQuery)
{
  const DspOld::CpuFeatureFlags saved = DspOld::cpuFeatureFlags;
  DspOld::DetectCpuFeatures();
  const DspOld::CpuFeatureFlags f = DspOld::cpuFeatureFlags;
  DspOld::cpuFeatureFlags = saved;

  __builtin_cpu_init();
  EXPECT_EQ(f.mmx != 0, __builtin_cpu_supports("mmx") != 0);
  EXPECT_EQ(f.sse != 0, __builtin_cpu_supports("sse") != 0);
  EXPECT_EQ(f.sse3 != 0, __builtin_cpu_supports("sse3") != 0);
  EXPECT_EQ(f.ssse3 != 0, __builtin_cpu_supports("ssse3") != 0);
  EXPECT_EQ(f.sse41 != 0, __builtin_cpu_supports("sse4.1") != 0);
  EXPECT_EQ(f.sse42 != 0, __builtin_cpu_supports("sse4.2") != 0);
  // Every x86-64 processor has these.
  EXPECT_EQ(f.fxsr, 1);
  EXPECT_EQ(f.sse, 1);
}
#endif

} // namespace
