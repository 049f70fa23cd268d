#pragma once

#include "platform/vst3/Vst/IAudioProcessor.h"
#include "tools/ParameterSetting.h"
#include "tools/vst3host/HostObjects.h"

#include <string>
#include <tuple>
#include <vector>

namespace tarvik
{
class IRenderReport;
}
namespace tarvik::vst3host
{
class Vst3Plugin;
}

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
  // What the plug-in reports of its work (this system's own plug-in does; others report nothing): the
  // largest reduction of any sample, not only of the samples that end blocks; the factor it ran (or, with
  // nothing rendered, set itself up for) and the delay it really has at that factor, in frames.
  bool reported = false;
  double largestGainReductionDb = 0.0;
  int oversamplingFactor = 0;
  double realDelayFrames = 0.0;
  // The delay the plug-in reports to hosts, in frames.
  long long delayFrames = 0;
  int sampleBits = 64;
  double seconds = 0.0; // time spent in the plug-in's process calls
};

// The host's buffers of one sample size, per bus and channel, and the bus records a process call hands
// over, pointing into them: made once at the start, as the buffers never move. The extra buses of a
// plug-in get silence and a place to write.
template <class Sample> struct HostBuses
{
  std::vector<std::vector<std::vector<Sample>>> samples;
  std::vector<std::vector<Sample*>> pointers;
  std::vector<Steinberg::Vst::AudioBusBuffers> records;
};
// One direction's buses in either sample size; a render uses one of them and the other stays empty.
using HostBuffers = std::tuple<HostBuses<float>, HostBuses<double>>;

// Drives a plug-in as a VST 3 host does: buses for the file's channels, the processing set-up with the
// file's rate and the block size, activation and processing on, the settings as host automation in the
// first block (through the block's parameter changes, and told to the controller as hosts do), then the
// blocks on the host's own buffers in the chosen sample size with the transport running; processing off
// and deactivation at the end. Between blocks the host's run loop runs on the same thread, its clock at
// the rendered audio's time: a plug-in's timers (this plug-in's idle timer among them) fire once per
// period of rendered audio, as they would while the host plays in real time.
class Renderer
{
public:
  Renderer(tarvik::vst3host::Vst3Plugin& plugin, int sampleRate, int channels, int blockSize, int sampleBits,
           const std::vector<ParameterSetting>& settings);
  ~Renderer();

  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Starts processing; false with one line in error when the plug-in refuses.
  bool Start(std::string& error);
  // Processes frames frames of channels (1 or 2 vectors) in place and adds them to the statistics; false
  // with one line in error when the plug-in refuses a block.
  bool Process(std::vector<std::vector<double>>& channels, int frames, std::string& error);
  // Once the source is used up: processing stops, as a host stops it at the end, and the plug-in's set-up
  // is read into the statistics. With nothing rendered the settings reach the plug-in first, in a block of
  // no frames as hosts flush parameter changes, so that the set-up is the one the settings ask for.
  void Finish();

  const RenderStats& Stats() const { return stats; }

private:
  template <class Sample> bool ProcessBlock(std::vector<std::vector<double>>& channels, int offset, int frames);
  void FlushSettings();

  tarvik::vst3host::Vst3Plugin& plugin;
  double sampleRate;
  int channelCount;
  int blockSize;
  std::vector<ParameterSetting> pending;
  tarvik::IRenderReport* report = nullptr;
  long long position = 0;
  HostBuffers inputs, outputs;
  tarvik::vst3host::ParameterChanges changes;
  // Where the plug-in reports its own values (meters, for one) in a block; hosts always hand one over.
  tarvik::vst3host::ParameterChanges outputChanges;
  RenderStats stats;
};
