/*
 * Keeps the host's processing context and the default audio path: ProcessBuffers marks the thread,
 * then runs the plug-in's ProcessBlock or, under bypass, the base copy of inputs to outputs.
 */
#include "platform/iplug/IPlugProcessor.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

namespace iplug
{

EHost HostFromName(const char* hostName)
{
  // A null name counts as empty; the match ignores case.
  std::string lower(hostName ? hostName : "");
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.find("logic") != std::string::npos ? kHostLogic : kHostUnknown;
}

IPlugProcessor::IPlugProcessor(const Config& config) : channelIOs(ParseChannelIO(config.channelIOStr)) {}

IPlugProcessor::~IPlugProcessor() = default;

void IPlugProcessor::ProcessBlock(double** inputs, double** outputs, int nFrames)
{
  if (!inputs || !outputs || nFrames <= 0)
    return;
  for (int c = 0; c < MaxOutputChannels(); ++c)
  {
    // Null channels are skipped, in-place channels need no copy; both arrays must hold
    // MaxOutputChannels pointers.
    if (inputs[c] && outputs[c] && inputs[c] != outputs[c])
      std::memmove(outputs[c], inputs[c], static_cast<std::size_t>(nFrames) * sizeof(double));
  }
}

void IPlugProcessor::ProcessBuffers(double** inputs, double** outputs, int nFrames)
{
  MarkAudioThread();
  const ProcessingCallScope processing(*this);
  if (GetBypassed())
    IPlugProcessor::ProcessBlock(inputs, outputs, nFrames);
  else
    ProcessBlock(inputs, outputs, nFrames);
}

bool IPlugProcessor::AcceptsSampleRate(double rate) const
{
  return std::isfinite(rate) && rate > 0.0;
}

void IPlugProcessor::HandleReset() {}

void IPlugProcessor::HandleClear() {}

int IPlugProcessor::MaxOutputChannels() const
{
  // Zero for an empty channel-IO list, when the bypass copy does nothing.
  int channels = 0;
  for (const auto& io : channelIOs)
    channels = std::max(channels, io.outputs);
  return channels;
}

} // namespace iplug
