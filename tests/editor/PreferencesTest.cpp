/*
 * Checks the preferences document in the plug-in's data folder: the first object creates the
 * folder for the owner alone and reads the automatic mode, LoadPreferences takes only a single
 * well-formed object, odd files read as 0, and SavePreferences replaces the file whole with a
 * compact document. Each test gets its own user folder from UserDataFixture; the last test checks
 * the order of the folder lookup.
 */
#include "core/CreatePluginObject.h"
#include "core/TarvikX8VBusCompressor.h"
#include "editor/PluginDataFolder.h"
#include "editor/Preferences.h"
#include "tests/editor/UserDataFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>

namespace
{

// The object from CreatePluginObject goes straight into a unique_ptr, which deletes it when the
// pointer goes out of scope.
std::unique_ptr<TarvikX8VBusCompressor> MakePlugin()
{
  return std::unique_ptr<TarvikX8VBusCompressor>(CreatePluginObject({}));
}

using Preferences = UserDataFixture;

TEST_F(Preferences, TheFirstConstructionCreatesTheFolderForTheUserAloneAndReadsAuto)
{
  // The mask is 022 while the plug-in is built, under which a folder made with 0777 would come out
  // 0755, so 0700 cannot come from the mask; the old mask is put back afterwards.
  const mode_t maskBefore = ::umask(022);
  auto plugin = MakePlugin();
  const mode_t maskAfter = ::umask(maskBefore);

  EXPECT_EQ(plugin->DarkMode(), kUiModeAuto);
  struct stat status{};
  ASSERT_EQ(::stat(PluginFolder().c_str(), &status), 0);
  EXPECT_TRUE(S_ISDIR(status.st_mode));
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  EXPECT_EQ(maskAfter, 022u); // the process's mask is never changed, not even for a moment it can see
  EXPECT_EQ(PluginDataFolder(), PluginFolder().string());
}

TEST_F(Preferences, LoadReadsTheModeOrZeroForAnythingElse)
{
  MakePluginFolder();
  auto plugin = MakePlugin();
  struct Case
  {
    const char* content; // nullptr: no file
    UiMode expected;
  };
  // Fractions truncate toward zero, 1.9 to 1 and -1.9 to -1; 4294967298 is 2^32 + 2, so its low 32
  // bits give 2; strings, null, arrays, other top-level values, trailing text, comments and
  // unterminated documents all give 0.
  const Case cases[] = {
      {R"({"dark":2})", 2},
      {R"({"dark":1.9})", 1},
      {R"({"dark":-1.9})", -1},
      {R"({"dark":true})", 1},
      {R"({"dark":false})", 0},
      {R"({"dark":7})", 7},
      {R"({"dark":-1})", -1},
      {R"({"dark":4294967298})", 2},           // an integer keeps its low 32 bits
      {R"({"dark":1e300})", 0},                // no 32-bit integer holds it
      {R"({"dark":1,"other":[1,2]})", 1},
      {" \n {\"dark\" : 2} \n", 2},
      {R"({"dark":"2"})", 0},
      {R"({"dark":null})", 0},
      {R"({"dark":[2]})", 0},
      {R"({"dark":{}})", 0},
      {R"({})", 0},
      {"[]", 0},
      {"null", 0},
      {"2", 0},
      {"", 0},
      {R"({"dark":2} x)", 0},
      {R"({"dark":2}{"dark":1})", 0},
      {"/* c */ {\"dark\":2}", 0},
      {"{\"dark\":2", 0},
      {nullptr, 0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.content ? c.content : "(no file)");
    // Removed each round, so a case with no content finds no file rather than the previous case's.
    std::filesystem::remove(PluginFolder() / "preferences.json");
    if (c.content)
      WriteFile(PluginFolder() / "preferences.json", c.content);
    EXPECT_EQ(plugin->LoadPreferences(), c.expected);
  }
}

TEST_F(Preferences, EachNewObjectTakesTheStoredMode)
{
  MakePluginFolder();
  WriteFile(PluginFolder() / "preferences.json", R"({"dark":2})");
  // The constructor reads the stored file, so a new object starts in mode 2.
  EXPECT_EQ(MakePlugin()->DarkMode(), 2);
}

TEST_F(Preferences, AnythingButARegularFileReadsAsAuto)
{
  MakePluginFolder();
  std::filesystem::create_directory(PluginFolder() / "preferences.json");
  EXPECT_EQ(MakePlugin()->DarkMode(), 0);
  std::filesystem::remove(PluginFolder() / "preferences.json");
  ASSERT_EQ(::mkfifo((PluginFolder() / "preferences.json").c_str(), 0600), 0);
  EXPECT_EQ(MakePlugin()->DarkMode(), 0); // a pipe with no writer would block a plain open for ever
  std::filesystem::remove(PluginFolder() / "preferences.json");
  WriteFile(PluginFolder() / "preferences.json", "{\"dark\":2}" + std::string(100 * 1024, ' '));
  EXPECT_EQ(MakePlugin()->DarkMode(), 0); // far too large for a preferences document
}

TEST_F(Preferences, SaveWritesTheCompactDocumentAndNothingElse)
{
  auto plugin = MakePlugin();
  // The unknown key "other" is read but not kept: the saved document holds only "dark".
  WriteFile(PluginFolder() / "preferences.json", R"({"dark":1,"other":3})");
  EXPECT_EQ(plugin->LoadPreferences(), 1);

  plugin->SavePreferences(2);
  EXPECT_EQ(ReadFile(PluginFolder() / "preferences.json"), R"({"dark":2})");
  plugin->SavePreferences(-1);
  EXPECT_EQ(ReadFile(PluginFolder() / "preferences.json"), R"({"dark":-1})");
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"preferences.json"});
}

