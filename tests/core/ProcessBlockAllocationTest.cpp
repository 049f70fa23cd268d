// Links the allocation counter: every test here expects its counts.
#include "PluginHarness.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/LockCounter.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tarvik_test;

namespace
{

// From the first block on, the audio thread neither allocates nor locks: through host automation of every
// parameter, switches of the oversampling factor (each a reset on the audio thread), the automatic modes'
// own edits and the transport stopping now and then.
TEST(ProcessBlockAllocation, FromTheFirstBlockOnNothingAllocatesOrLocks)
{
  Harness h(48000, 256); // the set-up, on the main thread, makes the room
  std::vector<double> l = Sine(0.6, 330, 48000, 256), r = Sine(0.4, 550, 48000, 256);
  const std::pair<int, double> moves[] = {
      {kThreshold, -25},    {kRatio, 2},  {kAttack, 4},     {kRelease, 4},   {kOversampling, 3},
      {kMakeup, 3},         {kCompIn, 1}, {kAnalog, 1},     {kHiss, 0},      {kOversampling, 1},
      {kTargetGR, -6},      {kAutoGR, 1}, {kAutoAttRel, 1}, {kInputTrim, 2}, {kOversampling, 2},
      {kOutputTrim, -1},    {kLinkIO, 1}, {kAutoMakeup, 1}, {kAutoGain, 1},  {kOversampling, 0},
      {kAutoGainTarget, 2}, {kBypass, 0}, {kDryWet, 80},
  };
  std::vector<double> first = l, second = r;

  const tarvik::test::AllocationCount count;
  const tarvik::test::LockCount locks;
  h.Process(first, second); // the first block, which also marks this thread as the audio thread
  for (int b = 0; b < 1000; ++b)
  {
    const auto& [idx, plain] = moves[static_cast<std::size_t>(b) % std::size(moves)];
    h.Automate(idx, b % 2 ? plain : Value(*h.plugin, idx));
    if (b % 97 == 0) // the transport stops now and then: the automatic modes go off, the host is told
      h.plugin->SetTransportIsRunning(b % 194 == 0);
    first = l;
    second = r;
    h.Process(first, second);
  }
  EXPECT_EQ(count.Events(), 0);
  if (tarvik::test::LockCount::Available())
  {
    EXPECT_EQ(locks.Locks(), 0);
  }
}

} // namespace
