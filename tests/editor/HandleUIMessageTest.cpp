#include "core/CreatePluginObject.h"
#include "core/TarvikX8VBusCompressor.h"
#include "editor/MessageTags.h"
#include "platform/os/Files.h"
#include "tests/editor/RecordingWebView.h"
#include "tests/editor/TaggedScript.h"
#include "tests/editor/UserDataFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace
{

std::unique_ptr<TarvikX8VBusCompressor> MakePlugin()
{
  return std::unique_ptr<TarvikX8VBusCompressor>(CreatePluginObject({}));
}

bool Send(TarvikX8VBusCompressor& plugin, int tag, const std::string& payload)
{
  return plugin.HandleUIMessage(tag, -1, static_cast<int>(payload.size()), payload.data());
}

struct RecordingHost : iplug::IHostNotifications
{
  void ParameterEdited(int, double) override {}
  void EditorResizeRequested(int width, int height) override { requests.emplace_back(width, height); }
  std::vector<std::pair<int, int>> requests;
};

struct TaggedMessages : UserDataFixture
{
  // Saves the current values as the user preset "Warm" and writes that name into the file's own preset
  // name too, so that loading it renames the factory slot "Warm".
  void SaveWarmPreset(TarvikX8VBusCompressor& plugin) const
  {
    Send(plugin, kMsgTagSaveUserPreset, "Warm");
    ASSERT_TRUE(std::filesystem::exists(PluginFolder() / "Warm.fxp"));
    std::string file = ReadFile(PluginFolder() / "Warm.fxp");
    file.replace(28, 5, std::string("Warm\0", 5));
    WriteFile(PluginFolder() / "Warm.fxp", file);
  }
};

TEST_F(TaggedMessages, ThePayloadIsReadToItsFirstNulOrItsSizeAndNeverBeyond)
{
  auto plugin = MakePlugin();
  MakePluginFolder();
  // "{"dark":"2"}" is 12 bytes: a multiple of three, so the decoded buffer has no zero byte after it.
  // The bytes after the size must not be read: here they would turn 2 into 21.
  const std::string buffer = R"({"dark":"2"})" + std::string("1\"}");
  EXPECT_TRUE(plugin->HandleUIMessage(kMsgTagPreferences, -1, 12, buffer.data()));
  EXPECT_EQ(plugin->DarkMode(), 2);
  EXPECT_TRUE(Send(*plugin, kMsgTagPreferences, std::string(R"({"dark":"1"})") + std::string(2, '\0')));
  EXPECT_EQ(plugin->DarkMode(), 1);
  EXPECT_TRUE(plugin->HandleUIMessage(kMsgTagPreferences, -1, 0, nullptr));
  EXPECT_TRUE(plugin->HandleUIMessage(kMsgTagPreferences, -1, -5, buffer.data()));
  EXPECT_EQ(plugin->DarkMode(), 1);
}

TEST_F(TaggedMessages, PreferencesTakeTheLeadingNumberOfTheDarkString)
{
  auto plugin = MakePlugin();
  struct Case
  {
    const char* payload;
    int stored; // -100: ignored, the mode stays 5
  };
  const Case cases[] = {
      {R"({"dark":"2"})", 2},          {R"({"dark":"0"})", 0},         {R"({"dark":"2abc"})", 2},
      {R"({"dark":"abc"})", 0},        {R"({"dark":" -1"})", -1},      {R"({"dark":"+7"})", 7},
      {R"({"dark":""})", 0},           {R"({"dark":"99999999999"})", 2147483647},
      {R"({"dark":"-99999999999"})", -2147483648LL},
      {R"({"dark":2})", -100},         {R"({"dark":null})", -100},     {R"({})", -100},
      {R"(["dark"])", -100},           {"not json", -100},             {"", -100},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.payload);
    Send(*plugin, kMsgTagPreferences, R"({"dark":"5"})");
    ASSERT_EQ(plugin->DarkMode(), 5);
    EXPECT_TRUE(Send(*plugin, kMsgTagPreferences, c.payload));
    const int expected = c.stored == -100 ? 5 : c.stored;
    EXPECT_EQ(plugin->DarkMode(), expected);
    EXPECT_EQ(ReadFile(PluginFolder() / "preferences.json"), "{\"dark\":" + std::to_string(expected) + "}");
  }
}

