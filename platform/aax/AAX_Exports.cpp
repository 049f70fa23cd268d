/*
 * Holds the module's one definition behind a mutex and answers the host's exports from it.
 * ACFRegisterPlugin builds the definition by running the plug-in's GetEffectDescriptions into a
 * fresh collection, the two lookups read identifiers and creation procedures from it, and
 * ACFShutdown destroys it. Until registration succeeds, both lookups answer AAX_ERROR_NULL_OBJECT.
 */
#include "platform/aax/AAX_Exports.h"

#include "platform/aax/AAX_CEffectGUI.h"
#include "platform/aax/AAX_CEffectParameters.h"

#include <memory>
#include <mutex>

namespace
{
std::mutex gDefinitionMutex;
std::unique_ptr<AAX_CEffectCollection> gDefinition;
} // namespace

extern "C"
{
  AAX_Result ACFStartup(AAX_IHostServices* hostServices)
  {
    AAX_CHostServices::Set(hostServices);
    return AAX_SUCCESS;
  }

  AAX_Result ACFShutdown()
  {
    {
      std::lock_guard lock(gDefinitionMutex);
      // Destroying the collection ends every identifier string and descriptor pointer handed out
      // earlier; a later ACFRegisterPlugin builds a new one.
      gDefinition.reset();
    }
    AAX_CHostServices::Set(nullptr);
    return AAX_SUCCESS;
  }

  AAX_Result ACFRegisterPlugin(const AAX_CEffectCollection** definition)
  {
    if (!definition)
      return AAX_ERROR_NULL_OBJECT;
    *definition = nullptr;
    std::lock_guard lock(gDefinitionMutex);
    // A definition is built once; a failed build leaves gDefinition empty, so the next call tries
    // again from a new collection.
    if (!gDefinition)
    {
      // Nothing may escape to the host: a description that throws is a description that failed.
      try
      {
        auto collection = std::make_unique<AAX_CEffectCollection>();
        const AAX_Result result = GetEffectDescriptions(collection.get());
        if (result != AAX_SUCCESS)
          return result;
        // Stored only after success, so the host never sees a half-described collection.
        gDefinition = std::move(collection);
      }
      catch (...)
      {
        return AAX_ERROR_DESCRIPTION_EXCEPTION;
      }
    }
    *definition = gDefinition.get();
    return AAX_SUCCESS;
  }

  AAX_Result ACFRegisterComponent(uint32_t index, const char** effectID)
  {
    if (!effectID)
      return AAX_ERROR_NULL_OBJECT;
    *effectID = nullptr;
    std::lock_guard lock(gDefinitionMutex);
    if (!gDefinition)
      return AAX_ERROR_NULL_OBJECT;
    if (index >= gDefinition->Effects().size())
      return AAX_ERROR_UNKNOWN_EFFECT;
    *effectID = gDefinition->Effects()[index].id.c_str();
    return AAX_SUCCESS;
  }

  AAX_Result ACFGetClassFactory(const char* effectID, AAX_SCreationProcs* procs)
  {
    if (!effectID || !procs)
      return AAX_ERROR_NULL_OBJECT;
    *procs = {};
    std::lock_guard lock(gDefinitionMutex);
    if (!gDefinition)
      return AAX_ERROR_NULL_OBJECT;
    const AAX_CEffectDescriptor* effect = gDefinition->FindEffect(effectID);
    if (!effect)
      return AAX_ERROR_UNKNOWN_EFFECT;
    procs->createEffectParameters = effect->CreateEffectParameters();
    procs->createEffectGUI = effect->CreateEffectGUI();
    return AAX_SUCCESS;
  }

  AAX_Result ACFCanUnloadNow()
  {
    return AAX_CEffectParameters::LiveCount() == 0 && AAX_CEffectGUI::LiveCount() == 0 ? AAX_SUCCESS
                                                                                       : AAX_ERROR_UNLOAD_BUSY;
  }

  AAX_Result ACFGetSDKVersion(uint64_t* version)
  {
    if (!version)
      return AAX_ERROR_NULL_OBJECT;
    *version = AAX_SDK_VERSION;
    return AAX_SUCCESS;
  }
}
