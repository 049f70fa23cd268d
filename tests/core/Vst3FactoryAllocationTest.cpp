// The module export under memory exhaustion. This executable replaces the global allocation
// functions so that one chosen allocation fails.

#include "core/Vst3Factory.h"
#include "platform/vst3/CPluginFactory.h"
#include "platform/vst3/ModuleEntry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace
{
// -1: allocations succeed; n >= 0: the allocation after n more succeeds fails.
thread_local int allocationsBeforeFailure = -1;
} // namespace

void* operator new(std::size_t size)
{
  if (allocationsBeforeFailure == 0)
  {
    allocationsBeforeFailure = -1;
    throw std::bad_alloc();
  }
  if (allocationsBeforeFailure > 0)
  {
    --allocationsBeforeFailure;
  }
  if (void* memory = std::malloc(size == 0 ? 1 : size))
  {
    return memory;
  }
  throw std::bad_alloc();
}

// These are the replaced allocation functions' own counterparts, which the compiler cannot know.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* memory) noexcept
{
  std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
  std::free(memory);
}
#pragma GCC diagnostic pop

namespace
{
using namespace Steinberg;

TEST(Vst3FactoryAllocation, AFailedFirstCallAnswersNothingAndLeavesNoEmptyFactoryBehind)
{
  ASSERT_EQ(gPluginFactory.load(), nullptr);
  int failures = 0;
  for (int allocationsFirst = 0;; ++allocationsFirst)
  {
    allocationsBeforeFailure = allocationsFirst;
    IPluginFactory* factory = GetPluginFactory();
    const bool failed = allocationsBeforeFailure == -1 && factory == nullptr;
    allocationsBeforeFailure = -1;
    if (factory == nullptr)
    {
      ASSERT_TRUE(failed) << "no factory although nothing failed";
      EXPECT_EQ(gPluginFactory.load(), nullptr) << "after " << allocationsFirst << " allocations";
      ++failures;
      continue;
    }
    // Every allocation the call makes has been made to fail once; now it went through.
    EXPECT_EQ(factory->countClasses(), 1);
    EXPECT_EQ(factory->release(), 0u);
    break;
  }
  // At least the factory and its class list were made to fail.
  EXPECT_GE(failures, 2);
}
} // namespace
