// The plug-in shared as a VST 3 host shares it: one thread processes block after block while the main
// thread changes parameters, reads them and tells the host of the plug-in's own changes. Run under
// ThreadSanitizer, this shows the sharing is free of data races.

#include "core/TarvikX8VBusCompressor.h"
#include "core/Vst3Factory.h"
#include "platform/iplug/HostNotificationQueue.h"
#include "platform/vst3/Vst/IAudioProcessor.h"
#include "platform/vst3/Vst/IComponent.h"
#include "platform/vst3/Vst/IEditController.h"
#include "tests/support/Vst3ProcessCall.h"
#include "tools/vst3host/HostObjects.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace Steinberg;
using namespace Steinberg::Vst;
using tarvik::vst3host::HostObject;

constexpr int32 kBlock = 64;

// The plug-in as a host holds it: made through the factory, initialised with the host's context, told
// its component handler, set up for blocks of kBlock frames at 48 kHz and active; null when a step fails.
TarvikX8VBusCompressor* ActivePlugin(FUnknown& context, IComponentHandler& handler)
{
  FUnknown* created = CreateVst3Instance(nullptr);
  if (!created)
    return nullptr;
  auto* plugin = static_cast<TarvikX8VBusCompressor*>(static_cast<IAudioProcessor*>(created));
  ProcessSetup setup{kRealtime, kSample32, kBlock, 48000.0};
  if (plugin->initialize(&context) != kResultOk || plugin->setComponentHandler(&handler) != kResultOk ||
      plugin->setupProcessing(setup) != kResultOk || plugin->setActive(true) != kResultOk)
    return nullptr;
  return plugin;
}

// Stops the plug-in as a host does and gives back the host's reference: true when all went well and that
// was the last reference.
bool StopAndRelease(TarvikX8VBusCompressor* plugin)
{
  IAudioProcessor* processor = plugin;
  const bool stopped = processor->setProcessing(false) == kResultOk && plugin->setActive(false) == kResultOk;
  plugin->terminate();
  return processor->release() == 0 && stopped;
}

TEST(Vst3ProcessThread, ProcessesOnOneThreadWhileTheMainThreadChangesParameters)
{
  tarvik::vst3host::ComponentHandler handler;
  // The host's run loop gives the plug-in its idle ticks on the main thread.
  tarvik::vst3host::RunLoop loop;
  tarvik::vst3host::HostApplication host(u"Thread Host", &loop);
  TarvikX8VBusCompressor* plugin = ActivePlugin(host, handler);
  ASSERT_NE(plugin, nullptr);
  IAudioProcessor* processor = plugin;
  IEditController* controller = plugin;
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

  EXPECT_TRUE(StopAndRelease(plugin));
  EXPECT_TRUE(loop.TimerIntervals().empty());
  EXPECT_EQ(handler.ForeignReferences(), 0);
  EXPECT_EQ(host.ForeignReferences(), 0);
}

// A block's output parameter changes that belong to one thread, as a host's list belongs to its audio
// thread: that thread fills and clears it. A call from any other thread is counted and changes nothing.
class OwnedParameterChanges : public HostObject<IParameterChanges>
{
public:
  OwnedParameterChanges()
  {
    for (Queue& queue : queues)
      queue.list = this;
  }

  // Owner: the calling thread takes the list.
  void Own() { owner.store(std::this_thread::get_id()); }
  // Owner: the list is empty again for the next block; the count of points added goes on.
  void Clear() { used = 0; }

  int32 PLUGIN_API getParameterCount() override { return Owned() ? used : 0; }
  IParamValueQueue* PLUGIN_API getParameterData(int32 index) override
  {
    return Owned() && index >= 0 && index < used ? &queues[static_cast<std::size_t>(index)] : nullptr;
  }
  IParamValueQueue* PLUGIN_API addParameterData(const ParamID& id, int32& index) override
  {
    if (!Owned())
      return nullptr;
    for (index = 0; index < used; ++index)
      if (queues[static_cast<std::size_t>(index)].id == id)
        return &queues[static_cast<std::size_t>(index)];
    if (used == static_cast<int32>(queues.size()))
      return nullptr;
    Queue& queue = queues[static_cast<std::size_t>(used++)];
    queue.id = id;
    queue.points = 0;
    return &queue;
  }

  // Owner: the list holds one point and nothing else, of parameter id at this offset.
  bool HoldsOnly(ParamID id, int32 offset) const
  {
    return used == 1 && queues[0].id == id && queues[0].points == 1 && queues[0].lastOffset == offset;
  }
  // Owner, or any thread once the owner is done: every point added since the list was made.
  long PointsAdded() const { return pointsAdded; }
  int ForeignCalls() const { return foreignCalls.load(); }

private:
  struct Queue : HostObject<IParamValueQueue>
  {
    ParamID PLUGIN_API getParameterId() override { return list->Owned() ? id : 0; }
    int32 PLUGIN_API getPointCount() override { return list->Owned() ? points : 0; }
    tresult PLUGIN_API getPoint(int32 index, int32& offset, ParamValue& value) override
    {
      if (!list->Owned() || index != points - 1)
        return kInvalidArgument;
      offset = lastOffset;
      value = lastValue;
      return kResultOk;
    }
    tresult PLUGIN_API addPoint(int32 offset, ParamValue value, int32& index) override
    {
      if (!list->Owned())
        return kResultFalse;
      index = points++;
      lastOffset = offset;
      lastValue = value;
      ++list->pointsAdded;
      return kResultOk;
    }

