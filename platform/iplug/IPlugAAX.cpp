#include "platform/iplug/IPlugAAX.h"

#include "platform/iplug/IPlugConstants.h"

namespace iplug
{

IPlugAAX::IPlugAAX(const InstanceInfo& info, const Config& config)
    : IPlugAPIBase(info, config), IPlugProcessor(config)
{
}

IPlugAAX::~IPlugAAX() = default;

void IPlugAAX::HostSetParameter(int paramIdx, double normalized)
{
  if (IParam* param = ParamAt(paramIdx))
  {
    ApplyNormalized(*param, normalized);
    HandleParamChange(paramIdx, kSourceHostAutomation, kNoSampleOffset);
  }
}

} // namespace iplug
