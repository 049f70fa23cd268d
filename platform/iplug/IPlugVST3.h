#pragma once

#include "platform/iplug/IPlugAPIBase.h"
#include "platform/iplug/IPlugProcessor.h"

namespace iplug
{

// The plug-in base of the VST3 builds.
class IPlugVST3 : public IPlugAPIBase, public IPlugProcessor
{
public:
  IPlugVST3(const InstanceInfo& info, const Config& config);
  ~IPlugVST3() override;

  // Host's set-up thread: the host initialises the plug-in; every parameter reaches HandleParamChange
  // once, in index order, with source initialisation.
  void HostInitialize();

  // Audio thread: the last point of a parameter's automation queue for the coming block.
  void HostAutomation(int paramIdx, double normalized, int sampleOffset);

  // The framework's host bypass parameter: identifier 65536, never one of the plug-in's parameters.
  static constexpr int kBypassParamId = 65536;
  bool HostBypassed() const { return hostBypassed; }
  void SetHostBypassed(bool bypassed) { hostBypassed = bypassed; }

private:
  bool hostBypassed = false;
};

} // namespace iplug
