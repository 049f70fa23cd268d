#include "dsp/DspOld/CpuFeatures.h"

#if defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
#include <intrin.h>
#define DSPOLD_HAS_CPUID 1
#elif (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#include <cpuid.h>
#define DSPOLD_HAS_CPUID 1
#endif

namespace DspOld
{

namespace
{

struct Leaf1
{
  uint32_t ecx = 0;
  uint32_t edx = 0;
  bool present = false;
};

Leaf1 ReadLeaf1()
{
  Leaf1 leaf;
#if defined(DSPOLD_HAS_CPUID) && defined(_MSC_VER)
  int regs[4] = {};
  __cpuid(regs, 0);
  if (regs[0] >= 1)
  {
    __cpuid(regs, 1);
    leaf.ecx = static_cast<uint32_t>(regs[2]);
    leaf.edx = static_cast<uint32_t>(regs[3]);
    leaf.present = true;
  }
#elif defined(DSPOLD_HAS_CPUID)
  unsigned int eax = 0;
  unsigned int ebx = 0;
  unsigned int ecx = 0;
  unsigned int edx = 0;
  if (__get_cpuid_max(0, nullptr) >= 1 && __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0)
  {
    leaf.ecx = ecx;
    leaf.edx = edx;
    leaf.present = true;
  }
#endif
  return leaf;
}

uint8_t Bit(uint32_t reg, int bit)
{
  return static_cast<uint8_t>((reg >> bit) & 1u);
}

void Fill(CpuFeatureFlags& flags)
{
  flags.mmx = flags.fxsr = flags.sse = flags.sse3 = flags.ssse3 = flags.sse41 = flags.sse42 = 0;
  const Leaf1 leaf = ReadLeaf1();
  if (!leaf.present)
    return;
  flags.mmx = Bit(leaf.edx, 23);
  flags.fxsr = Bit(leaf.edx, 24);
  flags.sse = Bit(leaf.edx, 25);
  flags.sse3 = Bit(leaf.ecx, 0);
  flags.ssse3 = Bit(leaf.ecx, 9);
  flags.sse41 = Bit(leaf.ecx, 19);
  flags.sse42 = Bit(leaf.ecx, 20);
}

} // namespace

CpuFeatureFlags::CpuFeatureFlags()
{
#if defined(_WIN32)
  // Only the Windows builds pick the vector path; the other builds keep the flags clear on purpose.
  Fill(*this);
#endif
}

CpuFeatureFlags cpuFeatureFlags;

void DetectCpuFeatures()
{
  Fill(cpuFeatureFlags);
}

} // namespace DspOld