TEST_F(TaggedMessages, ResizeRequestsAreTruncatedClampedAndReachTheHostAsTheFormatWants)
{
  auto plugin = MakePlugin();
  RecordingHost host;
  plugin->SetHostNotifications(&host);
  struct Case
  {
    const char* payload;
    int width; // 0: ignored
    int height;
  };
  const Case cases[] = {
      {R"({"x":800,"y":600})", 800, 600},      // the size the editor already has
      {R"({"x":1000,"y":450.7})", 1000, 450},  // fractions are truncated
      {R"({"x":1000,"y":450.2})", 1000, 450},  // the same size again
      {R"({"x":100,"y":-3})", 266, 200},       // below the configured minimum
      {R"({"x":1e12,"y":5000})", 2400, 1800},  // above the maximum
      {R"({"x":1e999,"y":600})", 0, 0},        // not a finite number
      {R"({"x":900,"y":"700"})", 0, 0},
      {R"({"x":900})", 0, 0},
      {R"({"y":900})", 0, 0},
      {"[900,700]", 0, 0},
      {"{", 0, 0},
  };
  std::vector<std::pair<int, int>> expected;
  std::pair<int, int> recorded{800, 600};
  for (const Case& c : cases)
  {
    EXPECT_TRUE(Send(*plugin, kMsgTagResize, c.payload)) << c.payload;
    if (c.width == 0)
      continue;
    const std::pair<int, int> size{c.width, c.height};
    // VST3 hosts hear only of a changed size; AAX hosts of every request.
    if (tarvik::kFormat == tarvik::Format::kAax || size != recorded)
      expected.push_back(size);
    recorded = size;
  }
  EXPECT_EQ(host.requests, expected);
  EXPECT_EQ(plugin->EditorWidth(), 2400);
  EXPECT_EQ(plugin->EditorHeight(), 1800);
}

TEST_F(TaggedMessages, FactoryPresetEmptyAlwaysMeansTheDefaults)
{
  auto plugin = MakePlugin();
  // A user preset named "Warm" takes the factory slot.
  iplug::SetParamValue(*plugin->ParamAt(kThreshold), -30);
  ASSERT_NO_FATAL_FAILURE(SaveWarmPreset(*plugin));
  iplug::SetParamValue(*plugin->ParamAt(kThreshold), -10);
  Send(*plugin, kMsgTagLoadUserPreset, "Warm");
  ASSERT_EQ(plugin->PresetAt(0)->name, "Warm");
  ASSERT_EQ(iplug::ParamValue(*plugin->ParamAt(kThreshold)), -30);

  Send(*plugin, kMsgTagFactoryPreset, "Empty "); // not "Empty": by name, and no preset has that name
  Send(*plugin, kMsgTagFactoryPreset, "empty");
  EXPECT_EQ(iplug::ParamValue(*plugin->ParamAt(kThreshold)), -30);
  Send(*plugin, kMsgTagFactoryPreset, "Empty");
  for (int i = 0; i < plugin->NParams(); ++i)
    EXPECT_EQ(iplug::ParamValue(*plugin->ParamAt(i)), plugin->ParamAt(i)->Default()) << i;
  Send(*plugin, kMsgTagFactoryPreset, "Warm"); // the slot now called "Warm" holds the loaded state
  EXPECT_EQ(iplug::ParamValue(*plugin->ParamAt(kThreshold)), -30);
}

