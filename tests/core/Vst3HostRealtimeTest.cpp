// The macOS flavour's bundle as a host's audio thread drives it: from the first process call on, nothing
// allocates or locks, through host automation of every parameter, switches of the oversampling factor
// (resets on the audio thread), the automatic modes' own edits and transport stops. This executable links
// the allocation and lock counters, which see the bundle's calls too.

#include "platform/vst3/Vst/IAudioProcessor.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/LockCounter.h"
#include "tests/support/Vst3ProcessCall.h"
#include "tools/vst3host/HostObjects.h"
#include "tools/vst3host/Vst3Plugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace
{
using namespace Steinberg;
using namespace Steinberg::Vst;
using tarvik::vst3host::ParameterChanges;
using tarvik::vst3host::Vst3Plugin;

constexpr int32 kBlock = 256;
constexpr int kBlocks = 600;

TEST(Vst3HostRealtime, FromTheFirstProcessCallNothingAllocatesOrLocks)
{
  Vst3Plugin plugin(TARVIK_VST3_BUNDLE_MAC_VST3, u"Realtime Host", false);
  ASSERT_TRUE(plugin.Start(48000.0, kBlock, kSample64, 2)) << plugin.Error();

  // Everything the host hands over is made before counting starts: the buffers, and every block's
  // automation (each parameter in turn, the oversampling choice among them every fourth block).
  std::vector<double> in[2] = {std::vector<double>(kBlock), std::vector<double>(kBlock)};
  std::vector<double> out[2] = {std::vector<double>(kBlock), std::vector<double>(kBlock)};
  std::vector<std::unique_ptr<ParameterChanges>> automation;
  std::vector<ProcessContext> contexts(kBlocks);
  for (int b = 0; b < kBlocks; ++b)
  {
    auto changes = std::make_unique<ParameterChanges>();
    const auto id = static_cast<ParamID>(b % 20);
    if (id != 17) // the bypass would stop the chain
      changes->Add(id, (b * 37) % kBlock, (b / 20) % 2 ? 0.8 : 0.1);
    if (b % 4 == 0)
      changes->Add(18, 0, static_cast<double>((b / 4) % 4) / 3.0);
    automation.push_back(std::move(changes));
    contexts[static_cast<std::size_t>(b)].state =
        b % 97 == 96 ? 0u : static_cast<uint32>(ProcessContext::kPlaying);
  }

  const tarvik::test::AllocationCount allocations;
  const tarvik::test::LockCount locks;
  for (int b = 0; b < kBlocks; ++b)
  {
    for (int32 i = 0; i < kBlock; ++i)
    {
      const double t = static_cast<double>(b * kBlock + i) / 48000.0;
      in[0][static_cast<std::size_t>(i)] = 0.8 * std::sin(2.0 * std::numbers::pi * 220.0 * t);
      in[1][static_cast<std::size_t>(i)] = 0.5 * std::sin(2.0 * std::numbers::pi * 330.0 * t);
    }
    double* ins[2] = {in[0].data(), in[1].data()};
    double* outs[2] = {out[0].data(), out[1].data()};
    tarvik::test::Vst3ProcessCall call(ins, outs, 2, kBlock, automation[static_cast<std::size_t>(b)].get(),
                                       &contexts[static_cast<std::size_t>(b)]);
    ASSERT_EQ(call.RunOn(*plugin.Processor()), kResultOk);
  }
  EXPECT_EQ(allocations.Events(), 0);
  if (tarvik::test::LockCount::Available())
  {
    EXPECT_EQ(locks.Locks(), 0);
  }
}
} // namespace
