#pragma once

#include <vector>

namespace iplug
{

// One channel configuration as its buses: the channel count of each input bus and each output bus,
// the main bus first.
struct IOConfig
{
  std::vector<int> inputBuses;
  std::vector<int> outputBuses;

  int NInputChannels() const;
  int NOutputChannels() const;
  bool operator==(const IOConfig&) const = default;
};

// One channel configuration as its channel totals: so many input channels to so many output channels.
struct ChannelIO
{
  int inputs;
  int outputs;

  bool operator==(const ChannelIO&) const = default;
};

// Parses a channel I/O text: configurations separated by white space, each "inputs-outputs", each side
// one or more bus channel counts separated by '.', or "0" for no bus on that side ("1-1 2-2" is mono
// to mono and stereo to stereo; "2.1-2" has a second, mono, input bus). Counts have at most three
// digits. A malformed configuration is skipped; the others keep their order.
std::vector<IOConfig> ParseChannelIOConfigs(const char* text);

// The same configurations as channel totals.
std::vector<ChannelIO> ParseChannelIO(const char* text);

} // namespace iplug
