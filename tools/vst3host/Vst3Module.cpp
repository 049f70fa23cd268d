#include "tools/vst3host/Vst3Module.h"

#include <dlfcn.h>

namespace tarvik::vst3host
{
namespace
{
#if defined(__x86_64__)
constexpr const char* kArchitecture = "x86_64";
#elif defined(__aarch64__)
constexpr const char* kArchitecture = "aarch64";
#else
#error "unknown architecture"
#endif
} // namespace

std::filesystem::path Vst3Module::LibraryOf(const std::filesystem::path& bundle)
{
  return bundle / "Contents" / (std::string(kArchitecture) + "-linux") / (bundle.stem().string() + ".so");
}

Vst3Module::Vst3Module(const std::filesystem::path& bundle)
{
  const std::filesystem::path library = LibraryOf(bundle);
  handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle)
  {
    const char* why = dlerror();
    error = "cannot load " + library.string() + ": " + (why ? why : "unknown error");
    return;
  }
  auto entry = reinterpret_cast<bool (*)(void*)>(Symbol("ModuleEntry"));
  entered = entry && entry(handle);
  if (!entered)
  {
    error = "the module refused ModuleEntry";
  }
}

Vst3Module::~Vst3Module()
{
  if (!handle)
  {
    return;
  }
  if (entered)
  {
    if (auto exit = reinterpret_cast<bool (*)()>(Symbol("ModuleExit")))
    {
      exit();
    }
  }
  dlclose(handle);
}

void* Vst3Module::Symbol(const char* name) const
{
  return handle ? dlsym(handle, name) : nullptr;
}

Steinberg::IPluginFactory* Vst3Module::Factory() const
{
  auto get = reinterpret_cast<Steinberg::GetFactoryProc>(Symbol("GetPluginFactory"));
  return get ? get() : nullptr;
}
} // namespace tarvik::vst3host
