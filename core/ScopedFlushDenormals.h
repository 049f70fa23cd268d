#pragma once

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

// Audio thread: flush-to-zero and denormals-are-zero for the life of the object, then the caller's
// floating-point control word as it was (its exception flags included). Subnormal numbers in the filter
// and follower states would slow every operation on them without changing anything audible.
class ScopedFlushDenormals
{
public:
#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64)
  static constexpr unsigned kFlushToZero = 0x8000;
  static constexpr unsigned kDenormalsAreZero = 0x0040;

  ScopedFlushDenormals() noexcept : saved(_mm_getcsr()) { _mm_setcsr(saved | kFlushToZero | kDenormalsAreZero); }
  ~ScopedFlushDenormals() { _mm_setcsr(saved); }

private:
  unsigned saved;
#elif defined(__aarch64__)
  ScopedFlushDenormals() noexcept
  {
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(saved));
    const unsigned long flushToZero = 1ul << 24;
    __asm__ __volatile__("msr fpcr, %0" : : "r"(saved | flushToZero));
  }
  ~ScopedFlushDenormals() { __asm__ __volatile__("msr fpcr, %0" : : "r"(saved)); }

private:
  unsigned long saved = 0;
#else
  ScopedFlushDenormals() noexcept {}
#endif

public:
  ScopedFlushDenormals(const ScopedFlushDenormals&) = delete;
  ScopedFlushDenormals& operator=(const ScopedFlushDenormals&) = delete;
};
