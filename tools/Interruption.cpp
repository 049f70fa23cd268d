#include "tools/Interruption.h"

#include <csignal>
#include <iterator>

namespace
{
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
volatile std::sig_atomic_t noted = 0;
struct sigaction previous[std::size(kSignals)];

// Whatever thread the signal interrupts: only notes the signal (async-signal-safe).
extern "C" void Note(int signal)
{
  noted = signal;
}
} // namespace

InterruptionWatch::InterruptionWatch()
{
  for (std::size_t i = 0; i < std::size(kSignals); ++i)
  {
    sigaction(kSignals[i], nullptr, &previous[i]);
    if (previous[i].sa_handler == SIG_IGN)
      continue;
    struct sigaction action = {};
    action.sa_handler = Note;
    action.sa_flags = SA_RESTART; // the file writes under way carry on; the render stops at its next block
    sigemptyset(&action.sa_mask);
    sigaction(kSignals[i], &action, nullptr);
  }
}

InterruptionWatch::~InterruptionWatch()
{
  for (std::size_t i = 0; i < std::size(kSignals); ++i)
    sigaction(kSignals[i], &previous[i], nullptr);
}

bool InterruptionWatch::Interrupted()
{
  return noted != 0;
}

void EndByInterruptingSignal()
{
  const int signal = noted;
  if (signal == 0)
    return;
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}
