/*
 * Tests the page's entry points on both the VST3 and AAX wrappers, and the path host automation
 * takes to the page. Log gathers host notifications and plug-in callbacks as strings in one
 * ordered list, so the test can check their order. Plugin<Base> builds a two-parameter plug-in
 * over either base and logs the parameter changes and tagged messages it receives.
 */
#include "platform/iplug/IPlugAAX.h"
#include "platform/iplug/IPlugVST3.h"
#include "tests/editor/RecordingWebView.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <thread>
#include <vector>

using namespace iplug;

namespace
{

// What the page's requests turn into, on the plug-in's side and the host's, in order.
struct Log : IHostNotifications
{
  std::vector<std::string> events;
  void ParameterEdited(int paramIdx, double normalized) override
  {
    events.push_back("host edit " + std::to_string(paramIdx) + " " + std::to_string(normalized));
  }
  void ParameterGestureBegan(int paramIdx) override { events.push_back("host begin " + std::to_string(paramIdx)); }
  void ParameterGestureEnded(int paramIdx) override { events.push_back("host end " + std::to_string(paramIdx)); }
  void ContextMenuRequested(int paramIdx, int x, int y) override
  {
    events.push_back("host menu " + std::to_string(paramIdx) + " " + std::to_string(x) + " " + std::to_string(y));
  }
};

// With only two parameters, index 2 and 5 in ExpectEntries are out of range.
Config TwoParams()
{
  Config c;
  c.nParams = 2;
  c.nPresets = 1;
  c.channelIOStr = "2-2";
  return c;
}

template <typename Base> class Plugin : public Base
{
public:
  explicit Plugin(Log& l) : Base(InstanceInfo{}, TwoParams()), log(l)
  {
    InitGainParam(*this->ParamAt(0), "gain", 0, -30, 15, 0.1);
    // Three entries, so SetParameterFromPage(1, 0.75) is expected to snap to the last entry (value
    // 2.0), and the host hears 1.0 rather than 0.75.
    InitListParam(*this->ParamAt(1), "list", 0, {"a", "b", "c"});
    this->SetHostNotifications(&log);
  }
  void HandleParamChange(int paramIdx, int source, int sampleOffset) override
  {
    // Logging source and offset lets the expected "change 1 3 -1" pin what a page change carries.
    log.events.push_back("change " + std::to_string(paramIdx) + " " + std::to_string(source) + " " +
                         std::to_string(sampleOffset));
  }
  bool HandleUIMessage(int msgTag, int ctrlTag, int dataSize, const void* data) override
  {
    log.events.push_back("message " + std::to_string(msgTag) + " " + std::to_string(ctrlTag) + " " +
                         std::string(static_cast<const char*>(data), static_cast<std::size_t>(dataSize)));
    return true;
  }
  Log& log;
};

template <typename Base> void ExpectEntries()
{
  Log log;
  Plugin<Base> plugin(log);
  plugin.BeginParameterGestureFromPage(1);
  plugin.SetParameterFromPage(1, 0.75);
  plugin.EndParameterGestureFromPage(1);
  // Index 2 does not exist: neither the gesture nor the edit leaves any log entry.
  plugin.BeginParameterGestureFromPage(2);
  plugin.SetParameterFromPage(2, 0.5);
  plugin.SendTaggedMessageFromPage(102, -1, 3, "abc");
  // Positions are expected truncated toward zero: 10.9 gives 10 and -3.7 gives -3.
  plugin.RequestContextMenuFromPage(0, 10.9f, -3.7f, 2.0f);
  // An unknown parameter still reaches the host, but as -1.
  plugin.RequestContextMenuFromPage(5, 1.0f, 2.0f, 1.0f);
  // Positions beyond the int range are expected clamped to INT_MAX and INT_MIN.
  plugin.RequestContextMenuFromPage(-1, 3e9f, -3e9f, 1.0f);
  EXPECT_EQ(log.events, (std::vector<std::string>{
                            "host begin 1",
                            "host edit 1 " + std::to_string(1.0),
                            "change 1 3 -1",
                            "host end 1",
                            "message 102 -1 abc",
                            "host menu 0 10 -3",
                            "host menu -1 1 2",
                            "host menu -1 " + std::to_string(INT_MAX) + " " + std::to_string(INT_MIN),
                        }));
  EXPECT_EQ(ParamValue(*plugin.ParamAt(1)), 2.0);
}

// A page change goes the way of the plug-in's own changes; gestures of unknown parameters, and pixel
// positions beyond the int range, never reach the host as nonsense.
TEST(EditorEntries, PageRequestsReachThePluginAndTheHost)
{
  ExpectEntries<IPlugVST3>();
  ExpectEntries<IPlugAAX>();
}

// The host's automation reaches the page on the next idle tick, before the idle hook runs: the page's
// controls follow the host. A burst larger than the queue still ends with the value as it stands.
TEST(EditorEntries, HostAutomationReachesThePageOnTheNextIdleTick)
{
  struct Idling : Plugin<IPlugVST3>
  {
    using Plugin::Plugin;
    // The idle hook leaves a marker so the test sees that automation scripts come before it.
    void HandleIdle() override { EvaluateJavaScript("idle"); }
  };
  Log log;
  Idling plugin(log);
  RecordingWebView view;
  plugin.AttachWebView(&view);
  // Runs the work on another thread and waits, so HostAutomation is called off the main thread.
  const auto audioThread = [&](auto&& work) { std::thread(work).join(); };

  audioThread([&] { plugin.HostAutomation(1, 1.0, 0); });
  // Nothing reaches the page until the main-thread tick.
  EXPECT_TRUE(view.scripts.empty());
  plugin.OnMainThreadTick();
  EXPECT_EQ(view.scripts, (std::vector<std::string>{"SPVFD(1, 1.000000)", "idle"}));

  view.scripts.clear();
  // A burst of 300 values; only the first (0) and the last (1.0) are checked, since values in
  // between may be dropped.
  constexpr int kBurst = 300;
  audioThread([&] {
    for (int i = 0; i < kBurst; ++i)
      plugin.HostAutomation(0, i / double(kBurst - 1), 0);
  });
  plugin.OnMainThreadTick();
  ASSERT_GT(view.scripts.size(), 3u);
  EXPECT_EQ(view.scripts.front(), "SPVFD(0, 0.000000)");
  EXPECT_EQ(view.scripts[view.scripts.size() - 2], "SPVFD(0, 1.000000)");
  EXPECT_EQ(view.scripts.back(), "idle");
  view.scripts.clear();
  // With nothing queued, a tick sends only the idle marker.
  plugin.OnMainThreadTick();
  EXPECT_EQ(view.scripts, std::vector<std::string>{"idle"});
  plugin.DetachWebView();
}

} // namespace
