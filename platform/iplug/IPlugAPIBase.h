#pragma once

#include "platform/iplug/HostNotificationQueue.h"
#include "platform/iplug/IPlugPluginBase.h"

#include <atomic>
#include <memory>

namespace iplug
{

// What the plug-in tells its host. The format wrappers implement it towards their SDKs; tests record it.
class IHostNotifications
{
public:
  virtual ~IHostNotifications() = default;
  // One edit of a parameter, with no gesture around it (VST3: the parameter identifier is its index).
  virtual void ParameterEdited(int paramIdx, double normalized) = 0;
};

// The part of a plug-in that talks to the host: parameter changes the plug-in makes itself, and idle.
class IPlugAPIBase : public IPluginBase
{
public:
  IPlugAPIBase(const InstanceInfo& info, const Config& config);
  ~IPlugAPIBase() override;

  // Main thread: runs on every tick of the framework's idle timer.
  virtual void HandleIdle();

  // Main thread: a state restore that the format's framing accepted has ended. The host-visible values
  // follow the parameters again and the page is sent every value; the framework's own answer is empty.
  virtual void OnRestoreState();

  // Main thread, before processing starts: who hears about the plug-in's own parameter changes; may
  // stay unset (nobody is told).
  void SetHostNotifications(IHostNotifications* host) { hostNotifications = host; }

  // Any thread. ApplyNormalized, then the host is told, then HandleParamChange (index, source
  // plug-in, no sample offset) runs on this thread before the call returns. On the audio thread the host
  // is told through a queue (no lock, no allocation) that the main thread drains; on any other thread
  // the host is told at once.
  void SetParamAndNotifyHost(int paramIdx, double normalized);

  // Main thread. Tells host, in order, every edit the audio thread queued since the last drain. Edits
  // that found the queue full are not lost: each such parameter is told once more, with its value as it
  // stands now, after the queued ones. Returns the number of edits told.
  int DrainHostNotifications(IHostNotifications& host);
  // Main thread. The same towards the host set with SetHostNotifications (when none is set the queue is
  // emptied all the same).
  int DrainHostNotifications();

protected:
  // Any thread: true on the thread that runs the framework's current (or last) process call.
  virtual bool OnAudioThread() const { return false; }

private:
  IHostNotifications* hostNotifications = nullptr;
  HostNotificationQueue audioThreadEdits;
  // One flag per parameter: an edit of it found the queue full.
  std::unique_ptr<std::atomic<bool>[]> editsDropped;
};

} // namespace iplug
