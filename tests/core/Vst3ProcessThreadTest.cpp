// The plug-in shared as a VST 3 host shares it: one thread processes block after block while the main
// thread changes parameters, reads them and tells the host of the plug-in's own changes. Run under
// ThreadSanitizer, this shows the sharing is free of data races.

#include "core/TarvikX8VBusCompressor.h"
#include "core/Vst3Factory.h"
#include "platform/vst3/Vst/IAudioProcessor.h"
#include "platform/vst3/Vst/IComponent.h"
#include "platform/vst3/Vst/IEditController.h"
#include "tests/support/Vst3ProcessCall.h"
#include "tools/vst3host/HostObjects.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
using namespace Steinberg;
using namespace Steinberg::Vst;

TEST(Vst3ProcessThread, ProcessesOnOneThreadWhileTheMainThreadChangesParameters)
{
  FUnknown* created = CreateVst3Instance(nullptr);
  ASSERT_NE(created, nullptr);
  auto* plugin = static_cast<TarvikX8VBusCompressor*>(static_cast<IAudioProcessor*>(created));
  IComponent* component = plugin;
  IAudioProcessor* processor = plugin;
  IEditController* controller = plugin;
  tarvik::vst3host::ComponentHandler handler;
  // The host's run loop gives the plug-in its idle ticks on the main thread.
  tarvik::vst3host::RunLoop loop;
  tarvik::vst3host::HostApplication host(u"Thread Host", &loop);
  ASSERT_EQ(component->initialize(&host), kResultOk);
  ASSERT_EQ(controller->setComponentHandler(&handler), kResultOk);
  constexpr int32 kBlock = 64;
  ProcessSetup setup{kRealtime, kSample32, kBlock, 48000.0};
  ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
  ASSERT_EQ(component->setActive(true), kResultOk);
  ASSERT_EQ(processor->setProcessing(true), kResultOk);

  std::atomic<bool> done{false};
  std::atomic<int> failures{0};
  // The timer calls the main thread has made. The audio thread starts once there are two: on a busy
  // machine it could otherwise run every block before the main thread's first round.
  std::atomic<long long> ticked{0};
  std::thread audio(
      [&]
      {
        while (ticked.load() < 2)
          std::this_thread::yield();
        std::vector<float> left(kBlock), right(kBlock), outL(kBlock), outR(kBlock);
        float* ins[2] = {left.data(), right.data()};
        float* outs[2] = {outL.data(), outR.data()};
        tarvik::vst3host::ParameterChanges changes;
        ProcessContext context{};
        for (int block = 0; block < 4000; ++block)
        {
          for (int i = 0; i < kBlock; ++i)
            left[i] = right[i] = static_cast<float>(0.5 * std::sin(0.05 * (block * kBlock + i)));
          // Host automation of the threshold and the automatic gain; the transport starts and stops,
          // so the plug-in switches its automatic modes off by itself now and then.
          changes.Clear();
          changes.Add(0, block % kBlock, (block % 100) / 100.0);
          changes.Add(15, 0, (block / 50) % 2 ? 1.0 : 0.0);
          context.state = (block / 200) % 2 ? uint32{ProcessContext::kPlaying} : 0u;
          tarvik::test::Vst3ProcessCall call(ins, outs, 2, kBlock, &changes, &context);
          if (call.RunOn(*processor) != kResultOk || !std::isfinite(outL[kBlock - 1]))
            failures.fetch_add(1);
        }
        done.store(true);
      });

  // The main thread: parameter edits from a host's controls, reads for its display, and the framework's
  // idle tick, on the host's run loop, that hands the plug-in's own changes to the host.
  for (int round = 0; !done.load(); ++round)
  {
    const ParamID id = static_cast<ParamID>(round % 20);
    controller->setParamNormalized(id, (round % 7) / 7.0);
    String128 text{};
    controller->getParamStringByValue(id, controller->getParamNormalized(id), text);
    loop.AdvanceTo(loop.NowMs() + 20.0);
    ticked.store(loop.TimerCalls());
    std::this_thread::yield();
  }
  audio.join();
  loop.AdvanceTo(loop.NowMs() + 20.0);
  EXPECT_EQ(failures.load(), 0);
  EXPECT_GT(loop.TimerCalls(), 1);

  ASSERT_EQ(processor->setProcessing(false), kResultOk);
  ASSERT_EQ(component->setActive(false), kResultOk);
  component->terminate();
  EXPECT_TRUE(loop.TimerIntervals().empty());
  EXPECT_EQ(created->release(), 0u);
  EXPECT_EQ(handler.ForeignReferences(), 0);
  EXPECT_EQ(host.ForeignReferences(), 0);
}
} // namespace
