#pragma once

#include "platform/iplug/ChannelIO.h"
#include "platform/iplug/IPlugConfig.h"

#include <atomic>
#include <thread>
#include <vector>

namespace iplug
{

// The host identifiers the framework derives from the host's name (only those the plug-in tells apart).
enum EHost : int
{
  kHostUnknown = 0,
  kHostLogic = 21,
};

// The identifier of a host by its name: a name that contains "logic" (any letter case) is kHostLogic.
EHost HostFromName(const char* hostName);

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
  // Main thread, or the audio thread of a host that switches processing there; never during a block. The
  // host sets up, starts or stops processing (VST3: setupProcessing, setActive, setProcessing): what the
  // plug-in heard before must not sound in what it plays next. The framework's answer does nothing.
  virtual void HandleClear();

  // Any thread: whether the plug-in can process at this host rate. The framework refuses a set-up at any
  // other; its answer takes every finite positive rate.
  virtual bool AcceptsSampleRate(double rate) const;

  // Audio thread: the framework's entry for one block. Marks the calling thread as the audio thread, and
  // as the one in a processing call until it returns; while the framework's bypass is on it copies the
  // inputs to the outputs instead of calling ProcessBlock.
  void ProcessBuffers(double** inputs, double** outputs, int nFrames);

  double SampleRate() const { return sampleRate; }
  int BlockSize() const { return blockSize; }
  int ConnectedInputCount() const { return connectedInputs; }
  bool TransportIsRunning() const { return transportRunning; }
  EHost GetHost() const { return host; }
  // Any thread: the processor tail in samples that the framework reports to the host.
  int GetTailSize() const { return tailSize.load(std::memory_order_relaxed); }
  // Any thread: the framework's bypass state (the host's bypass parameter sets it).
  bool GetBypassed() const { return bypassedByHost.load(std::memory_order_relaxed); }
  const std::vector<ChannelIO>& ChannelIOs() const { return channelIOs; }
  int MaxOutputChannels() const;

  // Thread of ProcessBlock and HandleReset: set by the format wrapper (or a test host) before it calls
  // either.
  void SetSampleRate(double rate) { sampleRate = rate; }
  void SetBlockSize(int frames) { blockSize = frames; }
  void SetConnectedInputCount(int count) { connectedInputs = count; }
  void SetTransportIsRunning(bool running) { transportRunning = running; }
  // Main thread, before processing starts.
  void SetHost(const char* hostName) { host = HostFromName(hostName); }
  // Any thread.
  void SetBypassed(bool bypassed) { bypassedByHost.store(bypassed, std::memory_order_relaxed); }

  // Any thread: true on the thread that runs the current (or the last) ProcessBuffers call.
  bool IsAudioThread() const
  {
    return audioThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
  }
  // Any thread: true only on the thread that is inside a processing call of this object now
  // (ProcessBuffers, or a format's whole process call); a thread that processed before and has returned
  // gets false.
  bool InProcessingCall() const
  {
    return processingThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
  }

protected:
  // Audio thread: the calling thread is the one that processes.
  void MarkAudioThread() { audioThread.store(std::this_thread::get_id(), std::memory_order_relaxed); }

  // Audio thread: the calling thread is in a processing call while the scope lives. Scopes nest on one
  // thread (a format's process call around ProcessBuffers); the outermost one ends the mark. Another
  // thread only ever reads a thread id other than its own here, so no ordering is needed; the mark
  // neither locks nor allocates.
  class ProcessingCallScope
  {
  public:
    explicit ProcessingCallScope(IPlugProcessor& p) : processor(p), outermost(!p.InProcessingCall())
    {
      if (outermost)
        processor.processingThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    }
    ~ProcessingCallScope()
    {
      if (outermost)
        processor.processingThread.store(std::thread::id{}, std::memory_order_relaxed);
    }
    ProcessingCallScope(const ProcessingCallScope&) = delete;
    ProcessingCallScope& operator=(const ProcessingCallScope&) = delete;

  private:
    IPlugProcessor& processor;
    bool outermost;
  };
  // Any thread.
  void SetTailSize(int samples) { tailSize.store(samples, std::memory_order_relaxed); }

private:
  // The framework's rate until the host sets one.
  double sampleRate = 44100.0;
  int blockSize = 0;
  int connectedInputs = 0;
  bool transportRunning = false;
  EHost host = kHostUnknown;
  std::atomic<int> tailSize{0};
  std::atomic<bool> bypassedByHost{false};
  std::atomic<std::thread::id> audioThread{};
  // The thread in a processing call now; none between calls.
  std::atomic<std::thread::id> processingThread{};
  static_assert(std::atomic<std::thread::id>::is_always_lock_free, "the audio thread marks itself");
  std::vector<ChannelIO> channelIOs;
};

} // namespace iplug
