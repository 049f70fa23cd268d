#pragma once

// A VST 3 bundle loaded the way Linux hosts load one: its shared library is opened, entered through
// ModuleEntry and left through ModuleExit; everything else goes through GetPluginFactory.

#include "platform/vst3/IPluginFactory.h"

#include <filesystem>
#include <string>

namespace tarvik::vst3host
{
class Vst3Module
{
public:
  // Loads the bundle; Error() says why when it could not.
  explicit Vst3Module(const std::filesystem::path& bundle);
  ~Vst3Module();

  Vst3Module(const Vst3Module&) = delete;
  Vst3Module& operator=(const Vst3Module&) = delete;

  bool Loaded() const { return handle != nullptr && entered; }
  const std::string& Error() const { return error; }
  void* Symbol(const char* name) const;

  // The module's factory with a reference the caller owns, or null.
  Steinberg::IPluginFactory* Factory() const;

  // The shared library inside a bundle for this machine.
  static std::filesystem::path LibraryOf(const std::filesystem::path& bundle);

private:
  void* handle = nullptr;
  bool entered = false;
  std::string error;
};
} // namespace tarvik::vst3host
