#pragma once

#include "platform/vst3/Vst/IEditController.h"
#include "tools/editorhost/Pipe.h"
// Only its reference counting, a template: the rest of the VST 3 host layer is built in the host's own
// binary variant and is not linked into the flavour builds here.
#include "tools/vst3host/HostObjects.h"

class TarvikX8VBusCompressor;

namespace tarvik::editorhost
{

// The host's component handler: every edit the plug-in tells the host goes out as an event ("begin",
// "edit", "end" with the parameter and value; "restart" with the flags). Main thread. The harness owns
// the recorder: references only count, they never delete it.
class HostRecorder : public vst3host::HostObject<Steinberg::Vst::IComponentHandler>
{
public:
  explicit HostRecorder(Pipe& events) : pipe(events) {}

  // Hands the recorder to the plug-in as its component handler.
  void Attach(TarvikX8VBusCompressor& plugin);

  Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override;
  Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
  Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override;
  Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override;

private:
  Pipe& pipe;
};

} // namespace tarvik::editorhost
