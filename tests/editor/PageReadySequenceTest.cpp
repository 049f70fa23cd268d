/*
 * Tests the sequence the plug-in sends when the page reports it is ready, seen through a recording
 * web view attached to a new plug-in. TakeSequence splits the recorded scripts into four parts:
 * the tagged parameter list, one value script per parameter, the tagged information and the tagged
 * user preset names. Each test then checks the parts against fixed text. The user-data fixture
 * gives every test its own preset folder, which the sequence scans between the information and the
 * names. kWebViewQueuesScripts decides whether scripts posted before the first report are held
 * until after the parameter list or evaluated at once.
 */
#include "DecimalCommaLocale.h"
#include "RecordingWebView.h"
#include "TaggedScript.h"
#include "UserDataFixture.h"

#include "core/CreatePluginObject.h"
#include "core/TarvikX8VBusCompressor.h"
#include "editor/MessageTags.h"
#include "editor/PageMessageDispatch.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

// True in builds whose web view holds scripts until the page is ready; the meter test picks its
// expected positions from it.
constexpr bool kQueues = iplug::kWebViewQueuesScripts;

// The exact parameter list at defaults, with keys in sorted order and numbers written with '.',
// compared byte for byte. Any change to a parameter's name, range or step must be copied here.
const char* const kDefaultParamList =
    R"({"id":"params","params":[)"
    R"({"default":0.0,"displayType":0,"id":0,"label":"dB","max":0.0,"min":-50.0,"name":"threshold","rate":"control","step":0.1,"type":"float"},)"
    R"({"default":0.0,"displayType":0,"id":1,"label":"","max":2.0,"min":0.0,"name":"ratio","rate":"control","step":1.0,"type":"enum"},)"
    R"({"default":0.0,"displayType":0,"id":2,"label":"","max":5.0,"min":0.0,"name":"attack","rate":"control","step":1.0,"type":"enum"},)"
    R"({"default":0.0,"displayType":0,"id":3,"label":"","max":4.0,"min":0.0,"name":"release","rate":"control","step":1.0,"type":"enum"},)"
    R"({"default":0.0,"displayType":0,"id":4,"label":"dB","max":40.0,"min":0.0,"name":"makeup","rate":"control","step":0.1,"type":"float"},)"
    R"({"default":1.0,"displayType":0,"id":5,"label":"","max":1.0,"min":0.0,"name":"comp. in","rate":"control","step":1.0,"type":"bool"},)"
    R"({"default":1.0,"displayType":0,"id":6,"label":"","max":1.0,"min":0.0,"name":"analog","rate":"control","step":1.0,"type":"bool"},)"
    R"({"default":1.0,"displayType":0,"id":7,"label":"","max":1.0,"min":0.0,"name":"hiss","rate":"control","step":1.0,"type":"bool"},)"
    R"({"default":-5.0,"displayType":0,"id":8,"label":"dB","max":0.0,"min":-20.0,"name":"target GR","rate":"control","step":0.5,"type":"float"},)"
    R"({"default":0.0,"displayType":0,"id":9,"label":"","max":1.0,"min":0.0,"name":"auto GR","rate":"control","step":1.0,"type":"bool"},)"
    R"({"default":0.0,"displayType":0,"id":10,"label":"","max":1.0,"min":0.0,"name":"auto Att/Rel","rate":"control","step":1.0,"type":"bool"},)"
    R"({"default":0.0,"displayType":0,"id":11,"label":"dB","max":15.0,"min":-30.0,"name":"input trim","rate":"control","step":0.1,"type":"float"},)"
    R"({"default":0.0,"displayType":0,"id":12,"label":"dB","max":15.0,"min":-30.0,"name":"output trim","rate":"control","step":0.1,"type":"float"},)"
    R"({"default":0.0,"displayType":0,"id":13,"label":"","max":1.0,"min":0.0,"name":"link I/O","rate":"control","step":1.0,"type":"bool"},)"
    R"({"default":0.0,"displayType":0,"id":14,"label":"","max":1.0,"min":0.0,"name":"makeup gain","rate":"control","step":1.0,"type":"bool"},)"
    R"({"default":0.0,"displayType":0,"id":15,"label":"","max":1.0,"min":0.0,"name":"auto gain","rate":"control","step":1.0,"type":"bool"},)"
    R"({"default":0.0,"displayType":0,"id":16,"label":"","max":3.0,"min":0.0,"name":"auto gain target","rate":"control","step":1.0,"type":"enum"},)"
    R"({"default":0.0,"displayType":0,"id":17,"label":"","max":1.0,"min":0.0,"name":"Bypass","rate":"control","step":1.0,"type":"bool"},)"
    R"({"default":0.0,"displayType":0,"id":18,"label":"","max":3.0,"min":0.0,"name":"oversampling","rate":"control","step":1.0,"type":"enum"},)"
    R"({"default":100.0,"displayType":0,"id":19,"label":"%","max":100.0,"min":0.0,"name":"Dry/Wet","rate":"control","step":1.0,"type":"float"})"
    R"(]})";

