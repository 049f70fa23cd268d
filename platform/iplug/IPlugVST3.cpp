#include "platform/iplug/IPlugVST3.h"

#include "platform/iplug/IPlugConstants.h"

namespace iplug
{

IPlugVST3::IPlugVST3(const InstanceInfo& info, const Config& config)
    : IPlugAPIBase(info, config), IPlugProcessor(config)
{
  InitSwitchParam(hostBypassParam, "Bypass", false, "off", "on");
}

IPlugVST3::~IPlugVST3() = default;

void IPlugVST3::HostInitialize()
{
  for (int i = 0; i < NParams(); ++i)
    HandleParamChange(i, kSourceInitialisation, kNoSampleOffset);
}

void IPlugVST3::HostAutomation(int paramIdx, double normalized, int sampleOffset)
{
  MarkAudioThread(); // VST 3 hosts deliver automation inside the process call
  if (paramIdx == kBypassParamId)
  {
    ApplyNormalized(hostBypassParam, normalized);
    SetBypassed(ParamValue(hostBypassParam) >= 0.5);
    return;
  }
  if (IParam* param = ParamAt(paramIdx))
  {
    ApplyNormalized(*param, normalized);
    HandleParamChange(paramIdx, kSourceHostAutomation, sampleOffset);
  }
}

} // namespace iplug
