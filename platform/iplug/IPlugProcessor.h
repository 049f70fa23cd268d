#pragma once

#include "platform/iplug/ChannelIO.h"
#include "platform/iplug/IPlugConfig.h"

#include <vector>

namespace iplug
{

// The processing side of a plug-in: what the audio thread calls and the host's processing context.
class IPlugProcessor
{
public:
  explicit IPlugProcessor(const Config& config);
  virtual ~IPlugProcessor();

  // Audio thread. Processes nFrames in place; the framework's own answer copies input to output.
  virtual void ProcessBlock(double** inputs, double** outputs, int nFrames);
  // Audio thread, or main thread while the host sets up processing (VST3): the processing context
  // changed.
  virtual void HandleReset();

  double SampleRate() const { return sampleRate; }
  int BlockSize() const { return blockSize; }
  int ConnectedInputCount() const { return connectedInputs; }
  bool TransportIsRunning() const { return transportRunning; }
  const std::vector<ChannelIO>& ChannelIOs() const { return channelIOs; }
  int MaxOutputChannels() const;

  // Thread of ProcessBlock and HandleReset: set by the format wrapper (or a test host) before it calls
  // either.
  void SetSampleRate(double rate) { sampleRate = rate; }
  void SetBlockSize(int frames) { blockSize = frames; }
  void SetConnectedInputCount(int count) { connectedInputs = count; }
  void SetTransportIsRunning(bool running) { transportRunning = running; }

private:
  // The framework's rate until the host sets one.
  double sampleRate = 44100.0;
  int blockSize = 0;
  int connectedInputs = 0;
  bool transportRunning = false;
  std::vector<ChannelIO> channelIOs;
};

} // namespace iplug
