#include "platform/iplug/IPlugProcessor.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>

namespace iplug
{

std::vector<ChannelIO> ParseChannelIO(const char* text)
{
  std::vector<ChannelIO> result;
  std::istringstream words(text ? text : "");
  std::string word;
  while (words >> word)
  {
    const auto dash = word.find('-');
    if (dash == std::string::npos || dash == 0 || dash + 1 == word.size())
      continue;
    const std::string in = word.substr(0, dash);
    const std::string out = word.substr(dash + 1);
    const auto isNumber = [](const std::string& s)
    { return s.size() <= 3 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }); };
    if (isNumber(in) && isNumber(out))
      result.push_back({std::stoi(in), std::stoi(out)});
  }
  return result;
}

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
