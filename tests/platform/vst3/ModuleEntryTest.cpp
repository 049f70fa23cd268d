/*
 * Counts module entries and exits. An exit with no entry fails, the first entry's handle stays
 * until the count returns to zero, and a later first entry takes its new handle.
 */
#include "platform/vst3/ModuleEntry.h"

#include <gtest/gtest.h>

namespace
{
TEST(ModuleEntry, CountsEntriesAndKeepsTheFirstHandleUntilTheLastExit)
{
  int first = 0;
  int second = 0;
  EXPECT_FALSE(Steinberg::ExitModule()) << "an exit without an entry";
  EXPECT_TRUE(Steinberg::EnterModule(&first));
  EXPECT_TRUE(Steinberg::EnterModule(&second));
  EXPECT_EQ(Steinberg::ModuleHandle(), &first);
  EXPECT_TRUE(Steinberg::ExitModule());
  EXPECT_EQ(Steinberg::ModuleHandle(), &first);
  EXPECT_TRUE(Steinberg::ExitModule());
  EXPECT_EQ(Steinberg::ModuleHandle(), nullptr);
  EXPECT_FALSE(Steinberg::ExitModule());
  // Entered anew, the module takes the new handle.
  EXPECT_TRUE(Steinberg::EnterModule(&second));
  EXPECT_EQ(Steinberg::ModuleHandle(), &second);
  EXPECT_TRUE(Steinberg::ExitModule());
}
} // namespace
