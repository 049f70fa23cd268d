#pragma once

// One object that is a plug-in's component, audio processor and edit controller at once, as hosts
// expect of a plug-in registered without a separate controller class. All its interfaces share one
// reference count; the last release destroys the whole object through its virtual destructor, so a
// derived plug-in class ends its life on whichever interface the host releases last.
//
// The audio and controller methods are defaults for a plug-in framework to override.

#include "platform/vst3/Vst/IAudioProcessor.h"
#include "platform/vst3/Vst/IComponent.h"
#include "platform/vst3/Vst/IEditController.h"
#include "platform/vst3/Vst/IMessage.h"

#include <atomic>

namespace Steinberg::Vst
{
class SingleComponentEffect : public IComponent,
                              public IAudioProcessor,
                              public IEditController,
                              public IProcessContextRequirements,
                              public IConnectionPoint
{
public:
  SingleComponentEffect() = default;
  virtual ~SingleComponentEffect();

  SingleComponentEffect(const SingleComponentEffect&) = delete;
  SingleComponentEffect& operator=(const SingleComponentEffect&) = delete;

  // Plain identity of the object, the same whichever interface it is reached through.
  FUnknown* unknownCast() { return static_cast<IComponent*>(this); }

  // Any thread. FUnknown, shared by all interfaces.
  tresult PLUGIN_API queryInterface(const TUID interfaceId, void** obj) override;
  uint32 PLUGIN_API addRef() override;
  uint32 PLUGIN_API release() override;

  // Main thread. IPluginBase, shared by the component and the controller: a host may call it through either.
  tresult PLUGIN_API initialize(FUnknown* context) override;
  tresult PLUGIN_API terminate() override;

  // Main thread. IComponent.
  tresult PLUGIN_API getControllerClassId(TUID classId) override;
  tresult PLUGIN_API setIoMode(IoMode mode) override;
  int32 PLUGIN_API getBusCount(MediaType type, BusDirection dir) override;
  tresult PLUGIN_API getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) override;
  tresult PLUGIN_API getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) override;
  tresult PLUGIN_API activateBus(MediaType type, BusDirection dir, int32 index, TBool state) override;
  tresult PLUGIN_API setActive(TBool state) override;
  // The component's and the controller's state are the same single object's state.
  tresult PLUGIN_API setState(IBStream* state) override;
  tresult PLUGIN_API getState(IBStream* state) override;

  // Main thread. IAudioProcessor.
  tresult PLUGIN_API setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                        int32 numOuts) override;
  tresult PLUGIN_API getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) override;
  tresult PLUGIN_API canProcessSampleSize(int32 symbolicSampleSize) override;
  uint32 PLUGIN_API getLatencySamples() override;
  tresult PLUGIN_API setupProcessing(ProcessSetup& setup) override;
  // Any thread.
  tresult PLUGIN_API setProcessing(TBool state) override;
  // Audio thread.
  tresult PLUGIN_API process(ProcessData& data) override;
  // Main thread.
  uint32 PLUGIN_API getTailSamples() override;

  // Main thread. IEditController.
  tresult PLUGIN_API setComponentState(IBStream* state) override;
  int32 PLUGIN_API getParameterCount() override;
  tresult PLUGIN_API getParameterInfo(int32 paramIndex, ParameterInfo& info) override;
  tresult PLUGIN_API getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) override;
  tresult PLUGIN_API getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) override;
  ParamValue PLUGIN_API normalizedParamToPlain(ParamID id, ParamValue valueNormalized) override;
  ParamValue PLUGIN_API plainParamToNormalized(ParamID id, ParamValue plainValue) override;
  ParamValue PLUGIN_API getParamNormalized(ParamID id) override;
  tresult PLUGIN_API setParamNormalized(ParamID id, ParamValue value) override;
  tresult PLUGIN_API setComponentHandler(IComponentHandler* handler) override;
  IPlugView* PLUGIN_API createView(FIDString name) override;

  // IProcessContextRequirements: which context fields the processor reads; none by default.
  uint32 PLUGIN_API getProcessContextRequirements() override;

  // IConnectionPoint. The component and the controller are one object, so there is nothing to exchange
  // with a peer; hosts that connect the two anyway are answered without error.
  tresult PLUGIN_API connect(IConnectionPoint* other) override;
  tresult PLUGIN_API disconnect(IConnectionPoint* other) override;
  tresult PLUGIN_API notify(IMessage* message) override;

protected:
  // What the host handed to initialize, until terminate; each held with a reference.
  FUnknown* getHostContext() const { return hostContext; }
  IComponentHandler* getComponentHandler() const { return componentHandler; }

private:
  AtomicRefCount refCount;
  bool initialized = false;
  FUnknown* hostContext = nullptr;
  IComponentHandler* componentHandler = nullptr;
};
} // namespace Steinberg::Vst
