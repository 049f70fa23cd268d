/*
 * Forwards the AAX host's parameter sets and state chunks to the shared base: host values go in
 * without a sample offset, and state goes through WriteState and ReadState.
 */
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
  ApplyHostValue(paramIdx, normalized, kNoSampleOffset);
}

bool IPlugAAX::SerializeState(IByteChunk& chunk) const
{
  return WriteState(chunk);
}

int IPlugAAX::UnserializeState(const IByteChunk& chunk, int startPos)
{
  const int pos = ReadState(chunk, startPos);
  // Runs even when the read fails.
  OnRestoreState();
  return pos;
}

} // namespace iplug
