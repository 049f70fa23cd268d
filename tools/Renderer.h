#pragma once

#include "tools/ParameterSetting.h"

#include <functional>
#include <vector>

class TarvikX8VBusCompressor;

// Levels of one channel over a whole render.
struct ChannelLevels
{
  double peak = 0.0;
  double sumOfSquares = 0.0;
};

struct RenderStats
{
  std::vector<ChannelLevels> input;
  std::vector<ChannelLevels> output;
  long long frames = 0;
  double largestGainReductionDb = 0.0;
  int oversamplingFactor = 1;
  double seconds = 0.0; // time spent in the plug-in's block processing
};

// Drives the plug-in as the framework does: set-up and reset with the rate and the block size, the
// settings as host automation before the first block, then the blocks with the transport running.
// The host's parameter notifications are drained after every block, as the main thread would, and the
// framework's idle timer ticks once per period of rendered audio, as it would while the host plays in
// real time (a render gives the same result however fast the machine is).
class Renderer
{
public:
  Renderer(TarvikX8VBusCompressor& plugin, int sampleRate, int channels, int blockSize,
           const std::vector<ParameterSetting>& settings);

  // Processes frames frames of channels (1 or 2 vectors) in place and adds them to the statistics.
  void Process(std::vector<std::vector<double>>& channels, int frames);

  const RenderStats& Stats() const { return stats; }

private:
  TarvikX8VBusCompressor& plugin;
  int blockSize;
  std::vector<double> unconnected; // the second working buffer of a mono render
  long long idlePeriodFrames;
  long long framesSinceIdle = 0;
  RenderStats stats;
};