// Builds the information text with its two varying parts filled in: the build date, which the
// tests take from the sent payload, and the track name.
std::string PluginInfo(const std::string& buildDate, const std::string& trackName)
{
  return R"({"buildDate":")" + buildDate +
         R"(","copyright":"Copyright 2026 Tarvik","dark":0,"factoryPresets":["Empty"],"height":600,)"
         R"("manufacturer":"Tarvik","name":"TarvikX8VBusCompressor","trackname":")" +
         trackName + R"(","version":"1.0.1","width":800})";
}

// The default values as the page receives them, in index order.
std::vector<std::string> DefaultValueScripts()
{
  // Each default mapped onto its range and printed with six decimals: threshold 0 on -50..0 gives
  // 1.000000, target GR -5 on -20..0 gives 0.750000, the trims at 0 on -30..15 give 30 / 45 =
  // 0.666667, and Dry/Wet 100 of 100 gives 1.000000.
  const char* const normalized[kNumParams] = {"1.000000", "0.000000", "0.000000", "0.000000", "0.000000",
                                              "1.000000", "1.000000", "1.000000", "0.750000", "0.000000",
                                              "0.000000", "0.666667", "0.666667", "0.000000", "0.000000",
                                              "0.000000", "0.000000", "0.000000", "0.000000", "1.000000"};
  std::vector<std::string> scripts;
  for (int i = 0; i < kNumParams; ++i)
    scripts.push_back("SPVFD(" + std::to_string(i) + ", " + normalized[i] + ")");
  return scripts;
}

// "Mmm dd yyyy", a space before a one-digit day.
bool IsCompilerDate(const std::string& date)
{
  static const std::string kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
  const auto digit = [&](std::size_t i) { return date[i] >= '0' && date[i] <= '9'; };
  // digit indexes the string without bounds checks, but the && chain reaches it only after the
  // size has been checked to be 11. An accepted date is a month abbreviation, a space, a day such
  // as " 5" or "15", a space and four digits.
  return date.size() == 11 && kMonths.find(date.substr(0, 3)) % 3 == 0 && date[3] == ' ' &&
         (date[4] == ' ' || (date[4] >= '1' && date[4] <= '3')) && digit(5) && date[6] == ' ' && digit(7) &&
         digit(8) && digit(9) && digit(10);
}

// A plug-in with a recording web view attached at construction. PageReady sends JSREADY through
// the dispatcher the same way a page message would arrive, with no window opened.
struct Editor
{
  Editor() { plugin->AttachWebView(&view); }
  void PageReady() { tarvik::DispatchPageMessage(*plugin, R"({"msg":"JSREADY"})"); }
  std::unique_ptr<TarvikX8VBusCompressor> plugin{CreatePluginObject({})};
  RecordingWebView view;
};

// Each page-ready report lists the preset folder: every test has a user folder of its own.
using PageReadySequence = UserDataFixture;

// One page-ready sequence: the list, every value, the information, the user preset names.
struct Sequence
{
  TaggedScript paramList;
  std::vector<std::string> values;
  TaggedScript info;
  TaggedScript presets;
};

// Reads one sequence starting at index at and moves at past it, so two calls read two reports in a
// row. A missing or wrongly tagged script records a failure and yields an empty TaggedScript
// instead of stopping, and the value loop ends early if the scripts run out.
Sequence TakeSequence(const std::vector<std::string>& scripts, std::size_t& at)
{
  Sequence s;
  const auto tagged = [&](int tag) {
    EXPECT_LT(at, scripts.size());
    const auto t = at < scripts.size() ? ParseTaggedScript(scripts[at++]) : std::nullopt;
    EXPECT_TRUE(t && t->tag == tag) << "expected a tagged script " << tag << " at " << at - 1;
    return t.value_or(TaggedScript{});
  };
  s.paramList = tagged(kMsgTagParamList);
  for (int i = 0; i < kNumParams && at < scripts.size(); ++i)
    s.values.push_back(scripts[at++]);
  s.info = tagged(kMsgTagPluginInfo);
  s.presets = tagged(kMsgTagUserPresets);
  return s;
}

