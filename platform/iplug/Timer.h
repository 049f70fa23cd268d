#pragma once

#include <cstdint>
#include <functional>
#include <thread>

namespace iplug
{

// A repeating timer of the thread that creates it, as a window-less system timer (Windows) or a timer on
// the main run loop (macOS) is: its callback only ever runs on that thread, from the thread's own loop
// (RunDueTimers) or from a direct Tick. Once stopped (at the latest when destroyed) it never runs again.
class Timer
{
public:
  using Callback = std::function<void()>;

  // The creating thread owns the timer; its first tick falls due one period after creation.
  Timer(Callback callback, int periodMs);
  // Any thread: stops the timer (see Stop).
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  int PeriodMs() const { return periodMs; }
  std::thread::id Owner() const { return owner; }
  bool Stopped() const;

  // Owning thread: runs the callback now, as a tick of the timer does, and starts a new period. Does
  // nothing once the timer is stopped or while its callback is already running (a nested loop).
  void Tick();

  // Any thread. After it returns the callback never starts again; a tick running on another thread is
  // waited for. A callback may stop (not destroy) its own timer.
  void Stop();

  // The owning thread's loop: ticks every timer of the calling thread whose period has elapsed since its
  // last tick. A callback may stop or destroy other timers of the thread. Returns how many ticked.
  static int RunDueTimers();

private:
  // With the registry's mutex held: marks the tick as running on this thread; false when the timer is
  // stopped or already ticking.
  bool BeginTickLocked();
  // Runs the callback of a begun tick and ends it.
  void RunTick();

  Callback callback;
  int periodMs;
  std::thread::id owner;
  std::uint64_t serial;
  // The following are guarded by the registry's mutex.
  bool stopped = false;
  std::thread::id tickingOn; // the thread inside the callback, or none
  std::int64_t lastTickNs;
};

} // namespace iplug
