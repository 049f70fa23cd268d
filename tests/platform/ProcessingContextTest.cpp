// The framework's processing side as the plug-in relies on it: host bypass, host identifier, tail, and
// the host notifications of the audio thread.
#include "platform/iplug/HostNotificationQueue.h"
#include "platform/iplug/IPlugAAX.h"
#include "platform/iplug/IPlugVST3.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace iplug;

namespace
{

// Two parameters and one preset slot; the editor size is not needed here.
Config TwoParamConfig()
{
  Config c;
  c.nParams = 2;
  c.nPresets = 1;
  c.channelIOStr = "1-1 2-2";
  return c;
}

struct Edits : IHostNotifications
{
  // Keeps every notification in order as index and normalised value pairs.
  void ParameterEdited(int paramIdx, double normalized) override { told.emplace_back(paramIdx, normalized); }
  std::vector<std::pair<int, double>> told;
};

// Counts hook calls and blocks; inside a block it edits parameter 0 as an automatic mode would.
template <typename Base> class ProbePlugin : public Base
{
public:
  ProbePlugin() : Base(InstanceInfo{}, TwoParamConfig())
  {
    InitGainParam(*this->ParamAt(0), "gain", 0, -30, 15, 0.1);
    InitSwitchParam(*this->ParamAt(1), "switch", false, "off", "on");
  }
  void HandleParamChange(int paramIdx, int, int) override { changes.push_back(paramIdx); }
  // Counts blocks, makes editsPerBlock edits to parameter 0 with normalised values 0.000, 0.001
  // and so on, then writes negated input. Negated output tells a processed block apart from a
  // passed-through one.
  void ProcessBlock(double** inputs, double** outputs, int nFrames) override
  {
    ++blocks;
    for (int i = 0; i < editsPerBlock; ++i)
      this->SetParamAndNotifyHost(0, 0.001 * (i % 1000));
    for (int c = 0; c < 2; ++c)
      for (int f = 0; f < nFrames; ++f)
        outputs[c][f] = -inputs[c][f];
  }
  // Makes the protected SetTailSize callable from the tests.
  void SetTail(int samples) { this->SetTailSize(samples); }

  std::vector<int> changes;
  int blocks = 0;
  int editsPerBlock = 0;
};

struct Buffers
{
  // Members are initialised in declaration order, so these vectors exist before the pointer arrays
  // below take their data().
  std::vector<double> in0{1, 2, 3}, in1{4, 5, 6}, out0{0, 0, 0}, out1{0, 0, 0};
  double* in[2] = {in0.data(), in1.data()};
  double* out[2] = {out0.data(), out1.data()};
};

TEST(HostBypass, Vst3ParameterSetsTheFrameworkStatePassesAudioThroughAndNeverReachesTheHook)
{
  ProbePlugin<IPlugVST3> plugin;
  const IParam& bypass = plugin.HostBypassParam();
  EXPECT_EQ(IPlugVST3::kBypassParamId, 65536);
  EXPECT_EQ(bypass.Name(), "Bypass");
  ASSERT_EQ(bypass.DisplayTexts().size(), 2u);
  EXPECT_EQ(bypass.DisplayTexts()[0].text, "off");
  EXPECT_EQ(bypass.DisplayTexts()[1].text, "on");
  EXPECT_EQ(plugin.NParams(), 2); // not one of the plug-in's parameters

  Buffers b;
  // Parameter id 65536 lies outside the plug-in's two parameters; 1.0 turns bypass on, so
  // ProcessBuffers copies input to output without calling ProcessBlock.
  plugin.HostAutomation(IPlugVST3::kBypassParamId, 1.0, 5);
  EXPECT_TRUE(plugin.GetBypassed());
  plugin.ProcessBuffers(b.in, b.out, 3);
  EXPECT_EQ(plugin.blocks, 0);
  EXPECT_EQ(b.out0, b.in0);
  EXPECT_EQ(b.out1, b.in1);

  // 0.2 reads as off, so the next call processes and negates the input.
  plugin.HostAutomation(IPlugVST3::kBypassParamId, 0.2, 0);
  EXPECT_FALSE(plugin.GetBypassed());
  plugin.ProcessBuffers(b.in, b.out, 3);
  EXPECT_EQ(plugin.blocks, 1);
  EXPECT_EQ(b.out0, (std::vector<double>{-1, -2, -3}));
  // No bypass change ever reaches HandleParamChange.
  EXPECT_TRUE(plugin.changes.empty());
}

TEST(HostBypass, AaxMasterBypassTakesItsPlace)
{
  ProbePlugin<IPlugAAX> plugin;
  EXPECT_STREQ(IPlugAAX::kMasterBypassName, "Master Bypass");
  Buffers b;
  // AAX has no bypass parameter; the master bypass call sets the same bypass state.
  plugin.HostSetMasterBypass(true);
  plugin.ProcessBuffers(b.in, b.out, 3);
  EXPECT_EQ(plugin.blocks, 0);
  EXPECT_EQ(b.out1, b.in1);
  plugin.HostSetMasterBypass(false);
  plugin.ProcessBuffers(b.in, b.out, 3);
  EXPECT_EQ(plugin.blocks, 1);
  EXPECT_TRUE(plugin.changes.empty());
}

TEST(ProcessingContext, HostIdentifierComesFromTheNameAndTheTailIsTheFrameworks)
{
  // Matching ignores case and finds "logic" anywhere in the name; an empty name or null gives
  // kHostUnknown.
  const std::pair<const char*, EHost> cases[] = {
      {"Logic Pro X", kHostLogic}, {"LOGIC", kHostLogic}, {"mylogicbox", kHostLogic},
      {"Reaper", kHostUnknown},    {"", kHostUnknown},    {nullptr, kHostUnknown},
  };
  for (const auto& [name, host] : cases)
    EXPECT_EQ(HostFromName(name), host) << (name ? name : "(none)");
  EXPECT_EQ(kHostLogic, 21);

  ProbePlugin<IPlugVST3> plugin;
  EXPECT_EQ(plugin.GetHost(), kHostUnknown);
  plugin.SetHost("Logic Pro");
  EXPECT_EQ(plugin.GetHost(), kHostLogic);
  EXPECT_EQ(plugin.GetTailSize(), 0);
  plugin.SetTail(1234);
  EXPECT_EQ(plugin.GetTailSize(), 1234);
}

TEST(HostNotificationQueue, KeepsOrderAndRefusesWhenFull)
{
  HostNotificationQueue queue;
  HostNotification edit;
  EXPECT_FALSE(queue.Pop(edit));
  // Three full rounds move the indices past kCapacity several times, so wrapping is exercised. A
  // push onto a full queue fails, and pops come out in push order.
  for (std::uint32_t round = 0; round < 3; ++round) // wraps the indices
  {
    for (std::uint32_t i = 0; i < HostNotificationQueue::kCapacity; ++i)
      ASSERT_TRUE(queue.Push({static_cast<int>(i), 0.5}));
    EXPECT_FALSE(queue.Push({-1, 0.0}));
    for (std::uint32_t i = 0; i < HostNotificationQueue::kCapacity; ++i)
    {
      ASSERT_TRUE(queue.Pop(edit));
      EXPECT_EQ(edit.paramIdx, static_cast<int>(i));
    }
    EXPECT_FALSE(queue.Pop(edit));
  }
}

TEST(HostNotifications, AudioThreadEditsWaitForTheMainThreadsDrainOtherThreadsTellAtOnce)
{
  ProbePlugin<IPlugVST3> plugin;
  Edits host;
  plugin.SetHostNotifications(&host);
  plugin.editsPerBlock = 2;
  Buffers b;

  // On the spawned thread the two edits are queued for the host, while the hook runs at once.
  std::thread audio([&] { plugin.ProcessBuffers(b.in, b.out, 3); });
  audio.join();
  EXPECT_TRUE(host.told.empty()); // nothing told from the audio thread
  EXPECT_EQ(plugin.changes, (std::vector<int>{0, 0})); // the hook ran there, synchronously

  plugin.SetParamAndNotifyHost(1, 1.0); // this thread is not the audio thread: told at once
  ASSERT_EQ(host.told.size(), 1u);
  EXPECT_EQ(host.told[0], std::make_pair(1, 1.0));

  // Returns the number of queued notifications it passed on: the block's edits with normalised
  // values 0.0 and 0.001.
  EXPECT_EQ(plugin.DrainHostNotifications(), 2);
  ASSERT_EQ(host.told.size(), 3u);
  EXPECT_EQ(host.told[1].first, 0);
  EXPECT_DOUBLE_EQ(host.told[1].second, 0.0);
  EXPECT_NEAR(host.told[2].second, 0.001, 1e-12);
  EXPECT_EQ(plugin.DrainHostNotifications(), 0);

  // This thread processes too, as a host's flush does; once it has returned, it is no audio thread.
  plugin.ProcessBuffers(b.in, b.out, 3);
  // A block processed on this thread also queues its edits rather than telling the host.
  EXPECT_EQ(host.told.size(), 3u);
  // Once ProcessBuffers has returned, an edit on this thread is told at once again.
  plugin.SetParamAndNotifyHost(1, 0.0);
  ASSERT_EQ(host.told.size(), 4u);
  EXPECT_EQ(host.told[3], std::make_pair(1, 0.0));
  EXPECT_EQ(plugin.DrainHostNotifications(), 2);
}

TEST(HostNotifications, EditsBeyondTheQueueAreToldOnceMoreWithTheirLatestValue)
{
  ProbePlugin<IPlugVST3> plugin;
  // Fifty edits more than the queue can hold.
  plugin.editsPerBlock = static_cast<int>(HostNotificationQueue::kCapacity) + 50;
  Buffers b;
  std::thread audio([&] { plugin.ProcessBuffers(b.in, b.out, 3); });
  audio.join();

  Edits host;
  // The overflow is told as a single extra notification carrying the latest value, hence kCapacity
  // + 1. This overload takes the host directly because none was set on the plug-in.
  EXPECT_EQ(plugin.DrainHostNotifications(host), static_cast<int>(HostNotificationQueue::kCapacity) + 1);
  ASSERT_FALSE(host.told.empty());
  EXPECT_EQ(host.told.back().first, 0);
  EXPECT_DOUBLE_EQ(host.told.back().second, NormalizedValue(*plugin.ParamAt(0)));
}

} // namespace