TEST_F(PageReadySequence, SendsTheListThenEveryValueThenTheInformationThenThePresetNames)
{
  Editor e;
  e.PageReady();
  std::size_t at = 0;
  const Sequence s = TakeSequence(e.view.scripts, at);
  EXPECT_EQ(at, e.view.scripts.size());

  EXPECT_EQ(s.paramList.payload, kDefaultParamList);
  // The encoded size is the Base64 length of the payload plus one: a 10-byte payload gives (12 /
  // 3) x 4 + 1 = 17.
  EXPECT_EQ(s.paramList.encodedSize, (s.paramList.payload.size() + 2) / 3 * 4 + 1);
  EXPECT_EQ(s.values, DefaultValueScripts());
  // The build date is read back from the payload and only its form is checked.
  const std::string buildDate = nlohmann::json::parse(s.info.payload).value("buildDate", "");
  EXPECT_TRUE(IsCompilerDate(buildDate)) << buildDate;
  EXPECT_EQ(s.info.payload, PluginInfo(buildDate, ""));
  // A fresh user folder holds no presets, so the names are an empty array.
  EXPECT_EQ(s.presets.payload, "[]");
  EXPECT_TRUE(e.plugin->PageReady());
}

TEST_F(PageReadySequence, EveryReadyReportRunsTheWholeSequenceAgainWithCurrentValues)
{
  Editor e;
  e.PageReady();
  // Threshold at normalized 0.5. The second sequence must show it as SPVFD(0, 0.500000), while the
  // list, the information and the names repeat unchanged.
  tarvik::DispatchPageMessage(*e.plugin, R"({"msg":"SPVFUI","paramIdx":0,"value":0.5})");
  e.PageReady();

  std::size_t at = 0;
  const Sequence first = TakeSequence(e.view.scripts, at);
  const Sequence second = TakeSequence(e.view.scripts, at);
  EXPECT_EQ(at, e.view.scripts.size());
  EXPECT_EQ(second.paramList.payload, first.paramList.payload);
  EXPECT_EQ(second.info.payload, first.info.payload);
  EXPECT_EQ(second.presets.payload, first.presets.payload);
  std::vector<std::string> values = DefaultValueScripts();
  EXPECT_EQ(first.values, values);
  values[kThreshold] = "SPVFD(0, 0.500000)";
  EXPECT_EQ(second.values, values);
}

// A web view that notes, for each script, whether the plug-in's folder existed when the script arrived.
struct FolderWatchingWebView : RecordingWebView
{
  // Checks after recording, so each entry in folderExisted lines up with the script at the same
  // index.
  void ExecuteScript(const std::string& script) override
  {
    RecordingWebView::ExecuteScript(script);
    folderExisted.push_back(std::filesystem::exists(folder));
  }
  std::filesystem::path folder;
  std::vector<bool> folderExisted;
};

// The folder is listed on every report, after the information and before the names go out: the scan
// makes a missing folder, and a preset saved in between (by another instance) is in the second list.
TEST_F(PageReadySequence, EveryReportListsThePresetFolderBetweenTheInformationAndTheNames)
{
  std::unique_ptr<TarvikX8VBusCompressor> plugin{CreatePluginObject({})};
  FolderWatchingWebView view;
  view.folder = PluginFolder();
  plugin->AttachWebView(&view);
  std::filesystem::remove_all(PluginFolder()); // made by the construction; gone since

  tarvik::DispatchPageMessage(*plugin, R"({"msg":"JSREADY"})");
  // Only the last script, the preset names, finds the folder: the scan between the information and
  // the names made it again.
  std::vector<bool> expected(view.scripts.size(), false);
  expected.back() = true;
  EXPECT_EQ(view.folderExisted, expected);

  // Written between the two reports, so only the second list of names includes it, and the
  // plug-in's own list now holds it too.
  WriteFile(PluginFolder() / "Saved elsewhere.fxp", "x");
  tarvik::DispatchPageMessage(*plugin, R"({"msg":"JSREADY"})");
  std::size_t at = 0;
  const Sequence first = TakeSequence(view.scripts, at);
  const Sequence second = TakeSequence(view.scripts, at);
  EXPECT_EQ(at, view.scripts.size());
  EXPECT_EQ(first.presets.payload, "[]");
  EXPECT_EQ(second.presets.payload, R"(["Saved elsewhere"])");
  EXPECT_EQ(plugin->UserPresetNames(), std::vector<std::string>{"Saved elsewhere"});
}

