/*
 * Turns each component-handler call the plug-in makes into one pipe event, sent at once and in
 * call order, and answers every call with kResultOk.
 */
#include "tools/editorhost/HostRecorder.h"

#include "core/TarvikX8VBusCompressor.h"

using namespace Steinberg;

namespace tarvik::editorhost
{

void HostRecorder::Attach(TarvikX8VBusCompressor& plugin)
{
  // Until this runs, the plug-in's edits do not reach this recorder.
  plugin.setComponentHandler(this);
}

tresult PLUGIN_API HostRecorder::beginEdit(Vst::ParamID id)
{
  pipe.Send({{"ev", "begin"}, {"param", id}});
  return kResultOk;
}

tresult PLUGIN_API HostRecorder::performEdit(Vst::ParamID id, Vst::ParamValue value)
{
  pipe.Send({{"ev", "edit"}, {"param", id}, {"value", value}});
  return kResultOk;
}

tresult PLUGIN_API HostRecorder::endEdit(Vst::ParamID id)
{
  pipe.Send({{"ev", "end"}, {"param", id}});
  return kResultOk;
}

tresult PLUGIN_API HostRecorder::restartComponent(int32 flags)
{
  pipe.Send({{"ev", "restart"}, {"flags", flags}});
  return kResultOk;
}

} // namespace tarvik::editorhost
