/*
 * Implements one object that serves as component, audio processor and edit controller behind a
 * single atomic reference count. Interface lookups cast this through the matching base. initialize
 * and terminate bracket the host context and component handler, which Hold keeps with one
 * reference each until terminate or the destructor drops them. The remaining audio and controller
 * methods are defaults: zero counts, identity conversions, or kNotImplemented.
 */
#include "platform/vst3/Vst/SingleComponentEffect.h"

namespace Steinberg::Vst
{
namespace
{
// Replaces a held interface pointer, keeping one reference on whatever is held.
template <class I> void Hold(I*& held, I* replacement)
{
  // The new pointer gains its reference before the old one loses its own, so passing the object
  // already held never drops it to zero in between; a null replacement just releases and clears.
  if (replacement)
  {
    replacement->addRef();
  }
  if (held)
  {
    held->release();
  }
  held = replacement;
}
} // namespace

SingleComponentEffect::~SingleComponentEffect()
{
  // Drops any references still held when the object dies without terminate having run.
  Hold<IComponentHandler>(componentHandler, nullptr);
  Hold<FUnknown>(hostContext, nullptr);
}

tresult PLUGIN_API SingleComponentEffect::queryInterface(const TUID interfaceId, void** obj)
{
  if (!obj)
  {
    // A null out-pointer is refused before anything is written through it.
    return kInvalidArgument;
  }
  *obj = nullptr;
  // obj was cleared first, so every failure from here on, including an unknown id, leaves it null.
  if (!interfaceId)
  {
    return kInvalidArgument;
  }
  // Several bases derive from FUnknown, so FUnknown and IPluginBase are reached through the
  // IComponent base to give one unambiguous pointer; the first interface that matches ends the
  // chain.
  auto* component = static_cast<IComponent*>(this);
  if (QueryInterfaceAs<FUnknown>(interfaceId, component, obj) ||
      QueryInterfaceAs<IPluginBase>(interfaceId, component, obj) ||
      QueryInterfaceAs<IComponent>(interfaceId, component, obj) ||
      QueryInterfaceAs<IAudioProcessor>(interfaceId, static_cast<IAudioProcessor*>(this), obj) ||
      QueryInterfaceAs<IEditController>(interfaceId, static_cast<IEditController*>(this), obj) ||
      QueryInterfaceAs<IProcessContextRequirements>(interfaceId, static_cast<IProcessContextRequirements*>(this),
                                                    obj) ||
      QueryInterfaceAs<IConnectionPoint>(interfaceId, static_cast<IConnectionPoint*>(this), obj))
  {
    return kResultOk;
  }
  return kNoInterface;
}

uint32 PLUGIN_API SingleComponentEffect::addRef()
{
  return refCount.AddRef();
}

uint32 PLUGIN_API SingleComponentEffect::release()
{
  // The count is copied to a local before a possible delete, so the return reads no member of a
  // destroyed object.
  const uint32 remaining = refCount.Release();
  if (remaining == 0)
  {
    delete this;
  }
  return remaining;
}

tresult PLUGIN_API SingleComponentEffect::initialize(FUnknown* context)
{
  // Hosts initialise a single-component plug-in through the component and again through the
  // controller; the second call finds the object initialised already.
  if (initialized)
  {
    // A repeated call keeps the first context and reports kResultFalse.
    return kResultFalse;
  }
  initialized = true;
  Hold(hostContext, context);
  return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::terminate()
{
  // Clearing the flag lets a later initialize succeed again with a new context.
  initialized = false;
  Hold<IComponentHandler>(componentHandler, nullptr);
  Hold<FUnknown>(hostContext, nullptr);
  return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::getControllerClassId(TUID)
{
  // The controller is this object; there is no separate class to name.
  return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::setIoMode(IoMode)
{
  return kNotImplemented;
}

int32 PLUGIN_API SingleComponentEffect::getBusCount(MediaType, BusDirection)
{
  return 0;
}

tresult PLUGIN_API SingleComponentEffect::getBusInfo(MediaType, BusDirection, int32, BusInfo&)
{
  return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::getRoutingInfo(RoutingInfo&, RoutingInfo&)
{
  return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::activateBus(MediaType, BusDirection, int32, TBool)
{
  return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::setActive(TBool)
{
  return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::setState(IBStream*)
{
  return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::getState(IBStream*)
{
  return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::setBusArrangements(SpeakerArrangement*, int32, SpeakerArrangement*,
                                                             int32)
{
  return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::getBusArrangement(BusDirection, int32, SpeakerArrangement&)
{
  return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::canProcessSampleSize(int32)
{
  return kNotImplemented;
}

uint32 PLUGIN_API SingleComponentEffect::getLatencySamples()
{
  return 0;
}

tresult PLUGIN_API SingleComponentEffect::setupProcessing(ProcessSetup&)
{
  return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::setProcessing(TBool)
{
  return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::process(ProcessData&)
{
  return kNotImplemented;
}

uint32 PLUGIN_API SingleComponentEffect::getTailSamples()
{
  return 0;
}

tresult PLUGIN_API SingleComponentEffect::setComponentState(IBStream*)
{
  return kNotImplemented;
}

int32 PLUGIN_API SingleComponentEffect::getParameterCount()
{
  return 0;
}

tresult PLUGIN_API SingleComponentEffect::getParameterInfo(int32, ParameterInfo&)
{
  return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::getParamStringByValue(ParamID, ParamValue, String128)
{
  return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::getParamValueByString(ParamID, TChar*, ParamValue&)
{
  return kNotImplemented;
}

ParamValue PLUGIN_API SingleComponentEffect::normalizedParamToPlain(ParamID, ParamValue valueNormalized)
{
  // With no parameters declared, plain and normalised values are the same number: 0.25 converts to
  // 0.25 both ways.
  return valueNormalized;
}

ParamValue PLUGIN_API SingleComponentEffect::plainParamToNormalized(ParamID, ParamValue plainValue)
{
  return plainValue;
}

ParamValue PLUGIN_API SingleComponentEffect::getParamNormalized(ParamID)
{
  // Every id reads as 0.0 until a derived class overrides this.
  return 0.0;
}

tresult PLUGIN_API SingleComponentEffect::setParamNormalized(ParamID, ParamValue)
{
  return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::setComponentHandler(IComponentHandler* handler)
{
  // Replaces any earlier handler; null clears it.
  Hold(componentHandler, handler);
  return kResultOk;
}

IPlugView* PLUGIN_API SingleComponentEffect::createView(FIDString)
{
  return nullptr;
}

uint32 PLUGIN_API SingleComponentEffect::getProcessContextRequirements()
{
  return 0;
}

tresult PLUGIN_API SingleComponentEffect::connect(IConnectionPoint* other)
{
  // Only checks the argument; nothing is stored.
  return other ? kResultOk : kInvalidArgument;
}

tresult PLUGIN_API SingleComponentEffect::disconnect(IConnectionPoint* other)
{
  return other ? kResultOk : kInvalidArgument;
}

tresult PLUGIN_API SingleComponentEffect::notify(IMessage* message)
{
  // Every message is reported as not handled; only a null one is an error.
  return message ? kResultFalse : kInvalidArgument;
}
} // namespace Steinberg::Vst
