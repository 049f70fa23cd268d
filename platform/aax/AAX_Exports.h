#pragma once

// The module exports of an AAX plug-in, and the one function through which they reach the plug-in's
// own description. The host starts the module (optionally handing it its services), registers the
// plug-in's definition, looks up the creation procedures of an effect, asks whether the module may
// be unloaded and shuts it down.

#include "platform/aax/AAX_CEffectCollection.h"
#include "platform/aax/AAX_HostServices.h"

#define AAX_EXPORT __attribute__((visibility("default")))

// Defined by the plug-in: describes its effects into the collection.
AAX_Result GetEffectDescriptions(AAX_ICollection* collection);

// The creation procedures of one registered effect.
struct AAX_SCreationProcs
{
  AAX_CreateEffectParametersProc createEffectParameters = nullptr;
  AAX_CreateEffectGUIProc createEffectGUI = nullptr;
};

extern "C"
{
  // Main thread. Remembers the host's services (none is allowed) for assertions.
  AAX_EXPORT AAX_Result ACFStartup(AAX_IHostServices* hostServices);
  // Main thread. Forgets the services and the definition; pointers handed out end here.
  AAX_EXPORT AAX_Result ACFShutdown();
  // Main thread. Describes the plug-in once and hands out the definition; a description
  // that fails hands out nothing and answers with its result.
  AAX_EXPORT AAX_Result ACFRegisterPlugin(const AAX_CEffectCollection** definition);
  // Main thread. The identifier of the registered definition's effect at index.
  AAX_EXPORT AAX_Result ACFRegisterComponent(uint32_t index, const char** effectID);
  // Any thread. The creation procedures of the registered effect with that identifier.
  AAX_EXPORT AAX_Result ACFGetClassFactory(const char* effectID, AAX_SCreationProcs* procs);
  // Any thread. Success when no parameters or GUI object of the module is alive.
  AAX_EXPORT AAX_Result ACFCanUnloadNow();
  // Any thread. The version of the SDK the module was built with.
  AAX_EXPORT AAX_Result ACFGetSDKVersion(uint64_t* version);
}
