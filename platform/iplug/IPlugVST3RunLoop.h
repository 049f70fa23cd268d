#pragma once

// The idle timer of the VST3 builds on a host's run loop. On Linux a host gives a plug-in time on its
// main thread only through its run loop, which it hands out on a queryInterface of the context given to
// initialize. The link registers a timer handler of its own with that run loop; each of the host's calls
// ticks the framework's idle timer.

#include "platform/vst3/IRunLoop.h"

namespace iplug
{
class IPlugAPIBase;

class IPlugVST3RunLoop
{
public:
  IPlugVST3RunLoop() = default;
  // Main thread: unregisters the timer when it is still registered.
  ~IPlugVST3RunLoop();
  IPlugVST3RunLoop(const IPlugVST3RunLoop&) = delete;
  IPlugVST3RunLoop& operator=(const IPlugVST3RunLoop&) = delete;

  // Main thread. Asks the host context for its run loop and registers a timer of periodMs that ticks the
  // plug-in's idle timer. False, with nothing held, when the host has no run loop or refuses the timer.
  bool Start(Steinberg::FUnknown* context, IPlugAPIBase& plugin, int periodMs);
  // Main thread. Unregisters the timer and lets go of the run loop; the plug-in is never ticked through
  // this link again, even by a host that keeps the handler or calls it late. Nothing when not started.
  void Stop();

private:
  class TimerHandler;

  Steinberg::Linux::IRunLoop* runLoop = nullptr;
  TimerHandler* handler = nullptr;
};
} // namespace iplug
