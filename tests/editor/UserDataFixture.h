#pragma once

#include "platform/os/UserFolders.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// A user data folder of the test's own, removed afterwards; the plug-in's folder inside it is created
// by the plug-in (as for a new user) unless the test makes it first.
class UserDataFixture : public ::testing::Test
{
protected:
  void SetUp() override
  {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvik-user-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    userFolder = pattern;
    tarvik::os::OverrideUserDataFolder(userFolder.string());
  }
  void TearDown() override
  {
    tarvik::os::OverrideUserDataFolder("");
    std::error_code ignored;
    std::filesystem::remove_all(userFolder, ignored);
  }

  std::filesystem::path PluginFolder() const { return userFolder / "TarvikX8VBusCompressor"; }
  void MakePluginFolder() const { std::filesystem::create_directory(PluginFolder()); }

  static void WriteFile(const std::filesystem::path& path, const std::string& bytes)
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  static std::string ReadFile(const std::filesystem::path& path)
  {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The names in the plug-in's folder, sorted.
  std::vector<std::string> FolderNames() const
  {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(PluginFolder()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::filesystem::path userFolder;
};

// While it lives, no file of this process may grow past a few bytes: every longer write fails, as on a
// full disk (root included, which folder permissions would not stop).
class TinyFileSizeLimit
{
public:
  explicit TinyFileSizeLimit(rlim_t bytes = 4)
  {
    ::getrlimit(RLIMIT_FSIZE, &saved);
    previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = saved;
    tiny.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &tiny);
  }
  ~TinyFileSizeLimit()
  {
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
  }
  TinyFileSizeLimit(const TinyFileSizeLimit&) = delete;
  TinyFileSizeLimit& operator=(const TinyFileSizeLimit&) = delete;

private:
  rlimit saved{};
  void (*previousHandler)(int) = nullptr;
};
