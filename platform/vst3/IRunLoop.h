#pragma once

// The host's run loop on Linux: the one way a VST 3 host on this OS gives a plug-in time on its main
// thread. Hosts hand it out through the frame of a plug-in view and, many of them, on a queryInterface of
// the host context given to initialize. The plug-in registers its own handler objects; the host calls
// them back on its main thread, a timer at (about) its interval, an event handler when its file
// descriptor is readable. Handlers stay the plug-in's: it unregisters them before they go.

#include "platform/vst3/FUnknown.h"

namespace Steinberg::Linux
{
using FileDescriptor = int;
using TimerInterval = uint64; // milliseconds

// Main thread: the file descriptor a handler was registered for has data.
class IEventHandler : public FUnknown
{
public:
  virtual void PLUGIN_API onFDIsSet(FileDescriptor fd) = 0;

  static constexpr FUID iid{0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983};
};

// Main thread: the interval a handler was registered with has passed.
class ITimerHandler : public FUnknown
{
public:
  virtual void PLUGIN_API onTimer() = 0;

  static constexpr FUID iid{0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9};
};

// Main thread, all four.
class IRunLoop : public FUnknown
{
public:
  virtual tresult PLUGIN_API registerEventHandler(IEventHandler* handler, FileDescriptor fd) = 0;
  virtual tresult PLUGIN_API unregisterEventHandler(IEventHandler* handler) = 0;
  virtual tresult PLUGIN_API registerTimer(ITimerHandler* handler, TimerInterval milliseconds) = 0;
  virtual tresult PLUGIN_API unregisterTimer(ITimerHandler* handler) = 0;

  static constexpr FUID iid{0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389};
};

// Interfaces hold nothing but their table of methods.
static_assert(sizeof(IEventHandler) == sizeof(void*));
static_assert(sizeof(ITimerHandler) == sizeof(void*));
static_assert(sizeof(IRunLoop) == sizeof(void*));
static_assert(sizeof(TimerInterval) == 8);
} // namespace Steinberg::Linux
