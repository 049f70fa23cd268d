#pragma once

// One plug-in instance as a VST 3 host holds it: the first audio effect class of a bundle, created
// through the module's factory, with its controller (the same object for a single-component plug-in,
// a second object of the controller class otherwise, connected to the component and told its state),
// initialised with the host's own context and component handler. Everything goes through the bundle's
// exports and the interfaces; nothing of the plug-in is linked.

#include "platform/vst3/IPluginFactory.h"
#include "platform/vst3/Vst/IAudioProcessor.h"
#include "platform/vst3/Vst/IComponent.h"
#include "platform/vst3/Vst/IEditController.h"
#include "tools/vst3host/HostObjects.h"
#include "tools/vst3host/Vst3Module.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tarvik::vst3host
{
class Vst3Plugin
{
public:
  // Main thread. Loads the bundle and creates and initialises the plug-in; Error() says why when it
  // could not. The host context hands out the host's run loop unless told not to.
  explicit Vst3Plugin(const std::filesystem::path& bundle, std::u16string hostName = u"tarvik-host",
                      bool offerRunLoop = true);
  // Main thread. Stops processing when it runs, then terminates and releases everything in host order.
  ~Vst3Plugin();

  Vst3Plugin(const Vst3Plugin&) = delete;
  Vst3Plugin& operator=(const Vst3Plugin&) = delete;

  bool Ready() const { return error.empty(); }
  const std::string& Error() const { return error; }

  const Steinberg::PFactoryInfo& FactoryInfo() const { return factoryInfo; }
  const Steinberg::PClassInfo2& ClassInfo() const { return classInfo; }
  Steinberg::Vst::IComponent* Component() const { return component; }
  Steinberg::Vst::IAudioProcessor* Processor() const { return processor; }
  Steinberg::Vst::IEditController* Controller() const { return controller; }
  const ComponentHandler& Handler() const { return handler; }
  // The host's run loop (main thread): the host moves its clock, and the plug-in's timers fire then.
  RunLoop& Loop() { return runLoop; }
  // The controller's parameter descriptions, in its order.
  const std::vector<Steinberg::Vst::ParameterInfo>& Parameters() const { return parameters; }

  // Main thread. Whether the main buses take this many channels (1 or 2) each way; leaves the buses so.
  bool TakesChannels(Steinberg::int32 channels);

  // Main thread. Buses of channels channels each way (stereo when the plug-in takes no mono: the main
  // buses' channel count is then InputBuses()[0]), the processing set-up, activation and processing on.
  // False with Error() when the plug-in refuses any of it; for a refused set-up, Error() says whether the
  // rate is the cause and which rates the plug-in takes.
  bool Start(double sampleRate, Steinberg::int32 maxBlock, Steinberg::int32 sampleSize, Steinberg::int32 channels);
  // Main thread. Processing off and deactivation, when started.
  void Stop();

  // The channel count of every audio bus each way, main buses first, as the plug-in reports them.
  const std::vector<Steinberg::int32>& InputBuses() const { return inputBuses; }
  const std::vector<Steinberg::int32>& OutputBuses() const { return outputBuses; }

private:
  bool Create();
  bool Fail(std::string why);
  bool ArrangeMainBuses(Steinberg::int32 channels);
  void ReadBuses();

  // Declared first, so that it is destroyed last: the plug-in's code lives in it.
  Vst3Module module;
  RunLoop runLoop;
  HostApplication host;
  ComponentHandler handler;
  std::string error;
  Steinberg::IPluginFactory* factory = nullptr;
  Steinberg::PFactoryInfo factoryInfo{};
  Steinberg::PClassInfo2 classInfo{};
  Steinberg::Vst::IComponent* component = nullptr;
  Steinberg::Vst::IAudioProcessor* processor = nullptr;
  Steinberg::Vst::IEditController* controller = nullptr;
  bool componentInitialized = false;
  bool controllerInitialized = false;
  bool connected = false;
  bool active = false;
  bool processing = false;
  std::vector<Steinberg::int32> inputBuses;
  std::vector<Steinberg::int32> outputBuses;
  std::vector<Steinberg::Vst::ParameterInfo> parameters;
};
} // namespace tarvik::vst3host
