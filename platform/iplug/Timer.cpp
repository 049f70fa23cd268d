#include "platform/iplug/Timer.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

namespace iplug
{
namespace
{

// Every live timer of the process; each thread's loop ticks only its own. One mutex guards the list and
// the timers' tick state, so that stopping a timer and ticking it never overlap.
struct Registry
{
  std::mutex mutex;
  std::condition_variable tickEnded;
  std::vector<Timer*> timers;
  std::uint64_t nextSerial = 1;
};

Registry& TheRegistry()
{
  static Registry registry;
  return registry;
}

std::int64_t NowNs()
{
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

} // namespace

Timer::Timer(Callback cb, int period)
    : callback(std::move(cb)), periodMs(std::max(1, period)), owner(std::this_thread::get_id()), lastTickNs(NowNs())
{
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  serial = r.nextSerial++;
  r.timers.push_back(this);
}

Timer::~Timer()
{
  Stop();
}

bool Timer::Stopped() const
{
  std::lock_guard lock(TheRegistry().mutex);
  return stopped;
}

void Timer::Stop()
{
  Registry& r = TheRegistry();
  std::unique_lock lock(r.mutex);
  if (!stopped)
  {
    stopped = true;
    r.timers.erase(std::remove(r.timers.begin(), r.timers.end(), this), r.timers.end());
  }
  const auto self = std::this_thread::get_id();
  r.tickEnded.wait(lock, [&] { return tickingOn == std::thread::id{} || tickingOn == self; });
}

bool Timer::BeginTickLocked()
{
  if (stopped || tickingOn != std::thread::id{})
    return false;
  tickingOn = std::this_thread::get_id();
  lastTickNs = NowNs();
  return true;
}

void Timer::RunTick()
{
  if (callback)
    callback();
  Registry& r = TheRegistry();
  {
    std::lock_guard lock(r.mutex);
    tickingOn = std::thread::id{};
  }
  r.tickEnded.notify_all();
}

void Timer::Tick()
{
  {
    std::lock_guard lock(TheRegistry().mutex);
    if (!BeginTickLocked())
      return;
  }
  RunTick();
}

int Timer::RunDueTimers()
{
  Registry& r = TheRegistry();
  const auto self = std::this_thread::get_id();
  std::vector<std::pair<Timer*, std::uint64_t>> due;
  {
    std::lock_guard lock(r.mutex);
    const std::int64_t now = NowNs();
    for (Timer* timer : r.timers)
    {
      if (timer->owner == self && now - timer->lastTickNs >= std::int64_t{timer->periodMs} * 1000000)
        due.emplace_back(timer, timer->serial);
    }
  }
  int ticked = 0;
  for (const auto& [timer, serial] : due)
  {
    {
      // An earlier callback may have destroyed a timer of this thread (and a new one may sit at its
      // address), or another thread may be destroying it. Once the tick has begun, Stop waits for it.
      std::lock_guard lock(r.mutex);
      const bool alive = std::find(r.timers.begin(), r.timers.end(), timer) != r.timers.end();
      if (!alive || timer->serial != serial || !timer->BeginTickLocked())
        continue;
    }
    timer->RunTick();
    ++ticked;
  }
  return ticked;
}

} // namespace iplug
