#pragma once

// Ctrl-C (SIGINT), SIGTERM and SIGHUP while a render writes its output. The handler only notes the
// signal; the render looks between blocks, stops and removes what it wrote, and the program then ends
// by the signal it got, as it would have without the handler. A signal the program was started with
// ignored (nohup, a background job) stays ignored.
class InterruptionWatch
{
public:
  // Main thread. Installs the handler.
  InterruptionWatch();
  // Main thread. Puts back what was there before.
  ~InterruptionWatch();
  InterruptionWatch(const InterruptionWatch&) = delete;
  InterruptionWatch& operator=(const InterruptionWatch&) = delete;

  // Any thread. Whether one of the signals came.
  static bool Interrupted();
};

// Main thread, after everything a render made is cleaned up: ends the program by the signal that came
// during the render, with the signal's default action; returns when none came.
void EndByInterruptingSignal();
