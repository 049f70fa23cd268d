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
  // The plug-in asks the host to give its editor this size, in pixels.
  virtual void EditorResizeRequested(int width, int height) { (void)width, (void)height; }
};

// The part of a plug-in that talks to the host: parameter changes the plug-in makes itself, and idle.
class IPlugAPIBase : public IPluginBase
{
public:
  using IPluginBase::IPluginBase;

  // Main thread: runs on every tick of the framework's idle timer.
  virtual void HandleIdle();

  // Main thread, before processing starts: who hears about the plug-in's own parameter changes; may
  // stay unset (nobody is told).
  void SetHostNotifications(IHostNotifications* host) { hostNotifications = host; }

  // Any thread. ApplyNormalized, then the host is told, then HandleParamChange (index, source
  // plug-in, no sample offset) runs on this thread before the call returns.
  void SetParamAndNotifyHost(int paramIdx, double normalized);

  // Main thread. The page asks for a new editor size (page pixels): the Windows builds scale it by the
  // editor's display scale, and the host is asked for the size; the VST3 builds ask only when the size
  // differs from the one last recorded, and record it.
  void ResizeEditorFromPage(int width, int height);
  // The editor's display scale: the parent window's DPI over 96, or 1 where there is no per-window DPI
  // (always here).
  float EditorDisplayScale() const { return 1.0f; }

private:
  IHostNotifications* hostNotifications = nullptr;
};

} // namespace iplug
