#pragma once

// The factory object of a VST 3 module: describes the maker, lists the registered classes and creates
// their instances. Reference counted; the last release destroys it.

#include "platform/vst3/IPluginFactory.h"

#include <atomic>
#include <vector>

namespace Steinberg
{
// Creates one instance of a class and returns it holding one reference, or null.
using CreateInstanceFunction = FUnknown* (*)(void* context);

class CPluginFactory : public IPluginFactory3
{
public:
  explicit CPluginFactory(const PFactoryInfo& info);
  virtual ~CPluginFactory();

  CPluginFactory(const CPluginFactory&) = delete;
  CPluginFactory& operator=(const CPluginFactory&) = delete;

  // Main thread, every method but the three of FUnknown (any thread).

  // Adds a class. Returns false, registering nothing, for a missing record or create function or
  // for a class identifier that is registered already.
  bool registerClass(const PClassInfo* info, CreateInstanceFunction createFunction, void* context = nullptr);
  bool registerClass(const PClassInfo2* info, CreateInstanceFunction createFunction, void* context = nullptr);

  bool isClassRegistered(const FUID& cid) const;
  void removeAllClasses();

  tresult PLUGIN_API queryInterface(const TUID interfaceId, void** obj) override;
  uint32 PLUGIN_API addRef() override;
  uint32 PLUGIN_API release() override;

  tresult PLUGIN_API getFactoryInfo(PFactoryInfo* info) override;
  int32 PLUGIN_API countClasses() override;
  tresult PLUGIN_API getClassInfo(int32 index, PClassInfo* info) override;
  // Creates the class `cid` and hands out its interface `iid`. The create function's failures,
  // exceptions included, reach the host as result codes.
  tresult PLUGIN_API createInstance(FIDString cid, FIDString interfaceId, void** obj) override;

  tresult PLUGIN_API getClassInfo2(int32 index, PClassInfo2* info) override;

  tresult PLUGIN_API getClassInfoUnicode(int32 index, PClassInfoW* info) override;
  tresult PLUGIN_API setHostContext(FUnknown* context) override;

private:
  struct ClassEntry
  {
    PClassInfo2 info;
    PClassInfoW infoW;
    CreateInstanceFunction createFunction;
    void* context;
  };

  const ClassEntry* FindClass(int32 index) const;

  AtomicRefCount refCount;
  PFactoryInfo factoryInfo;
  std::vector<ClassEntry> classes;
  FUnknown* hostContext = nullptr;
};

// The module's factory while one exists: what the module export hands out. It holds the module's own
// reference, so that hosts' releases never destroy it while it is published. A factory clears it when
// it is destroyed.
extern std::atomic<IPluginFactory*> gPluginFactory;

// Main thread, at the module's last exit: unpublishes the module's factory and drops the module's
// reference to it. The factory ends now, or with the last reference a host still holds.
void ReleaseModuleFactory();
} // namespace Steinberg
