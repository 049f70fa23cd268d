#pragma once

#include "platform/iplug/AAX_CIPlugParameters.h"
#include "platform/iplug/IPlugAPIBase.h"
#include "platform/iplug/IPlugProcessor.h"

namespace iplug
{

// The plug-in base of the AAX build. The object is also the AAX parameters object the host creates
// and deletes; the host's bypass is the SDK's master bypass, none of the plug-in's parameters.
class IPlugAAX : public IPlugAPIBase, public IPlugProcessor, public AAX_CIPlugParameters
{
public:
  IPlugAAX(const InstanceInfo& info, const Config& config);
  ~IPlugAAX() override;

  // Any thread (the host's parameter thread): the host sets a parameter (AAX has no sample offset).
  void HostSetParameter(int paramIdx, double normalized);

  // Main thread: the plug-in's single state chunk for the host, WriteState's output alone.
  bool SerializeState(IByteChunk& chunk) const;
  // Main thread: restores the host's chunk through ReadState at startPos and, whatever that returns,
  // calls OnRestoreState. Returns ReadState's result, which the host does not use.
  int UnserializeState(const IByteChunk& chunk, int startPos);

  // Any thread (the host's parameter thread): the AAX master bypass ("Master Bypass") sets the framework's bypass
  // state; it is not one of the plug-in's parameters and never reaches HandleParamChange.
  static constexpr const char* kMasterBypassName = "Master Bypass";
  void HostSetMasterBypass(bool bypassed) { SetBypassed(bypassed); }

protected:
  // Any thread.
  bool OnAudioThread() const override { return IsAudioThread(); }
};

} // namespace iplug
