#pragma once

// What the plug-in tells this system's own render tool about its set-up and the blocks it processed,
// beyond what the VST 3 interfaces carry: hosts know nothing of it, and the tool asks for it through
// queryInterface on the component and does without it for other plug-ins. The VST3 flavours answer it.

#include "platform/vst3/FUnknown.h"

namespace tarvik
{
class IRenderReport : public Steinberg::FUnknown
{
public:
  // Audio thread, after a process call: the smallest gain the compressors applied in that block
  // (1 when they reduced nothing).
  virtual double PLUGIN_API getBlockMinGain() = 0;
  // Audio thread, after a process call, or main thread while nothing processes: how many times the host
  // rate the compressors run at. The set-up picks it, so it is told before the first block too.
  virtual Steinberg::int32 PLUGIN_API getOversamplingFactor() = 0;
  // Audio thread, after a process call: the smallest gain the compressors applied to any sample since
  // the plug-in was created (1 when they reduced nothing).
  virtual double PLUGIN_API getSmallestGain() = 0;
  // As getOversamplingFactor: how many host samples the plug-in delays its audio by at that factor and
  // the host rate (the oversampling's round trip, a fraction of a sample; 0 while it is bypassed), which
  // may differ from the delay it reports to hosts.
  virtual double PLUGIN_API getDelaySamples() = 0;

  // A new identifier with each slot added, so that a tool never calls one on a plug-in built without it.
  static constexpr Steinberg::FUID iid{0x7A1E53C0, 0x4D2B49F1, 0x9C3E8B7A, 0x52D6E016};
};
} // namespace tarvik
