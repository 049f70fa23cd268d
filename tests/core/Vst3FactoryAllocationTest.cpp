// The module export under memory exhaustion: this executable links the allocation counter, so that one
// chosen allocation fails.

#include "core/Vst3Factory.h"
#include "platform/vst3/CPluginFactory.h"
#include "platform/vst3/ModuleEntry.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

namespace
{
using namespace Steinberg;

TEST(Vst3FactoryAllocation, AFailedFirstCallAnswersNothingAndLeavesNoEmptyFactoryBehind)
{
  ASSERT_EQ(gPluginFactory.load(), nullptr);
  ASSERT_TRUE(EnterModule(nullptr));
  int failures = 0;
  for (int allocationsFirst = 0;; ++allocationsFirst)
  {
    IPluginFactory* factory = nullptr;
    bool failed = false;
    {
      tarvik::test::ScopedAllocationFailure failure(allocationsFirst);
      factory = GetPluginFactory();
      failed = failure.Happened();
    }
    if (factory == nullptr)
    {
      ASSERT_TRUE(failed) << "no factory although nothing failed";
      EXPECT_EQ(gPluginFactory.load(), nullptr) << "after " << allocationsFirst << " allocations";
      ++failures;
      continue;
    }
    // Every allocation the call makes has been made to fail once; now it went through.
    EXPECT_EQ(factory->countClasses(), 1);
    EXPECT_EQ(factory->release(), 1u) << "the module's own reference";
    break;
  }
  EXPECT_TRUE(ExitModule());
  EXPECT_EQ(gPluginFactory.load(), nullptr);
  // At least the factory and its class list were made to fail.
  EXPECT_GE(failures, 2);
}
} // namespace