// The parameter list, the values and the information carry '.' whatever the host's locale.
TEST_F(PageReadySequence, DocumentsAndValuesAreTheSameUnderADecimalCommaLocale)
{
  // Only the parameter list and the values are compared under the comma locale.
  DecimalCommaLocale locale;
  TARVIK_REQUIRE_DECIMAL_COMMA(locale);
  Editor e;
  e.PageReady();
  std::size_t at = 0;
  const Sequence s = TakeSequence(e.view.scripts, at);
  EXPECT_EQ(s.paramList.payload, kDefaultParamList);
  EXPECT_EQ(s.values, DefaultValueScripts());
}

TEST_F(PageReadySequence, ATrackNameThatIsNotUtf8StillSendsTheInformationWithTheBadBytesReplaced)
{
  Editor e;
  // \xC3\xA9 is a valid two-byte sequence and is kept; \xFF and the lone trailing \xC3 are each
  // replaced by U+FFFD, which is \xEF\xBF\xBD in UTF-8.
  e.plugin->SetTrackName("Bass \xC3\xA9 \xFF\xC3");
  e.PageReady();
  std::size_t at = 0;
  const Sequence s = TakeSequence(e.view.scripts, at);
  // The date starts at offset 14, right after the 14 characters {"buildDate":", and is 11
  // characters long.
  const std::string buildDate = s.info.payload.substr(14, 11);
  EXPECT_EQ(s.info.payload, PluginInfo(buildDate, "Bass \xC3\xA9 \xEF\xBF\xBD\xEF\xBF\xBD"));
}

// Scripts sent before the first ready report: the Windows builds evaluate them at once when a web view
// exists; the macOS build holds them until the parameter list has gone out.
TEST_F(PageReadySequence, ScriptsHeldBeforeTheFirstReportFollowTheParameterListOnMacOS)
{
  Editor e;
  // Posted before any report, while the web view is already attached.
  e.plugin->PostControlValueToPage(kCtrlTagGainReduction, 6.0);
  e.PageReady();
  ASSERT_GE(e.view.scripts.size(), 3u);
  // With queuing, the reading is held and follows the parameter list at index 0. Without queuing,
  // it was evaluated when posted and comes first. Either way, index 2 is the first value script.
  const std::size_t meter = kQueues ? 1 : 0;
  EXPECT_EQ(e.view.scripts[meter], "SCVFD(3, 6.000000)");
  EXPECT_TRUE(ParseTaggedScript(e.view.scripts[kQueues ? 0 : 1]).has_value());
  EXPECT_EQ(e.view.scripts[2], "SPVFD(0, 1.000000)");
}

TEST_F(PageReadySequence, APageChangeReachesTheParameterAndItsHook)
{
  Editor e;
  tarvik::DispatchPageMessage(*e.plugin, R"({"msg":"SPVFUI","paramIdx":11,"value":0.5})");
  // Normalized 0.5 on input trim's -30..15 range is -30 + 0.5 x 45 = -7.5 dB.
  EXPECT_DOUBLE_EQ(iplug::ParamValue(*e.plugin->ParamAt(kInputTrim)), -7.5);
  // One index past the end, and 2^32 + 11, which would become 11 if cut to 32 bits; neither may
  // change any parameter.
  for (const char* ignored : {R"({"msg":"SPVFUI","paramIdx":20,"value":0.5})",
                              R"({"msg":"SPVFUI","paramIdx":4294967307,"value":0.5})"})
  {
    tarvik::DispatchPageMessage(*e.plugin, ignored);
    for (int i = 0; i < kNumParams; ++i)
    {
      // Only input trim differs from its default, because of the accepted change above.
      const double expected = i == kInputTrim ? -7.5 : e.plugin->ParamAt(i)->Default();
      EXPECT_EQ(iplug::ParamValue(*e.plugin->ParamAt(i)), expected) << i << " " << ignored;
    }
  }
}

} // namespace
