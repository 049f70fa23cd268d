// Links the allocation counter: every test here expects its counts.
#include "PluginHarness.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tarvik_test;

namespace
{

TEST(ProcessBlockAllocation, AThousandBlocksWithAutomationAllocateNothing)
{
  Harness h(48000, 256);
  std::vector<double> l = Sine(0.6, 330, 48000, 256), r = Sine(0.4, 550, 48000, 256);
  // Every parameter but the oversampling choice, whose change is a reset (resets may allocate).
  const std::pair<int, double> moves[] = {
      {kThreshold, -25}, {kRatio, 2},       {kAttack, 4},     {kRelease, 4},      {kMakeup, 3},
      {kCompIn, 1},      {kAnalog, 1},      {kHiss, 0},       {kTargetGR, -6},    {kAutoGR, 1},
      {kAutoAttRel, 1},  {kInputTrim, 2},   {kOutputTrim, -1}, {kLinkIO, 1},      {kAutoMakeup, 1},
      {kAutoGain, 1},    {kAutoGainTarget, 2}, {kBypass, 0},  {kDryWet, 80},
  };
  h.Process(l, r); // the first block marks this thread as the audio thread
  h.Told();

  tarvik::test::AllocationCount count;
  for (int b = 0; b < 1000; ++b)
  {
    const auto& [idx, plain] = moves[static_cast<std::size_t>(b) % std::size(moves)];
    h.Automate(idx, b % 2 ? plain : Value(*h.plugin, idx));
    if (b % 97 == 0) // the transport stops now and then: the automatic modes go off, the host is told
      h.plugin->SetTransportIsRunning(b % 194 == 0);
    h.Process(l, r);
  }
  EXPECT_EQ(count.Events(), 0);
}

} // namespace
