#include "core/CreatePluginObject.h"
#include "core/TarvikX8VBusCompressor.h"
#include "editor/MessageTags.h"
#include "editor/UserPresetName.h"
#include "platform/iplug/IPlugPresetFile.h"
#include "platform/os/Files.h"
#include "tests/editor/UserDataFixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{

std::unique_ptr<TarvikX8VBusCompressor> MakePlugin()
{
  return std::unique_ptr<TarvikX8VBusCompressor>(CreatePluginObject({}));
}

std::vector<double> Values(const TarvikX8VBusCompressor& plugin)
{
  std::vector<double> values;
  for (int i = 0; i < plugin.NParams(); ++i)
    values.push_back(iplug::ParamValue(*plugin.ParamAt(i)));
  return values;
}

// A value of every parameter away from its default, and one that no parameter link derives from others.
void SetEveryParameterAwayFromItsDefault(TarvikX8VBusCompressor& plugin)
{
  for (int i = 0; i < plugin.NParams(); ++i)
  {
    iplug::IParam& param = *plugin.ParamAt(i);
    const double away = param.Default() == param.Max() ? param.Min() : param.Max();
    iplug::SetParamValue(param, param.Stepped() ? away : param.Min() + 0.3 * (param.Max() - param.Min()));
  }
  iplug::SetParamValue(*plugin.ParamAt(kLinkIO), 0);
  iplug::SetParamValue(*plugin.ParamAt(kAutoMakeup), 0);
  iplug::SetParamValue(*plugin.ParamAt(kAutoGR), 0);
  iplug::SetParamValue(*plugin.ParamAt(kAutoAttRel), 0);
  iplug::SetParamValue(*plugin.ParamAt(kAutoGain), 0);
}

std::string BigEndian(uint32_t v)
{
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::string StateBytes(const TarvikX8VBusCompressor& plugin)
{
  iplug::IByteChunk state;
  plugin.WriteState(state);
  return std::string(reinterpret_cast<const char*>(state.Data()), static_cast<std::size_t>(state.Size()));
}

// A chunk-form file of this plug-in around the given chunk bytes.
std::string ChunkFormFile(const std::string& chunk, const std::string& name = "Empty")
{
  std::string file = "CcnK" + BigEndian(static_cast<uint32_t>(chunk.size() + 60)) + "FPCh" + BigEndian(1) +
                     "eszp" + BigEndian(10001) + BigEndian(20);
  std::string nameField = name.substr(0, 27);
  nameField.resize(28, '\0');
  return file + nameField + BigEndian(static_cast<uint32_t>(chunk.size())) + chunk;
}

std::string FrameworkChunk(const std::string& state)
{
  return std::string("tffp") + std::string("\x00\x00\x01\x00", 4) + state;
}

std::string LittleEndianLength(uint32_t n)
{
  return {static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16), static_cast<char>(n >> 24)};
}

using UserPresets = UserDataFixture;

