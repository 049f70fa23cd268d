#pragma once

#include <atomic>
#include <cstddef>
#include <limits>
#include <memory>

namespace iplug
{

// The value of each parameter that the plug-in last took: the one its hook last ran for, or one the
// plug-in stored itself without its hook. It is what the processing works with, and what a host's value
// is judged against: a host may write a value through the controller, into the parameter itself, before
// it sends the value with a block.
//
// The thread that applies the host's values (one at a time) takes each before the parameter is stored,
// and other threads take a parameter's value after storing it. While the host's value of a parameter is
// on its way, another thread's take of that parameter gives way to it, as the newer one: otherwise it
// could take the value just before the host's and make the host's next value look like one sent again.
// Nothing here locks, waits or allocates after construction. Until a parameter's value is first taken,
// no value the host sends is the one taken.
class TakenValues
{
public:
  static_assert(std::atomic<double>::is_always_lock_free, "the audio thread takes values");

  explicit TakenValues(int count)
      : size(count > 0 ? static_cast<std::size_t>(count) : 0),
        values(std::make_unique<std::atomic<double>[]>(size))
  {
    for (std::size_t i = 0; i < size; ++i)
      values[i].store(std::numeric_limits<double>::quiet_NaN());
  }

  // Any thread: NaN for a parameter whose value was never taken, 0 for an index outside the parameters.
  double Get(int paramIdx) const
  {
    return Holds(paramIdx) ? values[static_cast<std::size_t>(paramIdx)].load() : 0.0;
  }

  // Any thread, outside a host take of its own: value, which the caller read from the parameter after
  // storing it, is taken, unless the host's value of that parameter is being taken meanwhile.
  template <typename ReadValue> void Take(int paramIdx, ReadValue&& readValue)
  {
    if (!Holds(paramIdx))
      return;
    std::atomic<double>& taken = values[static_cast<std::size_t>(paramIdx)];
    double before = taken.load();
    if (hostTaking.load() == paramIdx)
      return;
    // A host take that starts after the check above changes the taken value, and the exchange below then
    // finds another value than before and leaves the host's.
    taken.compare_exchange_strong(before, readValue());
  }

  // The host's thread: plain, the value the parameter will hold, is taken before it is stored. Returns
  // whether it is the value taken before. HostValueStored ends the take.
  bool TakeHostValue(int paramIdx, double plain)
  {
    if (!Holds(paramIdx))
      return false;
    hostTaking.store(paramIdx);
    return values[static_cast<std::size_t>(paramIdx)].exchange(plain) == plain;
  }
  void HostValueStored() { hostTaking.store(-1); }

private:
  bool Holds(int paramIdx) const { return paramIdx >= 0 && static_cast<std::size_t>(paramIdx) < size; }

  std::size_t size;
  std::unique_ptr<std::atomic<double>[]> values;
  // The parameter whose host value is being taken and stored, or -1.
  std::atomic<int> hostTaking{-1};
};

} // namespace iplug
