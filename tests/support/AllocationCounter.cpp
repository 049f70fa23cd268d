/*
 * Replaces every global operator new and delete form, so each allocation passes through one
 * countdown check and each release of a non-null pointer is counted in process-wide atomic
 * counters. AllocationCount copies those counters when it is made and reports the differences
 * later. ScopedAllocationFailure arms a countdown kept per thread; when it reaches zero, the next
 * allocation on that thread throws std::bad_alloc once, before any memory is taken, and the
 * countdown disarms itself. The plain forms take memory with malloc, the aligned forms with
 * aligned_alloc, and every delete form hands it to free.
 */
#include "tests/support/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
// Any thread may update these with relaxed increments; readers only ever subtract two loads, so no
// ordering against other memory is needed.
std::atomic<long> allocations{0};
std::atomic<long> releases{0};

// -1: no failure armed; n >= 0: the allocation after n more fails.
thread_local int allocationsBeforeFailure = -1;
// Thread-local, so only the thread that armed the failure sees it reported.
thread_local bool failureHappened = false;

// Example: armed with 2, the first call counts and leaves 1, the second counts and leaves 0, and
// the third disarms and throws without being counted. Disarming before the throw lets a handler
// allocate again.
void CountOrFail()
{
  if (allocationsBeforeFailure == 0)
  {
    allocationsBeforeFailure = -1;
    failureHappened = true;
    throw std::bad_alloc();
  }
  if (allocationsBeforeFailure > 0)
    --allocationsBeforeFailure;
  allocations.fetch_add(1, std::memory_order_relaxed);
}

void* Allocate(std::size_t size)
{
  CountOrFail();
  // A zero-byte request still gets a distinct non-null block, as new must return one; a malloc
  // failure throws after the allocation was already counted.
  if (void* memory = std::malloc(size == 0 ? 1 : size))
    return memory;
  throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment)
{
  CountOrFail();
  const auto align = static_cast<std::size_t>(alignment);
  // aligned_alloc takes only sizes that are multiples of the alignment: size 100 with alignment 64
  // gives (100 + 63) / 64 * 64 = 128, and size 0 gets one whole alignment unit.
  const std::size_t rounded = (size + align - 1) / align * align;
  if (void* memory = std::aligned_alloc(align, rounded == 0 ? align : rounded))
    return memory;
  throw std::bad_alloc();
}

void Release(void* memory) noexcept
{
  // Deleting a null pointer is not counted as an event, and free ignores it.
  if (memory != nullptr)
    releases.fetch_add(1, std::memory_order_relaxed);
  std::free(memory);
}
} // namespace

namespace tarvik::test
{
// Events before this point, on any thread, are left out of every later difference.
AllocationCount::AllocationCount() : allocationsAtStart(allocations.load()), releasesAtStart(releases.load()) {}

long AllocationCount::Allocations() const
{
  return allocations.load() - allocationsAtStart;
}

long AllocationCount::Releases() const
{
  return releases.load() - releasesAtStart;
}

// Arms only the calling thread and clears the report of any earlier failure.
ScopedAllocationFailure::ScopedAllocationFailure(int allocationsFirst)
{
  allocationsBeforeFailure = allocationsFirst;
  failureHappened = false;
}

ScopedAllocationFailure::~ScopedAllocationFailure()
{
  // Disarms even when the chosen allocation never came, so code after the scope allocates
  // normally.
  allocationsBeforeFailure = -1;
}

bool ScopedAllocationFailure::Happened() const
{
  return failureHappened;
}
} // namespace tarvik::test

// The replaced allocation functions. GCC cannot see that the frees below match these mallocs.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size)
{
  return Allocate(size);
}
void* operator new[](std::size_t size)
{
  return Allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
  return AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
  return AllocateAligned(size, alignment);
}
void operator delete(void* memory) noexcept
{
  Release(memory);
}
void operator delete[](void* memory) noexcept
{
  Release(memory);
}
// The size passed to sized delete is not needed, because free finds the block on its own.
void operator delete(void* memory, std::size_t) noexcept
{
  Release(memory);
}
void operator delete[](void* memory, std::size_t) noexcept
{
  Release(memory);
}
// Blocks from aligned_alloc are released with plain free as well.
void operator delete(void* memory, std::align_val_t) noexcept
{
  Release(memory);
}
void operator delete[](void* memory, std::align_val_t) noexcept
{
  Release(memory);
}
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept
{
  Release(memory);
}
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept
{
  Release(memory);
}
#pragma GCC diagnostic pop
