#include "platform/iplug/IPlugAPIBase.h"

#include "platform/iplug/IPlugConstants.h"

namespace iplug
{

void IPlugAPIBase::HandleIdle() {}

void IPlugAPIBase::OnRestoreState() {}

void IPlugAPIBase::SetParamAndNotifyHost(int paramIdx, double normalized)
{
  IParam* param = ParamAt(paramIdx);
  if (!param)
    return;
  ApplyNormalized(*param, normalized);
  if (hostNotifications)
    hostNotifications->ParameterEdited(paramIdx, NormalizedValue(*param));
  HandleParamChange(paramIdx, kSourcePlugin, kNoSampleOffset);
}

} // namespace iplug
