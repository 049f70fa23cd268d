#pragma once

#include "platform/iplug/HostNotificationQueue.h"
#include "platform/iplug/IPlugConstants.h"
#include "platform/iplug/IPlugPluginBase.h"
#include "platform/iplug/Timer.h"

#include <memory>
#include <string>

namespace iplug
{

// The period of the framework's idle timer: a window-less system timer of the creating thread in the
// Windows builds, a timer on the main run loop in the macOS build.
#if defined(TARVIK_FLAVOUR_MAC_VST3)
inline constexpr int kIdleTimerMs = 20;
#else
inline constexpr int kIdleTimerMs = 50;
#endif

// What the plug-in tells its host. The format wrappers implement it towards their SDKs; tests record it.
class IHostNotifications
{
public:
  virtual ~IHostNotifications() = default;
  // One edit of a parameter, with no gesture around it (VST3: the parameter identifier is its index).
  virtual void ParameterEdited(int paramIdx, double normalized) = 0;
  // The user starts or ends changing a parameter on the editor.
  virtual void ParameterGestureBegan(int paramIdx) { (void)paramIdx; }
  virtual void ParameterGestureEnded(int paramIdx) { (void)paramIdx; }
  // The editor asks for the host's context menu of a parameter (none when negative) at x, y.
  virtual void ContextMenuRequested(int paramIdx, int x, int y) { (void)paramIdx, (void)x, (void)y; }

  // The plug-in asks the host to give its editor this size, in pixels.
  virtual void EditorResizeRequested(int width, int height) { (void)width, (void)height; }
};

// The part of a plug-in that talks to the host: parameter changes the plug-in makes itself, and idle.
class IPlugAPIBase : public IPluginBase
{
public:
  IPlugAPIBase(const InstanceInfo& info, const Config& config);
  ~IPlugAPIBase() override;

  // Main thread: runs on every tick of the framework's idle timer, after the framework's own queued work.
  virtual void HandleIdle();

  // The framework's idle timer, created with the object on the thread that constructs it (the main
  // thread) and stopped with it. Each tick tells the host the audio thread's queued edits
  // (DrainHostNotifications), then runs HandleIdle. The host's loop on that thread runs it through
  // Timer::RunDueTimers; tests tick it directly.
  Timer& IdleTimer() { return *idleTimer; }
  // Main thread: one tick of the idle timer now; nothing once the timer is stopped.
  void OnMainThreadTick() { idleTimer->Tick(); }
  // Any thread: the idle timer never ticks again; a tick running on another thread is waited for. The
  // plug-in's destructor calls it first, so that no tick reaches a half-destroyed object.
  void StopIdleTimer() { idleTimer->Stop(); }

  // Main thread: a state restore that the format's framing accepted has ended. The host-visible values
  // follow the parameters again, and the framework's own answer sends every value to the page.
  virtual void OnRestoreState();

  // Main thread, before processing starts: who hears about the plug-in's own parameter changes; may
  // stay unset (nobody is told).
  void SetHostNotifications(IHostNotifications* host) { hostNotifications = host; }

  // Any thread. ApplyNormalized, then the host is told (InformHostOfParamChange), then the value is taken
  // and HandleParamChange (index, source plug-in, sampleOffset) runs on this thread before the call
  // returns.
  void SetParamAndNotifyHost(int paramIdx, double normalized, int sampleOffset = kNoSampleOffset);

  // Any thread: tells the host that the plug-in changed a parameter to this normalised value, and nothing
  // else. On the audio thread (OnAudioThread) the edit goes with the block being processed, at
  // sampleOffset (a negative offset counts as the block's start), when the format can carry it there;
  // otherwise through a queue (no lock, no allocation) that the main thread drains on its idle tick. On
  // any other thread the host is told at once. Each edit reaches the host once.
  void InformHostOfParamChange(int paramIdx, double normalized, int sampleOffset = kNoSampleOffset);

  // Main thread. Tells host, in order, every edit the audio thread queued since the last drain. Edits
  // that found the queue full are not lost: each such parameter is told once more, with its value as it
  // stands now, after the queued ones. Returns the number of edits told.
  int DrainHostNotifications(IHostNotifications& host);
  // Main thread. The same towards the host set with SetHostNotifications (when none is set the queue is
  // emptied all the same).
  int DrainHostNotifications();

  // The editor's entries (main thread): a page change goes the way of SetParamAndNotifyHost; gestures and
  // context-menu requests go to the host; a tagged message goes to HandleUIMessage.
  void SetParameterFromPage(int paramIdx, double normalized) override;
  void BeginParameterGestureFromPage(int paramIdx) override;
  void EndParameterGestureFromPage(int paramIdx) override;
  void SendTaggedMessageFromPage(int msgTag, int ctrlTag, int dataSize, const void* data) override;
  void RequestContextMenuFromPage(int paramIdx, float x, float y, float dpr) override;

  // Main thread. The name of the host track that holds the plug-in, in UTF-8; empty when the host gave
  // none. Set by the format wrapper (or a test host).
  const std::string& TrackName() const { return trackName; }
  void SetTrackName(std::string name) { trackName = std::move(name); }

  // Main thread. The page asks for a new editor size (page pixels): the Windows builds scale it by the
  // editor's display scale, and the host is asked for the size; the VST3 builds ask only when the size
  // differs from the one last recorded, and record it.
  void ResizeEditorFromPage(int width, int height);
  // The editor's display scale: the parent window's DPI over 96, or 1 where there is no per-window DPI
  // (always here).
  float EditorDisplayScale() const { return 1.0f; }

protected:
  // Any thread: whether the calling thread is the audio thread as the format tells it (VST3: the thread
  // inside the process call now; AAX: the thread that ran the last ProcessBuffers call).
  virtual bool OnAudioThread() const { return false; }

  // Any thread: whether the host sets paramIdx itself among the changes that the calling thread is
  // applying now (VST3: the input parameter changes of a block, all of which are known before the first is
  // applied); false on every other thread and at any other time. The host's value is then the
  // parameter's, whatever the plug-in would derive for it from another of those changes, and in whatever
  // order the host put them.
  virtual bool HostSetsAlongside(int paramIdx) const
  {
    (void)paramIdx;
    return false;
  }

  // Audio thread: hands one of the plug-in's edits to the host with the block being processed, at
  // sampleOffset frames into the plug-in's current block. False when the format has no such way now (no
  // block in progress, or the host gave no room for it); the edit is then queued for the idle tick.
  virtual bool InformHostWithinBlock(int paramIdx, double normalized, int sampleOffset)
  {
    (void)paramIdx, (void)normalized, (void)sampleOffset;
    return false;
  }

  // Audio thread (the host's automation inside the process call): the host changed a parameter; the
  // page is sent its value on the next idle tick, before the idle hook runs. No lock, no allocation.
  void QueueHostValueForEditor(int paramIdx);

private:
  void OnIdleTimer();
  // Main thread: sends the page every queued host change, oldest first; a parameter whose change found
  // the queue full is sent once more with its value as it stands now.
  void SendHostValuesToEditor();

  IHostNotifications* hostNotifications = nullptr;
  // The audio thread's own edits on their way to the host.
  ParamChangeQueue audioThreadEdits;
  // The host's changes on their way to the page.
  ParamChangeQueue hostValuesForEditor;
  std::string trackName;
  // Last member: created once the rest of the object stands, destroyed (stopped) first.
  std::unique_ptr<Timer> idleTimer;
};

} // namespace iplug
