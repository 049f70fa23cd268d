// The render report, handed out as a small object of its own that keeps the plug-in alive: the plug-in
// class gains no further interface base, so the slots hosts call stay where they are.

#include "core/RenderReport.h"
#include "core/TarvikX8VBusCompressor.h"

#include <algorithm>
#include <new>

using namespace Steinberg;

namespace
{
class RenderReport final : public tarvik::IRenderReport
{
public:
  explicit RenderReport(TarvikX8VBusCompressor& owner) : plugin(owner) { plugin.addRef(); }

  RenderReport(const RenderReport&) = delete;
  RenderReport& operator=(const RenderReport&) = delete;

  // Any thread. Every other interface is the plug-in's own, so the object's identity stays the plug-in's.
  tresult PLUGIN_API queryInterface(const TUID interfaceId, void** obj) override
  {
    if (obj && interfaceId && QueryInterfaceAs<IRenderReport>(interfaceId, this, obj))
    {
      return kResultOk;
    }
    return plugin.queryInterface(interfaceId, obj);
  }
  uint32 PLUGIN_API addRef() override { return refs.AddRef(); }
  uint32 PLUGIN_API release() override
  {
    const uint32 remaining = refs.Release();
    if (remaining == 0)
    {
      TarvikX8VBusCompressor& owner = plugin;
      delete this;
      owner.release();
    }
    return remaining;
  }

  double PLUGIN_API getBlockMinGain() override { return plugin.BlockMinGain(); }
  int32 PLUGIN_API getOversamplingFactor() override { return plugin.OversamplingFactorInUse(); }
  double PLUGIN_API getSmallestGain() override
  {
    return std::min(plugin.Compressor(0).MinGain(), plugin.Compressor(1).MinGain());
  }
  // Either bypass passes the input through untouched, around the oversampling.
  double PLUGIN_API getDelaySamples() override
  {
    return plugin.Bypassed() || plugin.HostBypassed() ? 0.0 : plugin.Oversampler().Latency();
  }

private:
  ~RenderReport() = default;

  TarvikX8VBusCompressor& plugin;
  AtomicRefCount refs;
};
} // namespace

tresult PLUGIN_API TarvikX8VBusCompressor::queryInterface(const TUID interfaceId, void** obj)
{
  if (obj && interfaceId && FUnknownPrivate::iidEqual(interfaceId, tarvik::IRenderReport::iid))
  {
    *obj = static_cast<tarvik::IRenderReport*>(new (std::nothrow) RenderReport(*this));
    return *obj ? kResultOk : kOutOfMemory;
  }
  return tarvik::PluginBase::queryInterface(interfaceId, obj);
}