TEST_F(TaggedMessages, UserPresetsByNameWithTheEmptyNameAllowedAndEscapesRefused)
{
  auto plugin = MakePlugin();
  iplug::SetParamValue(*plugin->ParamAt(kMakeup), 12);
  EXPECT_TRUE(Send(*plugin, kMsgTagSaveUserPreset, ""));
  EXPECT_TRUE(std::filesystem::exists(PluginFolder() / ".fxp"));
  EXPECT_EQ(plugin->UserPresetNames(), std::vector<std::string>{""});
  EXPECT_TRUE(Send(*plugin, kMsgTagSaveUserPreset, "")); // saved again under the same name: listed once
  EXPECT_EQ(plugin->UserPresetNames(), std::vector<std::string>{""});

  iplug::SetParamValue(*plugin->ParamAt(kMakeup), 0);
  EXPECT_TRUE(Send(*plugin, kMsgTagLoadUserPreset, ""));
  EXPECT_EQ(iplug::ParamValue(*plugin->ParamAt(kMakeup)), 12);

  EXPECT_TRUE(Send(*plugin, kMsgTagSaveUserPreset, "../x"));
  EXPECT_TRUE(Send(*plugin, kMsgTagSaveUserPreset, "a\\b"));
  EXPECT_FALSE(std::filesystem::exists(userFolder / "x.fxp"));
  EXPECT_EQ(FolderNames(), std::vector<std::string>{".fxp"});
}

// What the page holds after a message: the scripts it received, with an open page that is ready.
struct OpenPage
{
  explicit OpenPage(TarvikX8VBusCompressor& plugin)
  {
    plugin.AttachWebView(&view);
    plugin.SetPageReady();
  }
  std::vector<std::string> Take() { return std::exchange(view.scripts, {}); }
  RecordingWebView view;
};

// "SPVFD" for every parameter's current value, in index order.
std::vector<std::string> CurrentValueScripts(const TarvikX8VBusCompressor& plugin)
{
  std::vector<std::string> scripts;
  for (int i = 0; i < plugin.NParams(); ++i)
  {
    char value[32];
    std::snprintf(value, sizeof value, "%.6f", iplug::NormalizedValue(*plugin.ParamAt(i)));
    scripts.push_back("SPVFD(" + std::to_string(i) + ", " + value + ")");
  }
  return scripts;
}

std::vector<std::string> SortedNames(const std::string& jsonArray)
{
  auto names = nlohmann::json::parse(jsonArray).get<std::vector<std::string>>();
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(TaggedMessages, ASaveSendsThePresetNamesOfAFreshScanEvenWhenTheWriteFails)
{
  auto plugin = MakePlugin();
  MakePluginFolder();
  WriteFile(PluginFolder() / "From another instance.fxp", "x");
  OpenPage page(*plugin);

  Send(*plugin, kMsgTagSaveUserPreset, "Mine");
  std::vector<std::string> scripts = page.Take();
  ASSERT_EQ(scripts.size(), 1u);
  std::optional<TaggedScript> names = ParseTaggedScript(scripts[0]);
  ASSERT_TRUE(names);
  EXPECT_EQ(names->tag, kMsgTagUserPresets);
  EXPECT_EQ(SortedNames(names->payload), (std::vector<std::string>{"From another instance", "Mine"}));

  testing::internal::CaptureStdout();
  {
    TinyFileSizeLimit fullDisk(64);
    Send(*plugin, kMsgTagSaveUserPreset, "Second");
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error " + std::to_string(EFBIG) + " \n");
  scripts = page.Take();
  ASSERT_EQ(scripts.size(), 1u);
  names = ParseTaggedScript(scripts[0]);
  ASSERT_TRUE(names);
  EXPECT_EQ(names->tag, kMsgTagUserPresets);
  EXPECT_EQ(SortedNames(names->payload), (std::vector<std::string>{"From another instance", "Mine"}));

  Send(*plugin, kMsgTagSaveUserPreset, "../Escaped");
  EXPECT_TRUE(page.Take().empty());
}

// A name the file system of this build cannot hold fails as a write would: the line on standard output,
// no file, and the page gets the fresh list. "Mix: loud" is such a name on Windows only.
TEST_F(TaggedMessages, ANameThisBuildCannotSaveIsAFailedSave)
{
  constexpr bool kWindows = tarvik::kPlatform == tarvik::Platform::kWindows;
  auto plugin = MakePlugin();
  MakePluginFolder();
  WriteFile(PluginFolder() / "Listed.fxp", "x");
  OpenPage page(*plugin);
  struct Case
  {
    std::string name;
    int error; // 0: saved
  };
  const Case cases[] = {
      {"Mix: loud", kWindows ? EINVAL : 0},
      {"CON", kWindows ? EINVAL : 0},
      {std::string(tarvik::os::kMaxReplaceableNameBytes - 4, 'n'), 0},
      {std::string(tarvik::os::kMaxReplaceableNameBytes - 3, 'n'), ENAMETOOLONG},
      {"bell\a", EINVAL},
  };
  std::vector<std::string> listed = {"Listed"};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    testing::internal::CaptureStdout();
    Send(*plugin, kMsgTagSaveUserPreset, c.name);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              c.error ? "Error " + std::to_string(c.error) + " \n" : "");
    EXPECT_EQ(std::filesystem::exists(PluginFolder() / (c.name + ".fxp")), c.error == 0);
    if (c.error == 0)
      listed.push_back(c.name);
    std::sort(listed.begin(), listed.end());
    const std::vector<std::string> scripts = page.Take();
    ASSERT_EQ(scripts.size(), 1u);
    const std::optional<TaggedScript> names = ParseTaggedScript(scripts[0]);
    ASSERT_TRUE(names);
    EXPECT_EQ(names->tag, kMsgTagUserPresets);
    EXPECT_EQ(SortedNames(names->payload), listed);
  }
}