    OwnedParameterChanges* list = nullptr;
    ParamID id = 0;
    int32 points = 0;
    int32 lastOffset = 0;
    ParamValue lastValue = 0.0;
  };

  bool Owned()
  {
    if (std::this_thread::get_id() == owner.load())
      return true;
    foreignCalls.fetch_add(1);
    return false;
  }

  std::array<Queue, 32> queues;
  int32 used = 0;
  long pointsAdded = 0;
  std::atomic<std::thread::id> owner{};
  std::atomic<int> foreignCalls{0};
};

// A component handler that counts the edits it is told and the calls that come from other threads
// than the one that made it (the host's main thread).
class MainThreadHandler : public tarvik::vst3host::ComponentHandler
{
public:
  tresult PLUGIN_API performEdit(ParamID id, ParamValue value) override
  {
    if (std::this_thread::get_id() != mainThread)
      foreignCalls.fetch_add(1);
    edits.fetch_add(1);
    return ComponentHandler::performEdit(id, value);
  }
  long Edits() const { return edits.load(); }
  int ForeignCalls() const { return foreignCalls.load(); }

private:
  const std::thread::id mainThread = std::this_thread::get_id();
  std::atomic<long> edits{0};
  std::atomic<int> foreignCalls{0};
};

// The plug-in's edits on the main thread (a restored state, the page's moves of the input trim with
// link I/O on, the idle tick) while the audio thread processes, run after run. Between runs processing
// stops and the host flushes its parameter changes on the main thread, which then has processed too:
// afterwards it is no audio thread. Only the thread inside the process call fills that call's list; every
// main-thread edit reaches the component handler before its call returns; the edits of blocks that come
// without a list reach it on the idle tick; each edit the plug-in makes reaches the host exactly once.
// The two threads move parameters of their own (the audio thread the threshold, which the automatic
// makeup follows; the main thread the trims), so that every move changes what it derives and the
// number of edits each one makes is known.
TEST(Vst3ProcessThread, EditsOffTheAudioThreadGoToTheComponentHandlerAndNeverIntoTheBlocksList)
{
  MainThreadHandler handler;
  tarvik::vst3host::HostApplication host(u"Thread Host");
  TarvikX8VBusCompressor* plugin = ActivePlugin(host, handler);
  ASSERT_NE(plugin, nullptr);
  IComponent* component = plugin;
  IAudioProcessor* processor = plugin;
  IEditController* controller = plugin;

  ASSERT_EQ(controller->setParamNormalized(kLinkIO, 1.0), kResultOk);
  ASSERT_EQ(controller->setParamNormalized(kAutoMakeup, 1.0), kResultOk);
  // A state with link I/O on and both trims at 0 dB, which names nothing the audio thread moves.
  // Whatever edits its recall makes, it makes as many every time: they are counted once here, with no
  // audio thread about.
  const std::string document = R"({"params":[{"name":"link I/O","value":1},{"name":"input trim","value":0},)"
                               R"({"name":"output trim","value":0}]})";
  std::vector<std::uint8_t> state(4);
  for (std::size_t i = 0; i < 4; ++i)
    state[i] = static_cast<std::uint8_t>(document.size() >> (8 * i));
  state.insert(state.end(), document.begin(), document.end());
  state.insert(state.end(), {0, 0, 0, 0}); // the bypass value, off
  const auto restore = [&]
  {
    tarvik::vst3host::MemoryStream stream(state);
    return component->setState(&stream);
  };
  const long beforeCalibration = handler.Edits();
  ASSERT_EQ(restore(), kResultOk);
  const long recallEdits = handler.Edits() - beforeCalibration;

  // Each block's automation of the threshold moves the makeup (-40 and -20 dB, in turn, give 10 and
  // 5 dB); each flush's and each page move's of the input trim moves the output trim (+12 dB, then -6 or
  // +6 dB after a recall to 0 dB). Blocks without a list queue their edits, fewer in the whole run than
  // the queue holds.
  constexpr int kRuns = 40;
  constexpr int kBlocksPerRun = 100;
  constexpr int kWithoutListEvery = 20;
  static_assert(kRuns * kBlocksPerRun / kWithoutListEvery < iplug::HostNotificationQueue::kCapacity);
  constexpr long kPageMoveEdits = 2; // the input trim and the output trim linked to it
  const auto trim = [](double db) { return (db + 30.0) / 45.0; }; // the trims' normalised values

  OwnedParameterChanges blockList;
  std::atomic<int> runsStarted{0};
  std::atomic<int> runsDone{0};
  long blocksWithList = 0;
  long blocksWithoutList = 0;
  int failures = 0;
  int listFaults = 0;
  std::thread audio(
      [&]
      {
        blockList.Own();
        std::vector<float> left(kBlock), right(kBlock), outL(kBlock), outR(kBlock);
        float* ins[2] = {left.data(), right.data()};
        float* outs[2] = {outL.data(), outR.data()};
        tarvik::vst3host::ParameterChanges automation;
        ProcessContext context{};
        context.state = ProcessContext::kPlaying;
        for (int run = 0; run < kRuns; ++run)
        {
          runsStarted.wait(run);
          for (int i = 0; i < kBlocksPerRun; ++i)
          {
            const int block = run * kBlocksPerRun + i;
            for (int f = 0; f < kBlock; ++f)
              left[f] = right[f] = static_cast<float>(0.25 * std::sin(0.05 * (block * kBlock + f)));
            const int32 offset = block % kBlock;
            automation.Clear();
            automation.Add(kThreshold, offset, block % 2 ? 0.2 : 0.6);
            blockList.Clear();
            const bool withList = block % kWithoutListEvery != 0;
            tarvik::test::Vst3ProcessCall call(ins, outs, 2, kBlock, &automation, &context);
            call.data.outputParameterChanges = withList ? &blockList : nullptr;
            if (call.RunOn(*processor) != kResultOk)
              ++failures;
            if (withList && !blockList.HoldsOnly(kMakeup, offset))
              ++listFaults;
            ++(withList ? blocksWithList : blocksWithoutList);
          }
          runsDone.store(run + 1);
        }
      });

  OwnedParameterChanges flushList;
  flushList.Own();
  tarvik::vst3host::ParameterChanges flushAutomation;
  long edits = 0; // made on the main thread, outside a process call
  long flushes = 0;
  int lateEdits = 0; // main-thread calls whose edits had not all reached the handler when they returned
  int refusedStates = 0;
  const auto expectTold = [&](long expected, auto&& call)
  {
    const long before = handler.Edits();
    call();
    edits += expected;
    if (handler.Edits() - before != expected)
      ++lateEdits;
  };
  const auto movePage = [&](int round)
  {
    expectTold(kPageMoveEdits,
               [&] { plugin->SetParameterFromPage(kInputTrim, trim(round % 2 ? 6.0 : -6.0)); });
  };

  const long beforeRuns = handler.Edits();
  for (int run = 0; run < kRuns; ++run)
  {
    EXPECT_EQ(processor->setProcessing(false), kResultOk);
    // The host hands over automation with no audio, on this thread; the flush has a list of its own.
    flushAutomation.Clear();
    flushAutomation.Add(kInputTrim, 0, trim(12.0));
    flushList.Clear();
    float* none[2] = {nullptr, nullptr};
    tarvik::test::Vst3ProcessCall flush(none, none, 2, 0, &flushAutomation);
    flush.data.outputParameterChanges = &flushList;
    EXPECT_EQ(flush.RunOn(*processor), kResultOk);
    EXPECT_TRUE(flushList.HoldsOnly(kOutputTrim, 0));
    ++flushes;
    movePage(run); // while processing is stopped
    EXPECT_EQ(processor->setProcessing(true), kResultOk);

    runsStarted.store(run + 1);
    runsStarted.notify_one();
    int round = 0;
    do
    {
      expectTold(recallEdits, [&] { refusedStates += restore() != kResultOk; });
      movePage(round++);
      plugin->OnMainThreadTick();
    } while (runsDone.load() <= run);
  }
  audio.join();
  plugin->OnMainThreadTick(); // the last blocks' queued edits

  EXPECT_EQ(failures, 0);
  EXPECT_EQ(refusedStates, 0);
  EXPECT_EQ(blockList.ForeignCalls(), 0) << "the block's list is the audio thread's alone";
  EXPECT_EQ(flushList.ForeignCalls(), 0);
  EXPECT_EQ(handler.ForeignCalls(), 0) << "the component handler hears from the main thread alone";
  EXPECT_EQ(lateEdits, 0) << "a main-thread edit goes to the component handler at once";
  EXPECT_EQ(listFaults, 0) << "each block's list holds the block's own edit, at its offset";
  // Exactly once: what the lists took and what the handler was told, against what was made.
  EXPECT_EQ(blockList.PointsAdded(), blocksWithList);
  EXPECT_EQ(flushList.PointsAdded(), flushes);
  EXPECT_EQ(handler.Edits() - beforeRuns, edits + blocksWithoutList);

  EXPECT_TRUE(StopAndRelease(plugin));
  EXPECT_EQ(handler.ForeignReferences(), 0);
}
} // namespace