TEST_F(Preferences, AFailedWriteKeepsTheOldFileWhole)
{
  auto plugin = MakePlugin();
  plugin->SavePreferences(1);
  {
    // The default limit of 4 bytes is below the 10 of the new document, so this save fails; the
    // limit ends with the block, before the file is read back.
    TinyFileSizeLimit fullDisk;
    plugin->SavePreferences(2);
  }
  EXPECT_EQ(ReadFile(PluginFolder() / "preferences.json"), R"({"dark":1})");
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"preferences.json"}); // no partial file left behind
}

TEST_F(Preferences, WithTheFolderGoneNothingIsWrittenAndTheNextObjectStartsAgain)
{
  auto plugin = MakePlugin();
  // With the folder removed after construction, saving does not make it again; only the next
  // constructor does.
  std::filesystem::remove_all(PluginFolder());
  plugin->SavePreferences(2);
  EXPECT_FALSE(std::filesystem::exists(PluginFolder()));
  EXPECT_EQ(MakePlugin()->DarkMode(), 0);
  EXPECT_TRUE(std::filesystem::is_directory(PluginFolder()));
}

TEST(PluginDataFolderLookup, TheOverrideThenTheVariableThenTheDataHomeOfTheUser)
{
  // The test runs leave the variable set; each case sets what it needs and everything is put back.
  const auto saved = [](const char* name)
  {
    // An unset variable gives nullopt, so restore can unset it instead of setting it to an empty
    // value.
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  };
  const auto restore = [](const char* name, const std::optional<std::string>& value)
  { value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name); };
  const auto savedVariable = saved(tarvik::os::kUserDataFolderVariable);
  const auto savedXdg = saved("XDG_DATA_HOME");
  const auto savedHome = saved("HOME");

  ::setenv("HOME", "/home/someone", 1);
  ::setenv(tarvik::os::kUserDataFolderVariable, "/from/variable", 1);
  ::setenv("XDG_DATA_HOME", "/from/xdg", 1);
  // The override wins over both variables; setting it empty at the next step turns it off.
  tarvik::os::OverrideUserDataFolder("/from/override");
  EXPECT_EQ(PluginDataFolder(), "/from/override/TarvikX8VBusCompressor");
  tarvik::os::OverrideUserDataFolder("");
  EXPECT_EQ(PluginDataFolder(), "/from/variable/TarvikX8VBusCompressor");
  ::unsetenv(tarvik::os::kUserDataFolderVariable);
  EXPECT_EQ(PluginDataFolder(), "/from/xdg/TarvikX8VBusCompressor");
  ::setenv("XDG_DATA_HOME", "relative/xdg", 1); // only an absolute data home counts
  // With no usable variable the folder falls back to .local/share under HOME.
  EXPECT_EQ(PluginDataFolder(), "/home/someone/.local/share/TarvikX8VBusCompressor");
  EXPECT_EQ(PluginDataFile("preferences.json"), "/home/someone/.local/share/TarvikX8VBusCompressor/preferences.json");

  restore(tarvik::os::kUserDataFolderVariable, savedVariable);
  restore("XDG_DATA_HOME", savedXdg);
  restore("HOME", savedHome);
}

} // namespace
