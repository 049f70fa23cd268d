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

void IPlugVST3::SetHostBypassed(bool bypassed)
{
  SetParamValue(hostBypassParam, bypassed ? 1.0 : 0.0);
  SetBypassed(bypassed);
}

bool IPlugVST3::SerializeState(IByteChunk& stream) const
{
  IByteChunk chunk;
  if (!WriteState(chunk))
    return false;
  stream.PutBytes(chunk.Data(), chunk.Size());
  const int32_t bypass = HostBypassed() ? 1 : 0;
  stream.Put(bypass);
  return true;
}

int IPlugVST3::UnserializeState(const IByteChunk& stream, int startPos)
{
  const int pos = ReadState(stream, startPos);
  int32_t bypass = 0;
  const int end = stream.Get(&bypass, pos); // -1 for a negative position or fewer than 4 bytes left
  if (end < 0)
    return -1;
  SetHostBypassed(bypass != 0);
  OnRestoreState();
  return end;
}

} // namespace iplug
