#include "dsp/ProcessorFeatures.h"

#include <gtest/gtest.h>

namespace
{

#if defined(__x86_64__) || defined(__i386__)
// The compiler's runtime asks the same instruction (and, for AVX2, whether the operating system saves the
// wide registers): the detector must agree with it feature by feature, both when asked now and in the
// answer kept from load time.
TEST(ProcessorFeatures, AgreeWithTheCompilersOwnQuery)
{
  __builtin_cpu_init();
  for (const ProcessorFeatures& f : {ReadProcessorFeatures(), kProcessorFeatures})
  {
    const struct
    {
      const char* name;
      bool detected;
      bool expected;
    } cases[] = {
        {"mmx", f.mmx, __builtin_cpu_supports("mmx") != 0},
        {"sse", f.sse, __builtin_cpu_supports("sse") != 0},
        {"sse2", f.sse2, __builtin_cpu_supports("sse2") != 0},
        {"sse3", f.sse3, __builtin_cpu_supports("sse3") != 0},
        {"ssse3", f.ssse3, __builtin_cpu_supports("ssse3") != 0},
        {"sse4.1", f.sse41, __builtin_cpu_supports("sse4.1") != 0},
        {"sse4.2", f.sse42, __builtin_cpu_supports("sse4.2") != 0},
        {"avx2", f.avx2, __builtin_cpu_supports("avx2") != 0},
    };
    for (const auto& c : cases)
      EXPECT_EQ(c.detected, c.expected) << c.name;
    // Every x86 processor this runs on has leaf 1 and these.
    EXPECT_TRUE(f.hasLeaf1);
    EXPECT_TRUE(f.fxsr);
  }
}
#else
TEST(ProcessorFeatures, ClearWhereThereIsNoIdentificationInstruction)
{
  const ProcessorFeatures f = ReadProcessorFeatures();
  EXPECT_FALSE(f.hasLeaf1 || f.mmx || f.sse || f.sse2 || f.avx2);
}
#endif

} // namespace
