#pragma once

#include "platform/iplug/IPlugPluginBase.h"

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
  using IPluginBase::IPluginBase;

  // Main thread: runs on every tick of the framework's idle timer.
  virtual void HandleIdle();

  // Main thread: a state restore that the format's framing accepted has ended. The host-visible values
  // follow the parameters again and the page is sent every value; the framework's own answer is empty.
  virtual void OnRestoreState();

  // Main thread, before processing starts: who hears about the plug-in's own parameter changes; may
  // stay unset (nobody is told).
  void SetHostNotifications(IHostNotifications* host) { hostNotifications = host; }

  // Any thread. ApplyNormalized, then the host is told, then HandleParamChange (index, source
  // plug-in, no sample offset) runs on this thread before the call returns.
  void SetParamAndNotifyHost(int paramIdx, double normalized);

private:
  IHostNotifications* hostNotifications = nullptr;
};

} // namespace iplug
