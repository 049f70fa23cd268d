#include "platform/iplug/IPlugAPIBase.h"

#include "platform/iplug/IPlugConstants.h"

namespace iplug
{

IPlugAPIBase::IPlugAPIBase(const InstanceInfo& info, const Config& config)
    : IPluginBase(info, config), editsDropped(std::make_unique<std::atomic<bool>[]>(
                                     static_cast<std::size_t>(config.nParams > 0 ? config.nParams : 0)))
{
}

IPlugAPIBase::~IPlugAPIBase() = default;

void IPlugAPIBase::HandleIdle() {}

void IPlugAPIBase::OnRestoreState() {}

void IPlugAPIBase::SetParamAndNotifyHost(int paramIdx, double normalized)
{
  IParam* param = ParamAt(paramIdx);
  if (!param)
    return;
  ApplyNormalized(*param, normalized);
  const double told = NormalizedValue(*param);
  if (OnAudioThread())
  {
    if (!audioThreadEdits.Push({paramIdx, told}))
      editsDropped[static_cast<std::size_t>(paramIdx)].store(true, std::memory_order_release);
  }
  else if (hostNotifications)
  {
    hostNotifications->ParameterEdited(paramIdx, told);
  }
  HandleParamChange(paramIdx, kSourcePlugin, kNoSampleOffset);
}

int IPlugAPIBase::DrainHostNotifications(IHostNotifications& host)
{
  int told = 0;
  HostNotification edit;
  while (audioThreadEdits.Pop(edit))
  {
    host.ParameterEdited(edit.paramIdx, edit.normalized);
    ++told;
  }
  for (int i = 0; i < NParams(); ++i)
  {
    if (editsDropped[static_cast<std::size_t>(i)].exchange(false, std::memory_order_acquire))
    {
      host.ParameterEdited(i, NormalizedValue(*ParamAt(i)));
      ++told;
    }
  }
  return told;
}

int IPlugAPIBase::DrainHostNotifications()
{
  struct Nobody : IHostNotifications
  {
    void ParameterEdited(int, double) override {}
  } nobody;
  return DrainHostNotifications(hostNotifications ? *hostNotifications : nobody);
}

} // namespace iplug