// Every restore that changes the values tells the page all of them, once, in index order; a request that
// restores nothing sends nothing.
TEST_F(TaggedMessages, EveryRestoreSendsEveryValueToThePage)
{
  auto plugin = MakePlugin();
  iplug::SetParamValue(*plugin->ParamAt(kThreshold), -30);
  iplug::SetParamValue(*plugin->ParamAt(kRatio), 2);
  ASSERT_NO_FATAL_FAILURE(SaveWarmPreset(*plugin));
  OpenPage page(*plugin);

  Send(*plugin, kMsgTagFactoryPreset, "Empty");
  EXPECT_EQ(iplug::ParamValue(*plugin->ParamAt(kThreshold)), 0.0);
  const std::vector<std::string> defaults = CurrentValueScripts(*plugin);
  EXPECT_EQ(defaults[kThreshold], "SPVFD(0, 1.000000)");
  EXPECT_EQ(page.Take(), defaults);

  Send(*plugin, kMsgTagLoadUserPreset, "Warm");
  EXPECT_EQ(iplug::ParamValue(*plugin->ParamAt(kThreshold)), -30.0);
  const std::vector<std::string> loaded = CurrentValueScripts(*plugin);
  EXPECT_EQ(loaded[kThreshold], "SPVFD(0, 0.400000)");
  EXPECT_EQ(loaded[kRatio], "SPVFD(1, 1.000000)");
  EXPECT_EQ(page.Take(), loaded);

  Send(*plugin, kMsgTagFactoryPreset, "Empty");
  page.Take();
  Send(*plugin, kMsgTagFactoryPreset, "Warm"); // the slot renamed by the loaded file
  EXPECT_EQ(page.Take(), loaded);

  // A state the host restores.
  iplug::IByteChunk state;
  ASSERT_TRUE(plugin->SerializeState(state));
  Send(*plugin, kMsgTagFactoryPreset, "Empty");
  page.Take();
  ASSERT_GT(plugin->UnserializeState(state, 0), 0);
  EXPECT_EQ(iplug::ParamValue(*plugin->ParamAt(kThreshold)), -30.0);
  EXPECT_EQ(page.Take(), loaded);

  for (const auto& [tag, name] :
       {std::pair{kMsgTagFactoryPreset, "Empty "}, std::pair{kMsgTagFactoryPreset, ""},
        std::pair{kMsgTagLoadUserPreset, "Missing"}, std::pair{kMsgTagLoadUserPreset, "../Warm"}})
  {
    Send(*plugin, tag, name);
    EXPECT_TRUE(page.Take().empty()) << tag << " " << name;
  }
}

TEST_F(TaggedMessages, AnUnknownTagChangesNothing)
{
  auto plugin = MakePlugin();
  const double before = iplug::ParamValue(*plugin->ParamAt(kThreshold));
  EXPECT_TRUE(Send(*plugin, 12345, "Empty"));
  EXPECT_TRUE(Send(*plugin, kMsgTagUserPresets, "[]"));
  EXPECT_EQ(iplug::ParamValue(*plugin->ParamAt(kThreshold)), before);
  EXPECT_EQ(plugin->DarkMode(), 0);
}

} // namespace
