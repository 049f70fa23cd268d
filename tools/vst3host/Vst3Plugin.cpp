#include "tools/vst3host/Vst3Plugin.h"

#include "platform/vst3/Vst/IMessage.h"
#include "tools/vst3host/SetupRefusal.h"

#include <cstring>
#include <utility>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace tarvik::vst3host
{
namespace
{
template <class I> void Release(I*& held)
{
  if (held)
  {
    held->release();
    held = nullptr;
  }
}

SpeakerArrangement ArrangementOf(int32 channels)
{
  return channels == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo;
}

// Connects the component and a separate controller through their connection points, each to the other,
// or disconnects them. False when either has no connection point.
bool Link(IComponent* component, IEditController* controller, bool connect)
{
  auto* componentPoint = Query<IConnectionPoint>(component);
  auto* controllerPoint = Query<IConnectionPoint>(controller);
  const bool linked = componentPoint && controllerPoint;
  if (linked && connect)
  {
    componentPoint->connect(controllerPoint);
    controllerPoint->connect(componentPoint);
  }
  else if (linked)
  {
    componentPoint->disconnect(controllerPoint);
    controllerPoint->disconnect(componentPoint);
  }
  Release(componentPoint);
  Release(controllerPoint);
  return linked;
}
} // namespace

Vst3Plugin::Vst3Plugin(const std::filesystem::path& bundle, std::u16string hostName, bool offerRunLoop)
    : module(bundle), host(std::move(hostName), offerRunLoop ? &runLoop : nullptr)
{
  if (!module.Loaded())
  {
    Fail(module.Error());
    return;
  }
  Create();
}

bool Vst3Plugin::Fail(std::string why)
{
  if (error.empty())
  {
    error = std::move(why);
  }
  return false;
}

bool Vst3Plugin::Create()
{
  factory = module.Factory();
  if (!factory)
  {
    return Fail("the bundle gives no plug-in factory");
  }
  factory->getFactoryInfo(&factoryInfo);
  // The first audio effect class; the extended record when the factory has one.
  int32 found = -1;
  for (int32 i = 0; i < factory->countClasses() && found < 0; ++i)
  {
    PClassInfo info;
    if (factory->getClassInfo(i, &info) == kResultOk &&
        std::strncmp(info.category, kVstAudioEffectClass, sizeof info.category) == 0)
    {
      found = i;
      std::memcpy(classInfo.cid, info.cid, sizeof info.cid);
      classInfo.cardinality = info.cardinality;
      std::memcpy(classInfo.category, info.category, sizeof info.category);
      std::memcpy(classInfo.name, info.name, sizeof info.name);
    }
  }
  if (found < 0)
  {
    return Fail("the bundle holds no audio effect");
  }
  if (auto* factory2 = Query<IPluginFactory2>(factory))
  {
    PClassInfo2 info2;
    if (factory2->getClassInfo2(found, &info2) == kResultOk)
    {
      classInfo = info2;
    }
    factory2->release();
  }

  void* obj = nullptr;
  if (factory->createInstance(classInfo.cid, IComponent::iid, &obj) != kResultOk || !obj)
  {
    return Fail("the factory could not create " + std::string(classInfo.name));
  }
  component = static_cast<IComponent*>(obj);
  processor = Query<IAudioProcessor>(component);
  if (!processor)
  {
    return Fail(std::string(classInfo.name) + " is no audio processor");
  }
  if (component->initialize(&host) != kResultOk)
  {
    return Fail(std::string(classInfo.name) + " refused to initialise");
  }
  componentInitialized = true;

  // A single-component plug-in is its own controller; otherwise the component names the controller's class.
  controller = Query<IEditController>(component);
  const bool separateController = !controller;
  if (separateController)
  {
    TUID controllerClass{};
    obj = nullptr;
    if (component->getControllerClassId(controllerClass) != kResultOk ||
        factory->createInstance(controllerClass, IEditController::iid, &obj) != kResultOk || !obj)
    {
      return Fail(std::string(classInfo.name) + " has no edit controller");
    }
    controller = static_cast<IEditController*>(obj);
    if (controller->initialize(&host) != kResultOk)
    {
      return Fail("the edit controller of " + std::string(classInfo.name) + " refused to initialise");
    }
    controllerInitialized = true;
  }
  controller->setComponentHandler(&handler);

  if (separateController)
  {
    // The two halves talk through their connection points, and the controller starts from the
    // component's state.
    connected = Link(component, controller, true);
    MemoryStream state;
    if (component->getState(&state) == kResultOk)
    {
      state.seek(0, IBStream::kIBSeekSet, nullptr);
      controller->setComponentState(&state);
    }
  }

  for (int32 i = 0; i < controller->getParameterCount(); ++i)
  {
    ParameterInfo info;
    std::memset(static_cast<void*>(&info), 0, sizeof info);
    if (controller->getParameterInfo(i, info) == kResultOk)
    {
      parameters.push_back(info);
    }
  }
  ReadBuses();
  return true;
}

void Vst3Plugin::ReadBuses()
{
  for (auto [dir, buses] : {std::pair{kInput, &inputBuses}, std::pair{kOutput, &outputBuses}})
  {
    buses->clear();
    const int32 count = component->getBusCount(kAudio, dir);
    for (int32 i = 0; i < count; ++i)
    {
      BusInfo info;
      std::memset(static_cast<void*>(&info), 0, sizeof info);
      buses->push_back(component->getBusInfo(kAudio, dir, i, info) == kResultOk ? info.channelCount : 0);
    }
  }
}

bool Vst3Plugin::ArrangeMainBuses(int32 channels)
{
  if (inputBuses.empty() || outputBuses.empty())
  {
    return false;
  }
  // Every bus is named; the ones after the main buses keep their arrangement.
  std::vector<SpeakerArrangement> ins(inputBuses.size()), outs(outputBuses.size());
  for (std::size_t i = 1; i < ins.size(); ++i)
  {
    processor->getBusArrangement(kInput, static_cast<int32>(i), ins[i]);
  }
  for (std::size_t i = 1; i < outs.size(); ++i)
  {
    processor->getBusArrangement(kOutput, static_cast<int32>(i), outs[i]);
  }
  ins[0] = outs[0] = ArrangementOf(channels);
  const bool accepted = processor->setBusArrangements(ins.data(), static_cast<int32>(ins.size()), outs.data(),
                                                      static_cast<int32>(outs.size())) == kResultTrue;
  ReadBuses();
  return accepted && inputBuses[0] == channels && outputBuses[0] == channels;
}

bool Vst3Plugin::TakesChannels(int32 channels)
{
  return Ready() && !active && ArrangeMainBuses(channels);
}

bool Vst3Plugin::Start(double sampleRate, int32 maxBlock, int32 sampleSize, int32 channels)
{
  if (!Ready())
  {
    return false;
  }
  if (!ArrangeMainBuses(channels) && !(channels == 1 && ArrangeMainBuses(2)))
  {
    return Fail(std::string(classInfo.name) + " takes neither " + (channels == 1 ? "mono" : "stereo") +
                " nor stereo buses");
  }
  for (BusDirection dir : {kInput, kOutput})
  {
    component->activateBus(kAudio, dir, 0, true);
  }
  if (processor->canProcessSampleSize(sampleSize) != kResultTrue)
  {
    return Fail(std::string(classInfo.name) + " cannot process " + (sampleSize == kSample64 ? "64" : "32") +
                "-bit samples");
  }
  ProcessSetup setup{kOffline, sampleSize, maxBlock, sampleRate};
  if (processor->setupProcessing(setup) != kResultOk)
  {
    // Not yet active, so the plug-in may be asked about other rates; it is not started after this.
    return Fail(std::string(classInfo.name) + " " + WhySetupRefused(*processor, setup));
  }
  if (component->setActive(true) != kResultOk)
  {
    return Fail(std::string(classInfo.name) + " refused to activate");
  }
  active = true;
  // Some plug-ins answer that they have nothing to do here; only an error counts.
  const tresult started = processor->setProcessing(true);
  if (started != kResultOk && started != kResultFalse && started != kNotImplemented)
  {
    return Fail(std::string(classInfo.name) + " refused to start processing");
  }
  processing = true;
  return true;
}

void Vst3Plugin::Stop()
{
  if (processing)
  {
    processor->setProcessing(false);
    processing = false;
  }
  if (active)
  {
    component->setActive(false);
    active = false;
  }
}

Vst3Plugin::~Vst3Plugin()
{
  Stop();
  if (connected)
  {
    Link(component, controller, false);
  }
  if (controller)
  {
    controller->setComponentHandler(nullptr);
  }
  if (controllerInitialized)
  {
    controller->terminate();
  }
  Release(controller);
  Release(processor);
  if (componentInitialized)
  {
    component->terminate();
  }
  Release(component);
  Release(factory);
}
} // namespace tarvik::vst3host
