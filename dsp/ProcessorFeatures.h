#pragma once

// What the processor offers the vector paths, asked of its identification instruction. Every part that
// picks a path by processor (the filter library's cascades, the half-band stages, the compressor) takes it
// from here, so that one answer holds for the whole program. Header-only, so that the filter library at the
// bottom of the tree can use it without linking anything.

#if defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
#include <intrin.h>
#define TARVIK_PROCESSOR_CPUID 1
#elif (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#include <cpuid.h>
#define TARVIK_PROCESSOR_CPUID 1
#endif

#include <cstdint>

struct ProcessorFeatures
{
  // Leaf 1 of the identification instruction, and its features; all clear when there is no such leaf.
  bool hasLeaf1 = false;
  bool mmx = false;
  bool fxsr = false;
  bool sse = false;
  bool sse2 = false;
  bool sse3 = false;
  bool ssse3 = false;
  bool sse41 = false;
  bool sse42 = false;
  // AVX2, counted only when the operating system also saves the 256-bit registers.
  bool avx2 = false;
};

namespace processor_features_detail
{
struct Registers
{
  std::uint32_t eax = 0;
  std::uint32_t ebx = 0;
  std::uint32_t ecx = 0;
  std::uint32_t edx = 0;
};

inline bool Bit(std::uint32_t reg, int bit) noexcept
{
  return ((reg >> bit) & 1u) != 0;
}

#ifdef TARVIK_PROCESSOR_CPUID
// The highest standard leaf, and the registers of one leaf (subleaf 0).
inline std::uint32_t HighestLeaf() noexcept
{
#ifdef _MSC_VER
  int regs[4] = {};
  __cpuid(regs, 0);
  return static_cast<std::uint32_t>(regs[0]);
#else
  return __get_cpuid_max(0, nullptr);
#endif
}

inline Registers Leaf(std::uint32_t leaf) noexcept
{
  Registers r;
#ifdef _MSC_VER
  int regs[4] = {};
  __cpuidex(regs, static_cast<int>(leaf), 0);
  r = {static_cast<std::uint32_t>(regs[0]), static_cast<std::uint32_t>(regs[1]),
       static_cast<std::uint32_t>(regs[2]), static_cast<std::uint32_t>(regs[3])};
#else
  unsigned int a = 0, b = 0, c = 0, d = 0;
  __cpuid_count(leaf, 0, a, b, c, d);
  r = {a, b, c, d};
#endif
  return r;
}

// The register states the operating system saves (XCR0); only to be read when OSXSAVE is set.
inline std::uint64_t SavedStates() noexcept
{
#ifdef _MSC_VER
  return _xgetbv(0);
#else
  std::uint32_t low = 0, high = 0;
  __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return (static_cast<std::uint64_t>(high) << 32) | low;
#endif
}
#endif
} // namespace processor_features_detail

// Asks the processor; any thread. On processors without the instruction every feature is clear.
inline ProcessorFeatures ReadProcessorFeatures() noexcept
{
  ProcessorFeatures f;
#ifdef TARVIK_PROCESSOR_CPUID
  using namespace processor_features_detail;
  const std::uint32_t highest = HighestLeaf();
  if (highest < 1)
    return f;
  const Registers leaf1 = Leaf(1);
  f.hasLeaf1 = true;
  f.mmx = Bit(leaf1.edx, 23);
  f.fxsr = Bit(leaf1.edx, 24);
  f.sse = Bit(leaf1.edx, 25);
  f.sse2 = Bit(leaf1.edx, 26);
  f.sse3 = Bit(leaf1.ecx, 0);
  f.ssse3 = Bit(leaf1.ecx, 9);
  f.sse41 = Bit(leaf1.ecx, 19);
  f.sse42 = Bit(leaf1.ecx, 20);
  const bool osSavesRegisters = Bit(leaf1.ecx, 27);
  const bool avx = Bit(leaf1.ecx, 28);
  // XMM and YMM state (bits 1 and 2) both saved.
  const bool ymmSaved = osSavesRegisters && (SavedStates() & 6u) == 6u;
  f.avx2 = avx && ymmSaved && highest >= 7 && Bit(Leaf(7).ebx, 5);
#endif
  return f;
}

// The processor's answer, read once while the program loads: the vector paths choose by it, so the audio
// thread never asks the processor nor waits on a first-use initialisation. Any thread.
inline const ProcessorFeatures kProcessorFeatures = ReadProcessorFeatures();
