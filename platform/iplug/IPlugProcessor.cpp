#include "platform/iplug/IPlugProcessor.h"

#include <algorithm>
#include <cstring>

namespace iplug
{

IPlugProcessor::IPlugProcessor(const Config& config) : channelIOs(ParseChannelIO(config.channelIOStr)) {}

IPlugProcessor::~IPlugProcessor() = default;

void IPlugProcessor::ProcessBlock(double** inputs, double** outputs, int nFrames)
{
  if (!inputs || !outputs || nFrames <= 0)
    return;
  for (int c = 0; c < MaxOutputChannels(); ++c)
  {
    if (inputs[c] && outputs[c] && inputs[c] != outputs[c])
      std::memmove(outputs[c], inputs[c], static_cast<std::size_t>(nFrames) * sizeof(double));
  }
}

void IPlugProcessor::HandleReset() {}

int IPlugProcessor::MaxOutputChannels() const
{
  int channels = 0;
  for (const auto& io : channelIOs)
    channels = std::max(channels, io.outputs);
  return channels;
}

} // namespace iplug
