// Loads the AAX flavour's module the way a host does, through nothing but its exported functions.

#include "platform/aax/AAX_CEffectCollection.h"
#include "platform/aax/AAX_CEffectGUI.h"
#include "platform/aax/AAX_CEffectParameters.h"
#include "platform/aax/AAX_Exports.h"
#include "platform/aax/AAX_HostServices.h"
#include "tests/core/RecordingAaxHostServices.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

namespace
{

// Owns a dlopen handle to the module at TARVIK_AAX_MODULE. RTLD_NOW resolves every symbol at load,
// so an unresolved one fails right here. A failed load records a test failure and leaves the
// handle null, which Loaded and Function then report.
class LoadedModule
{
public:
  LoadedModule() : handle(dlopen(TARVIK_AAX_MODULE, RTLD_NOW | RTLD_LOCAL))
  {
    if (!handle)
      ADD_FAILURE() << "cannot load " << TARVIK_AAX_MODULE << ": " << dlerror();
  }
  ~LoadedModule()
  {
    if (handle)
      dlclose(handle);
  }
  // Copying is deleted so two objects never dlclose the same handle.
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  // Gives null both for a missing symbol and for a module that did not load, so callers only need
  // one check.
  template <class F> F* Function(const char* name) const
  {
    return handle ? reinterpret_cast<F*>(dlsym(handle, name)) : nullptr;
  }

  bool Loaded() const { return handle != nullptr; }

private:
  void* handle;
};

TEST(AaxModule, ExportsTheSevenEntryPointsAndNothingOfItsOwn)
{
  LoadedModule module;
  ASSERT_TRUE(module.Loaded());
  for (const char* name : {"ACFRegisterPlugin", "ACFRegisterComponent", "ACFGetClassFactory", "ACFCanUnloadNow",
                           "ACFStartup", "ACFShutdown", "ACFGetSDKVersion"})
    EXPECT_NE(module.Function<void()>(name), nullptr) << name;
  // Besides the seven ACF entry points, none of these three names may be visible from outside the
  // module.
  for (const char* name : {"GetEffectDescriptions", "GetPluginFactory", "CreatePluginObject"})
    EXPECT_EQ(module.Function<void()>(name), nullptr) << name;
}

TEST(AaxModule, AHostRegistersTheEffectCreatesAnInstanceAndUnloads)
{
  LoadedModule module;
  ASSERT_TRUE(module.Loaded());
  // The calls below follow a host's order: startup with host services first, then registration,
  // class factory and creation, with shutdown last.
  auto startup = module.Function<decltype(ACFStartup)>("ACFStartup");
  auto shutdown = module.Function<decltype(ACFShutdown)>("ACFShutdown");
  auto registerPlugin = module.Function<decltype(ACFRegisterPlugin)>("ACFRegisterPlugin");
  auto registerComponent = module.Function<decltype(ACFRegisterComponent)>("ACFRegisterComponent");
  auto classFactory = module.Function<decltype(ACFGetClassFactory)>("ACFGetClassFactory");
  auto canUnload = module.Function<decltype(ACFCanUnloadNow)>("ACFCanUnloadNow");
  auto sdkVersion = module.Function<decltype(ACFGetSDKVersion)>("ACFGetSDKVersion");
  ASSERT_TRUE(startup && shutdown && registerPlugin && registerComponent && classFactory && canUnload && sdkVersion);

  RecordingHostServices host;
  ASSERT_EQ(startup(&host), AAX_SUCCESS);

  uint64_t version = 0;
  EXPECT_EQ(sdkVersion(&version), AAX_SUCCESS);
  EXPECT_EQ(version, AAX_SDK_VERSION);
  EXPECT_EQ(sdkVersion(nullptr), AAX_ERROR_NULL_OBJECT);

  const AAX_CEffectCollection* definition = nullptr;
  ASSERT_EQ(registerPlugin(&definition), AAX_SUCCESS);
  ASSERT_NE(definition, nullptr);
  EXPECT_EQ(definition->ManufacturerName(), "Tarvik");
  EXPECT_EQ(definition->PackageVersion(), 0x00010001u);
  ASSERT_EQ(definition->Effects().size(), 1u);
  EXPECT_EQ(definition->Effects()[0].descriptor->Components().size(), 2u);
  const AAX_CEffectCollection* again = nullptr;
  // A second registration hands back the same collection rather than a new description.
  EXPECT_EQ(registerPlugin(&again), AAX_SUCCESS);
  EXPECT_EQ(again, definition);
  EXPECT_TRUE(host.notes.empty());

  const char* effectID = nullptr;
  ASSERT_EQ(registerComponent(0, &effectID), AAX_SUCCESS);
  EXPECT_STREQ(effectID, "com.Tarvik.aax.TarvikX8VBusCompressor");
  // Only index 0 exists; a higher index fails and resets effectID to nullptr.
  EXPECT_EQ(registerComponent(1, &effectID), AAX_ERROR_UNKNOWN_EFFECT);
  EXPECT_EQ(effectID, nullptr);

  AAX_SCreationProcs procs;
  EXPECT_EQ(classFactory("com.Tarvik.aax.Other", &procs), AAX_ERROR_UNKNOWN_EFFECT);
  ASSERT_EQ(classFactory("com.Tarvik.aax.TarvikX8VBusCompressor", &procs), AAX_SUCCESS);
  ASSERT_TRUE(procs.createEffectParameters && procs.createEffectGUI);

  // Unloading stays busy while either created object lives: after the GUI is deleted, the
  // parameters object still holds it, and only once both are gone does it succeed.
  EXPECT_EQ(canUnload(), AAX_SUCCESS);
  AAX_CEffectParameters* parameters = procs.createEffectParameters();
  ASSERT_NE(parameters, nullptr);
  AAX_CEffectGUI* gui = procs.createEffectGUI();
  ASSERT_NE(gui, nullptr);
  gui->Initialize(parameters);
  EXPECT_EQ(canUnload(), AAX_ERROR_UNLOAD_BUSY);
  delete gui;
  EXPECT_EQ(canUnload(), AAX_ERROR_UNLOAD_BUSY);
  delete parameters;
  EXPECT_EQ(canUnload(), AAX_SUCCESS);

  EXPECT_EQ(shutdown(), AAX_SUCCESS);
  // After shutdown there is no collection left, so registration reports AAX_ERROR_NULL_OBJECT.
  EXPECT_EQ(registerComponent(0, &effectID), AAX_ERROR_NULL_OBJECT);
}

} // namespace
