#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace iplug
{

// One parameter edit for the host: the parameter's index and its new normalised value.
struct HostNotification
{
  int paramIdx = 0;
  double normalized = 0.0;
};

// The audio thread's parameter edits on their way to the main thread, which tells the host. Bounded, one
// producer (the audio thread) and one consumer (the main thread); neither side locks, waits or allocates.
class HostNotificationQueue
{
public:
  static constexpr std::uint32_t kCapacity = 256;
  static_assert((kCapacity & (kCapacity - 1)) == 0, "the indices wrap by masking");

  // Audio thread. False when the queue is full (the edit is not stored).
  bool Push(const HostNotification& edit) noexcept
  {
    const std::uint32_t t = tail.load(std::memory_order_relaxed);
    if (t - head.load(std::memory_order_acquire) == kCapacity)
      return false;
    slots[t & (kCapacity - 1)] = edit;
    tail.store(t + 1, std::memory_order_release);
    return true;
  }

  // Main thread. False when the queue is empty.
  bool Pop(HostNotification& edit) noexcept
  {
    const std::uint32_t h = head.load(std::memory_order_relaxed);
    if (h == tail.load(std::memory_order_acquire))
      return false;
    edit = slots[h & (kCapacity - 1)];
    head.store(h + 1, std::memory_order_release);
    return true;
  }

private:
  std::array<HostNotification, kCapacity> slots{};
  alignas(64) std::atomic<std::uint32_t> head{0}; // written by the consumer only
  alignas(64) std::atomic<std::uint32_t> tail{0}; // written by the producer only
};

// Parameter changes from the audio thread to the main thread, none of them lost: a change that finds the
// queue full marks its parameter instead, and the drain passes each marked parameter on once more, with
// its value as it stands then, after the queued changes. Neither side locks, waits or allocates.
class ParamChangeQueue
{
public:
  // Main thread: room for a mark per parameter.
  explicit ParamChangeQueue(int nParams)
      : paramCount(nParams > 0 ? nParams : 0),
        dropped(std::make_unique<std::atomic<bool>[]>(static_cast<std::size_t>(paramCount)))
  {
  }

  // Audio thread. A parameter index outside the range is ignored.
  void Push(int paramIdx, double normalized) noexcept
  {
    if (paramIdx < 0 || paramIdx >= paramCount)
      return;
    if (!queue.Push({paramIdx, normalized}))
      dropped[static_cast<std::size_t>(paramIdx)].store(true, std::memory_order_release);
  }

  // Main thread. pass(paramIdx, normalized) for every queued change, oldest first, then
  // pass(paramIdx, current(paramIdx)) for every marked parameter in index order. Returns how many passed.
  template <typename Pass, typename Current> int Drain(Pass&& pass, Current&& current)
  {
    int passed = 0;
    HostNotification change;
    while (queue.Pop(change))
    {
      pass(change.paramIdx, change.normalized);
      ++passed;
    }
    for (int i = 0; i < paramCount; ++i)
    {
      if (dropped[static_cast<std::size_t>(i)].exchange(false, std::memory_order_acquire))
      {
        pass(i, current(i));
        ++passed;
      }
    }
    return passed;
  }

private:
  HostNotificationQueue queue;
  int paramCount;
  std::unique_ptr<std::atomic<bool>[]> dropped;
};

} // namespace iplug
