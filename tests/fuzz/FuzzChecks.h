#pragma once

// What the fuzz targets share: a failed check that stops the run with its reason, the parameter
// invariant, and a per-user data folder of the run's own (so no target touches the home folder, and a
// folder in memory where there is one: preset saves flush to the disk).
#include "core/PluginConfig.h"
#include "platform/iplug/IParam.h"
#include "platform/os/UserFolders.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace tarvik::fuzz
{

inline void Require(bool condition, const char* what)
{
  if (!condition)
  {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
  }
}

inline bool InsideRangeAndGrid(const iplug::IParam& param)
{
  const double v = iplug::ParamValue(param);
  if (!(v >= param.Min() && v <= param.Max()))
    return false;
  return !param.Stepped() || v == std::round(v / param.Step()) * param.Step();
}

// Once per process: a fresh folder that stands for the user's data folder, removed at exit. Returns the
// plug-in's folder inside it (which the plug-in creates itself).
inline std::filesystem::path ScratchPluginFolder()
{
  static const std::filesystem::path folder = []
  {
    namespace fs = std::filesystem;
    const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "tarvik-fuzz-XXXXXX").string();
    Require(::mkdtemp(pattern.data()) != nullptr, "no scratch folder");
    tarvik::os::OverrideUserDataFolder(pattern);
    std::atexit([] { std::error_code ignored; fs::remove_all(tarvik::os::UserDataFolder(), ignored); });
    return fs::path(pattern) / tarvik::kPluginName;
  }();
  return folder;
}

// Empties the plug-in's folder, so that each input starts from the same files.
inline void ClearScratchPluginFolder()
{
  std::error_code ignored;
  std::filesystem::remove_all(ScratchPluginFolder(), ignored);
}

} // namespace tarvik::fuzz