TEST_F(UserPresets, TheDefaultPresetFileHoldsTheHeaderThenTheFrameworkChunkWithTheState)
{
  auto plugin = MakePlugin();
  plugin->SaveUserPreset("Default");
  const std::string file = ReadFile(PluginFolder() / "Default.fxp");
  const std::string state = StateBytes(*plugin);
  const uint32_t n = static_cast<uint32_t>(state.size() + 8);

  std::string expected = "CcnK" + BigEndian(n + 60) + "FPCh" + BigEndian(1) + std::string("eszp") +
                         BigEndian(10001) + BigEndian(20) + std::string("Empty") + std::string(23, '\0') +
                         BigEndian(n) + "tffp" + std::string("\x00\x00\x01\x00", 4) + state;
  EXPECT_EQ(file, expected);
  ASSERT_GE(state.size(), 4u);
  // The state is the host state document behind its little-endian length: the file is m + 72 bytes.
  const uint32_t m = static_cast<uint8_t>(state[0]) | static_cast<uint8_t>(state[1]) << 8 |
                     static_cast<uint8_t>(state[2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(state[3])) << 24;
  EXPECT_EQ(file.size(), m + 72);
  EXPECT_EQ(file.substr(72, 73), R"({"params":[{"name":"threshold","value":0.0},{"name":"ratio","value":0.0},)");
  EXPECT_TRUE(file.ends_with(R"({"name":"Dry/Wet","value":100.0}],"version":"1.0.1"})"));
}

TEST_F(UserPresets, SaveThenLoadRestoresEveryParameterAndTheFactorySlotTakesTheLoadedState)
{
  auto saver = MakePlugin();
  SetEveryParameterAwayFromItsDefault(*saver);
  const std::vector<double> saved = Values(*saver);
  saver->SaveUserPreset("Mine");
  EXPECT_EQ(saver->UserPresetNames(), std::vector<std::string>{"Mine"});

  auto loader = MakePlugin();
  const std::vector<double> defaults = Values(*loader);
  ASSERT_NE(defaults, saved);
  loader->LoadUserPreset("Mine");
  EXPECT_EQ(Values(*loader), saved);
  // The preset was saved from the slot "Empty": the slot keeps its name and now holds the loaded state.
  EXPECT_EQ(loader->PresetAt(0)->name, "Empty");
  EXPECT_EQ(loader->CurrentPresetIdx(), 0);
  for (int i = 0; i < loader->NParams(); ++i)
    iplug::SetParamValue(*loader->ParamAt(i), defaults[static_cast<std::size_t>(i)]);
  ASSERT_EQ(iplug::IByteChunk().Size(), 0);
  EXPECT_EQ(loader->ReadState(loader->PresetAt(0)->state, 0) > 0, true);
  EXPECT_EQ(Values(*loader), saved);
}

namespace
{
// A plug-in made with the C runtime's random numbers seeded alike, so that its analog stages draw the same
// component tolerances as every other made so; set up for 48 kHz, blocks of 256.
std::unique_ptr<TarvikX8VBusCompressor> SeededPlugin()
{
  std::srand(3);
  auto plugin = MakePlugin();
#if defined(TARVIK_FLAVOUR_WIN_AAX)
  plugin->ApplyEveryParam(iplug::kSourceHostAutomation); // an AAX host sets every parameter at start
#else
  plugin->HostInitialize();
#endif
  plugin->SetConnectedInputCount(2);
  plugin->SetTransportIsRunning(true);
  plugin->SetSampleRate(48000.0);
  plugin->SetBlockSize(256);
  plugin->HandleReset();
  return plugin;
}

// Half a second of a tone at -9 dBFS in blocks of 256 frames, through the framework's entry: the left
// output.
std::vector<double> Played(TarvikX8VBusCompressor& plugin)
{
  std::vector<double> left(256 * 94), right(256 * 94);
  for (std::size_t i = 0; i < left.size(); ++i)
    left[i] = right[i] = 0.35 * std::sin(0.09 * static_cast<double>(i));
  for (std::size_t at = 0; at < left.size(); at += 256)
  {
    double* channels[2] = {left.data() + at, right.data() + at};
    plugin.ProcessBuffers(channels, channels, 256);
  }
  return left;
}

// What the user did before saving, as page moves in this order (normalised values): the plug-in derives
// the linked output trim and the automatic makeup from them, and the last move overrides what it derived.
struct PageMoves
{
  const char* what;
  std::vector<std::pair<int, double>> moves;
};

const PageMoves kDerivedScenes[] = {
    {"makeup 36 dB by hand, then automatic makeup on, which derives it", {{kThreshold, 0.6}, {kMakeup, 0.9}, {kAutoMakeup, 1}}},
    {"automatic makeup on, then makeup 36 dB by hand", {{kThreshold, 0.6}, {kAutoMakeup, 1}, {kMakeup, 0.9}}},
    {"input trim -25.5 dB, then link I/O on", {{kInputTrim, 0.1}, {kLinkIO, 1}}},
    {"link I/O on, then output trim -25.5 dB by hand", {{kLinkIO, 1}, {kInputTrim, 0.4}, {kOutputTrim, 0.1}}},
};
} // namespace

// A user preset file loaded into a fresh instance gives back every value the saving instance had, those
// the links derive included, and the two play the same samples (the saving one after a restart).
TEST_F(UserPresets, APresetFileComesBackAsSavedWithTheValuesTheLinksDerive)
{
  for (const PageMoves& scene : kDerivedScenes)
  {
    SCOPED_TRACE(scene.what);
    auto saver = SeededPlugin();
    for (const auto& [idx, normalized] : scene.moves)
      saver->SetParameterFromPage(idx, normalized);
    Played(*saver);
    saver->SaveUserPreset("Scene");

    auto loader = SeededPlugin();
    loader->LoadUserPreset("Scene");
    EXPECT_EQ(StateBytes(*loader), StateBytes(*saver));
    saver->HandleClear();
    EXPECT_EQ(Played(*loader), Played(*saver));
  }
}

// The factory preset "Empty" after any of those moves: the state and the sound of a fresh instance.
TEST_F(UserPresets, TheFactoryPresetEmptyGivesTheStateAndTheSoundOfAFreshInstance)
{
  for (const PageMoves& scene : kDerivedScenes)
  {
    SCOPED_TRACE(scene.what);
    auto used = SeededPlugin();
    for (const auto& [idx, normalized] : scene.moves)
      used->SetParameterFromPage(idx, normalized);
    Played(*used);
    const std::string empty = "Empty";
    used->SendTaggedMessageFromPage(kMsgTagFactoryPreset, 0, static_cast<int>(empty.size()), empty.data());
    used->HandleClear();

    auto fresh = SeededPlugin();
    EXPECT_EQ(StateBytes(*used), StateBytes(*fresh));
    EXPECT_EQ(Played(*used), Played(*fresh));
  }
}

// Under automatic release the envelopes blend by the attack in force, so nothing of an earlier choice
// stays hidden in the engine: "Empty" after release "Auto" and attack "30ms", then release "Auto" again,
// plays as a fresh instance given release "Auto".
TEST_F(UserPresets, EmptyKeepsNoBlendOfAnEarlierAutomaticRelease)
{
  constexpr double kAuto = 1.0;      // the last of the releases
  constexpr double kThirtyMs = 1.0;  // the last of the attacks
  constexpr double kMinus30Db = 0.4; // of -50..0 dB
  auto used = SeededPlugin();
  used->SetParameterFromPage(kThreshold, kMinus30Db);
  used->SetParameterFromPage(kRelease, kAuto);
  Played(*used);
  used->SetParameterFromPage(kAttack, kThirtyMs);
  Played(*used);
  const std::string empty = "Empty";
  used->SendTaggedMessageFromPage(kMsgTagFactoryPreset, 0, static_cast<int>(empty.size()), empty.data());
  Played(*used);
  used->SetParameterFromPage(kRelease, kAuto);
  used->SetParameterFromPage(kThreshold, kMinus30Db);
  used->HandleClear();

  auto fresh = SeededPlugin();
  fresh->SetParameterFromPage(kRelease, kAuto);
  fresh->SetParameterFromPage(kThreshold, kMinus30Db);
  EXPECT_EQ(StateBytes(*used), StateBytes(*fresh));
  EXPECT_EQ(Played(*used), Played(*fresh));
}

TEST_F(UserPresets, AProgramNameOtherThanTheSlotsRenamesTheSlot)
{
  auto plugin = MakePlugin();
  MakePluginFolder();
  WriteFile(PluginFolder() / "Named.fxp", ChunkFormFile(FrameworkChunk(StateBytes(*plugin)), "Warm bus"));
  plugin->LoadUserPreset("Named");
  EXPECT_EQ(plugin->PresetAt(0)->name, "Warm bus");
}

TEST_F(UserPresets, NameRules)
{
  constexpr bool kWindows = tarvik::kPlatform == tarvik::Platform::kWindows;
  const std::string longest(tarvik::os::kMaxReplaceableNameBytes - 4, 'n');
  // Two-byte characters up to the limit, and one byte more than it holds.
  const std::string longestUmlauts = [&]
  {
    std::string name;
    while (name.size() + 2 <= longest.size())
      name += "\xc3\xbc";
    return name;
  }();
  struct Case
  {
    std::string name;
    bool accepted;
  };
  const Case cases[] = {
      // Every build.
      {"", true},
      {"Mine", true},
      {"Warm bus 2", true},
      {"a.b", true},
      {"Über", true},
      {".hidden", true},
      {"con2", true},
      {"COM10", true},
      {longest, true},
      {longestUmlauts, true},
      {longest + "n", false},
      {longestUmlauts + "\xc3\xbc", false},
      {"a/b", false},
      {"a\\b", false},
      {"..", false},
      {"a..b", false},
      {"../up", false},
      {"tab\there", false},
      {"\x7f", false},
      {"\xff", false},
      {"\xc0\xaf", false},
      {"\xed\xa0\x80", false},
      {"\xe2\x82", false},
      // Windows only: drives and streams, names it trims, devices.
      {"Mix: loud", !kWindows},
      {"C:x", !kWindows},
      {"a:", !kWindows},
      {"trailing.", !kWindows},
      {"trailing ", !kWindows},
      {".", !kWindows},
      {"CON", !kWindows},
      {"con", !kWindows},
      {"Nul.txt", !kWindows},
      {"AUX ", !kWindows},
      {"com1", !kWindows},
      {"LPT9.x", !kWindows},
      {"COM0", !kWindows},
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(IsAcceptablePresetName(c.name), c.accepted) << '"' << c.name << '"';
    EXPECT_EQ(UserPresetPath(c.name).empty(), !c.accepted) << '"' << c.name << '"';
  }
  EXPECT_EQ(UserPresetPath(""), (PluginFolder() / ".fxp").string());
}

// Every name the rule accepts saves, is listed and loads; every other one is neither written nor listed.
TEST_F(UserPresets, TheNameRuleAndTheSaveAgree)
{
  const std::string longest(tarvik::os::kMaxReplaceableNameBytes - 4, 'n');
  for (const std::string& name : {std::string("Mix: loud"), std::string("trailing."), std::string("CON"),
                                  longest, longest + "n", std::string("tab\there")})
  {
    SCOPED_TRACE(name);
    std::filesystem::remove_all(PluginFolder());
    auto saver = MakePlugin();
    SetEveryParameterAwayFromItsDefault(*saver);
    testing::internal::CaptureStdout();
    saver->SaveUserPreset(name);
    const std::string printed = testing::internal::GetCapturedStdout();
    if (!IsAcceptablePresetName(name))
    {
      EXPECT_EQ(FolderNames(), std::vector<std::string>{});
      EXPECT_TRUE(saver->UserPresetNames().empty());
      const int error = name.size() > longest.size() ? ENAMETOOLONG : EINVAL;
      EXPECT_EQ(printed, "Error " + std::to_string(error) + " \n");
      continue;
    }
    EXPECT_EQ(printed, "");
    EXPECT_EQ(FolderNames(), std::vector<std::string>{name + ".fxp"});
    EXPECT_EQ(saver->UserPresetNames(), std::vector<std::string>{name});
    auto loader = MakePlugin();
    loader->LoadUserPreset(name);
    EXPECT_EQ(Values(*loader), Values(*saver));
  }
}

TEST_F(UserPresets, TheScanListsOnlyEntriesTheLoadAccepts)
{
  constexpr bool kWindows = tarvik::kPlatform == tarvik::Platform::kWindows;
  MakePluginFolder();
  struct Entry
  {
    const char* fileName;
    const char* listedAs; // nullptr: not listed
  };
  const Entry entries[] = {
      {"Mine.fxp", "Mine"},
      {".fxp", ""},
      {"twice.fxp.fxp", "twice.fxp"},
      {"upper.FXP", nullptr},
      {"no extension", nullptr},
      {"CON.fxp", kWindows ? nullptr : "CON"},
      {"trailing .fxp", kWindows ? nullptr : "trailing "},
      {"colon:.fxp", kWindows ? nullptr : "colon:"},
      {"a..b.fxp", nullptr},
      {"back\\slash.fxp", nullptr},
      {"control\x01.fxp", nullptr},
      {"bad\xff.fxp", nullptr},
      {"preferences.json", nullptr},
  };
  std::multiset<std::string> expected;
  for (const Entry& e : entries)
  {
    WriteFile(PluginFolder() / e.fileName, "x");
    if (e.listedAs)
      expected.insert(e.listedAs);
  }
  // Only files are presets; a link counts as what it leads to.
  std::filesystem::create_directory(PluginFolder() / "folder.fxp");
  std::filesystem::create_directory_symlink(PluginFolder() / "folder.fxp",
                                            PluginFolder() / "link to folder.fxp");
  std::filesystem::create_symlink(PluginFolder() / "Mine.fxp", PluginFolder() / "link to file.fxp");
  std::filesystem::create_symlink(PluginFolder() / "gone", PluginFolder() / "dangling.fxp");
  ASSERT_EQ(::mkfifo((PluginFolder() / "pipe.fxp").c_str(), 0600), 0);
  expected.insert("link to file");

  auto plugin = MakePlugin();
  plugin->ScanUserPresets();
  const std::multiset<std::string> listed(plugin->UserPresetNames().begin(), plugin->UserPresetNames().end());
  EXPECT_EQ(listed, expected);
  for (const std::string& name : listed)
    EXPECT_FALSE(UserPresetPath(name).empty()) << name;

  // Loading what cannot be a preset changes nothing.
  const std::vector<double> before = Values(*plugin);
  plugin->LoadUserPreset("folder");
  plugin->LoadUserPreset("Mine");
  EXPECT_EQ(Values(*plugin), before);
}

TEST_F(UserPresets, AMissingFolderIsCreatedByTheScanForTheUserAlone)
{
  auto plugin = MakePlugin();
  std::filesystem::remove_all(PluginFolder());
  plugin->ScanUserPresets();
  EXPECT_TRUE(plugin->UserPresetNames().empty());
  struct stat status{};
  ASSERT_EQ(::stat(PluginFolder().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);
}

TEST_F(UserPresets, ANameThatCouldLeaveTheFolderReadsAndWritesNothing)
{
  auto plugin = MakePlugin();
  plugin->SaveUserPreset("../escaped");
  plugin->SaveUserPreset("..\\escaped");
  EXPECT_FALSE(std::filesystem::exists(userFolder / "escaped.fxp"));
  EXPECT_TRUE(FolderNames().empty());

  // A valid preset one level up is out of reach.
  auto other = MakePlugin();
  SetEveryParameterAwayFromItsDefault(*other);
  WriteFile(userFolder / "outside.fxp", ChunkFormFile(FrameworkChunk(StateBytes(*other))));
  const std::vector<double> before = Values(*plugin);
  plugin->LoadUserPreset("../outside");
  EXPECT_EQ(Values(*plugin), before);
}

TEST_F(UserPresets, AFailedWriteKeepsTheOldFileAndSaysSo)
{
  auto plugin = MakePlugin();
  plugin->SaveUserPreset("Mine");
  const std::string old = ReadFile(PluginFolder() / "Mine.fxp");
  iplug::SetParamValue(*plugin->ParamAt(kThreshold), -20);
  testing::internal::CaptureStdout();
  {
    TinyFileSizeLimit fullDisk(64); // room for the captured message, not for a preset
    plugin->SaveUserPreset("Mine");
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error " + std::to_string(EFBIG) + " \n");
  EXPECT_EQ(ReadFile(PluginFolder() / "Mine.fxp"), old);
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"Mine.fxp"});
  EXPECT_EQ(plugin->UserPresetNames(), std::vector<std::string>{"Mine"}); // listed again all the same
}

TEST_F(UserPresets, AReSaveKeepsWhoMayReadTheFile)
{
  auto plugin = MakePlugin();
  plugin->SaveUserPreset("Shared");
  const std::filesystem::path file = PluginFolder() / "Shared.fxp";
  struct stat status{};
  ASSERT_EQ(::stat(file.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u); // a new preset is the user's alone
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  iplug::SetParamValue(*plugin->ParamAt(kThreshold), -20);
  plugin->SaveUserPreset("Shared");
  ASSERT_EQ(::stat(file.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0644u);
  auto loader = MakePlugin();
  loader->LoadUserPreset("Shared");
  EXPECT_EQ(iplug::ParamValue(*loader->ParamAt(kThreshold)), -20);
}

// A save or preferences write that was killed leaves its hidden temporary file; the next scan (which every
// save ends with) removes it once nobody has touched it for a minute.
TEST_F(UserPresets, TheScanRemovesTheTemporaryFilesOfSavesCutShort)
{
  MakePluginFolder();
  const auto age = [&](const char* name, int seconds)
  {
    const timespec times[2] = {{::time(nullptr) - seconds, 0}, {::time(nullptr) - seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (PluginFolder() / name).c_str(), times, 0), 0);
  };
  for (const char* name : {".Mine.fxp.a1B2c3", ".preferences.json.Zz9Yy8", ".Fresh.fxp.q1w2e3",
                           ".notes.txt.a1B2c3", ".hidden", "Mine.fxp"})
    WriteFile(PluginFolder() / name, "x");
  age(".Mine.fxp.a1B2c3", 3600);
  age(".preferences.json.Zz9Yy8", 120);
  age(".Fresh.fxp.q1w2e3", 5);
  age(".notes.txt.a1B2c3", 3600); // not a file of ours
  age(".hidden", 3600);

  auto plugin = MakePlugin();
  plugin->SaveUserPreset("Other");
  EXPECT_EQ(FolderNames(), (std::vector<std::string>{".Fresh.fxp.q1w2e3", ".hidden", ".notes.txt.a1B2c3",
                                                     "Mine.fxp", "Other.fxp"}));
}

TEST_F(UserPresets, TheReaderRefusesWhatIsNotAPresetOfThisPluginAndChangesNothing)
{
  auto source = MakePlugin();
  SetEveryParameterAwayFromItsDefault(*source);
  const std::string good = ChunkFormFile(FrameworkChunk(StateBytes(*source)), "Good");
  const std::string document = StateBytes(*source).substr(4);
  const auto withDocument = [](const std::string& text)
  { return ChunkFormFile(FrameworkChunk(LittleEndianLength(static_cast<uint32_t>(text.size())) + text), "Bad"); };

  struct Case
  {
    const char* what;
    std::string bytes;
  };
  std::vector<Case> cases = {
      {"empty", ""},
      {"short header", good.substr(0, 19)},
      {"file magic", "CcnX" + good.substr(4)},
      {"format magic", good.substr(0, 8) + "FPCx" + good.substr(12)},
      {"format version", good.substr(0, 12) + BigEndian(2) + good.substr(16)},
      {"plug-in identifier", good.substr(0, 16) + "eszq" + good.substr(20)},
      {"document cut short", good.substr(0, good.size() - 10)},
      {"chunk cut inside the length", good.substr(0, 70)},
      {"chunk without framework tag", good.substr(0, 60) + "xxxx" + good.substr(64)},
      {"damaged document", withDocument(document.substr(0, document.size() - 1) + "!")},
      {"document of another shape", withDocument(R"({"params":{"name":"threshold"}})")},
      {"named value that is no number", withDocument(R"({"params":[{"name":"threshold","value":true}]})")},
      {"named value too large for a double", withDocument(R"({"params":[{"name":"threshold","value":1e999}]})")},
      {"length past the end", ChunkFormFile(FrameworkChunk(LittleEndianLength(100000) + "{}"), "Bad")},
      {"twenty doubles outside their ranges", ChunkFormFile(FrameworkChunk(std::string(160, '\x01')), "Bad")},
  };
  // The parameter form with a value that is not a finite number.
  std::string parameterForm = good.substr(0, 8) + "FxCk" + good.substr(12, 44);
  for (int i = 0; i < 20; ++i)
    parameterForm += BigEndian(i == 5 ? 0x7FC00000u : 0x3F000000u); // NaN at index 5, else 0.5
  cases.push_back({"parameter form with NaN", parameterForm});
  cases.push_back({"oversized", good + std::string(iplug::kMaxPresetFileBytes, ' ')});

  auto plugin = MakePlugin();
  MakePluginFolder();
  const std::vector<double> before = Values(*plugin);
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    WriteFile(PluginFolder() / "p.fxp", c.bytes);
    plugin->LoadUserPreset("p");
    EXPECT_EQ(Values(*plugin), before);
    EXPECT_EQ(plugin->PresetAt(0)->name, "Empty");
  }

  // Not a regular file: a pipe (which would block a plain open) and a folder.
  std::filesystem::remove(PluginFolder() / "p.fxp");
  ASSERT_EQ(::mkfifo((PluginFolder() / "p.fxp").c_str(), 0600), 0);
  plugin->LoadUserPreset("p");
  EXPECT_EQ(Values(*plugin), before);

  // And the good file, for contrast, is read.
  WriteFile(PluginFolder() / "good.fxp", good);
  plugin->LoadUserPreset("good");
  EXPECT_EQ(Values(*plugin), Values(*source));
  EXPECT_EQ(plugin->PresetAt(0)->name, "Good");
}

// Files of older builds hold the state as the framework's binary layout: one little-endian double per
// parameter. Such a file loads when every value is a number inside its parameter's range, and is refused
// whole otherwise.
TEST_F(UserPresets, BinaryLayoutFilesLoadWhenEveryValueIsInsideItsRange)
{
  auto source = MakePlugin();
  SetEveryParameterAwayFromItsDefault(*source);
  iplug::IByteChunk layout;
  source->WriteParamsBinary(layout);
  // The source's values, and their binary layout, with the value at index replaced.
  const auto with = [&](std::size_t index, double value)
  {
    std::vector<double> values = Values(*source);
    std::string bytes(reinterpret_cast<const char*>(layout.Data()), static_cast<std::size_t>(layout.Size()));
    values[index] = value;
    std::memcpy(bytes.data() + 8 * index, &value, sizeof value);
    return std::make_pair(values, bytes);
  };
  const auto saved = with(kThreshold, Values(*source)[kThreshold]); // every value as the source holds it
  struct Case
  {
    const char* what;
    std::pair<std::vector<double>, std::string> valuesAndBytes;
    // The file's chunk around the values' bytes.
    std::string (*chunk)(const std::string& values);
    bool loads;
  };
  const auto tagged = [](const std::string& values) { return FrameworkChunk(values); };
  const auto bare = [](const std::string& values) { return values; };
  const auto tail = [](const std::string& values) { return FrameworkChunk(values + "tail"); };
  const auto oneShort = [](const std::string& values)
  { return FrameworkChunk(values.substr(0, values.size() - 8)); };
  const auto cutShort = [](const std::string& values)
  { return FrameworkChunk(values.substr(0, values.size() - 1)); };
  const Case cases[] = {
      {"behind the framework's tag", saved, tagged, true},
      {"without the framework's tag", saved, bare, true},
      {"with bytes after the values", saved, tail, true},
      {"at the top of a range", with(kThreshold, 0.0), tagged, true},
      {"at the bottom of a range", with(kInputTrim, -30), tagged, true},
      {"one value short", saved, oneShort, false},
      {"a value cut short", saved, cutShort, false},
      {"not a number", with(kMakeup, std::nan("")), tagged, false},
      {"infinite", with(kDryWet, INFINITY), tagged, false},
      {"above its range", with(kThreshold, 0.5), tagged, false},
      {"below its range", with(kInputTrim, -31), tagged, false},
  };
  MakePluginFolder();
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    const auto& [values, bytes] = c.valuesAndBytes;
    WriteFile(PluginFolder() / "Old.fxp", ChunkFormFile(c.chunk(bytes), "Old"));
    auto plugin = MakePlugin();
    plugin->ScanUserPresets();
    EXPECT_EQ(plugin->UserPresetNames(), std::vector<std::string>{"Old"});
    const std::vector<double> before = Values(*plugin);
    plugin->LoadUserPreset("Old");
    EXPECT_EQ(Values(*plugin), c.loads ? values : before);
    EXPECT_EQ(plugin->PresetAt(0)->name, c.loads ? "Old" : "Empty");
  }
}

TEST_F(UserPresets, AChunkFormFileWithoutAStateGivesItsNameAndKeepsTheValues)
{
  auto plugin = MakePlugin();
  MakePluginFolder();
  iplug::SetParamValue(*plugin->ParamAt(kThreshold), -12);
  const std::vector<double> before = Values(*plugin);
  WriteFile(PluginFolder() / "short.fxp", ChunkFormFile("", "Header only").substr(0, 58));
  plugin->LoadUserPreset("short");
  EXPECT_EQ(Values(*plugin), before);
  EXPECT_EQ(plugin->PresetAt(0)->name, "Header only");
}

TEST_F(UserPresets, TheParameterFormSetsTheValuesItHolds)
{
  auto plugin = MakePlugin();
  MakePluginFolder();
  std::string file = ChunkFormFile("").substr(0, 56);
  file.replace(8, 4, "FxCk");
  file += BigEndian(0x3F000000u); // threshold 0.5 -> -25 dB
  file += BigEndian(0x3F800000u); // ratio 1.0 -> "10"
  const std::vector<double> before = Values(*plugin);
  WriteFile(PluginFolder() / "params.fxp", file);
  plugin->LoadUserPreset("params");
  std::vector<double> expected = before;
  expected[kThreshold] = -25;
  expected[kRatio] = 2;
  EXPECT_EQ(Values(*plugin), expected);
}

} // namespace
