#pragma once

#include "platform/vst3/Vst/IEditController.h"
#include "tools/editorhost/Pipe.h"

#include <atomic>

class TarvikX8VBusCompressor;

namespace tarvik::editorhost
{

// The host's component handler: every edit the plug-in tells the host goes out as an event ("begin",
// "edit", "end" with the parameter and value; "restart" with the flags). Main thread.
class HostRecorder : public Steinberg::Vst::IComponentHandler
{
public:
  explicit HostRecorder(Pipe& events) : pipe(events) {}

  // Hands the recorder to the plug-in as its component handler.
  void Attach(TarvikX8VBusCompressor& plugin);

  Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override;
  Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
  Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override;
  Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override;

  // The harness owns the recorder: references only count, they never delete it.
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID interfaceId, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return ++refs; }
  Steinberg::uint32 PLUGIN_API release() override { return --refs; }

private:
  Pipe& pipe;
  std::atomic<Steinberg::uint32> refs{1};
};

} // namespace tarvik::editorhost
