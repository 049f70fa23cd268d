#include "core/Vst3Factory.h"

#include "core/CreatePluginObject.h"
#include "core/TarvikX8VBusCompressor.h"
#include "platform/vst3/CPluginFactory.h"
#include "platform/vst3/ModuleEntry.h"
#include "platform/vst3/Vst/VstTypes.h"

#include <memory>

using namespace Steinberg;

namespace
{
const PClassInfo2& ClassInfo()
{
  // Filled once per process, safely when hosts ask from two threads at once; if the first fill fails
  // the record stays unfilled and the next call tries again.
  static const PClassInfo2 info(tarvik::kVst3ClassId, PClassInfo::kManyInstances, Vst::kVstAudioEffectClass,
                                tarvik::kPluginName, Vst::kSimpleModeSupported, Vst::PlugType::kFxDynamics,
                                "", tarvik::kVersionText, Vst::kVstVersionString);
  return info;
}
} // namespace

FUnknown* CreateVst3Instance(void*)
{
  TarvikX8VBusCompressor* plugin = CreatePluginObject(iplug::InstanceInfo{});
  return static_cast<Vst::IAudioProcessor*>(plugin);
}

extern "C"
{
  SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory()
  {
    // The published factory holds the module's own reference until the module's last exit, so a
    // host's release on another thread cannot destroy it between this read and the addRef.
    if (IPluginFactory* existing = gPluginFactory.load())
    {
      existing->addRef();
      return existing;
    }
    // The factory is published only once the class is registered, so that no caller ever sees it
    // empty. Nothing may escape to the host: a failure answers with no factory, which hosts report
    // as a module they cannot load, and the next call starts again.
    try
    {
      auto factory = std::make_unique<CPluginFactory>(
          PFactoryInfo(tarvik::kMfrName, tarvik::kMfrUrl, tarvik::kMfrEmail, PFactoryInfo::kUnicode));
      if (!factory->registerClass(&ClassInfo(), CreateVst3Instance))
      {
        return nullptr;
      }
      IPluginFactory* published = nullptr;
      if (gPluginFactory.compare_exchange_strong(published, factory.get()))
      {
        // Its first reference is now the module's; the caller gets one of its own.
        IPluginFactory* created = factory.release();
        created->addRef();
        return created;
      }
      // Another thread's first call published its factory meanwhile: everyone shares that one.
      published->addRef();
      return published;
    }
    catch (...)
    {
      return nullptr;
    }
  }

#if defined(TARVIK_FLAVOUR_WIN_VST3)
  SMTG_EXPORT_SYMBOL bool InitDll()
  {
    return EnterModule(nullptr);
  }
  SMTG_EXPORT_SYMBOL bool ExitDll()
  {
    return ExitModule();
  }
#elif defined(TARVIK_FLAVOUR_MAC_VST3)
  SMTG_EXPORT_SYMBOL bool bundleEntry(void* bundleRef)
  {
    return EnterModule(bundleRef);
  }
  SMTG_EXPORT_SYMBOL bool bundleExit()
  {
    return ExitModule();
  }
#endif

#if defined(__linux__)
  // What Linux hosts call after loading the module and before unloading it.
  SMTG_EXPORT_SYMBOL bool ModuleEntry(void* sharedLibraryHandle)
  {
    return EnterModule(sharedLibraryHandle);
  }
  SMTG_EXPORT_SYMBOL bool ModuleExit()
  {
    return ExitModule();
  }
#endif
}
