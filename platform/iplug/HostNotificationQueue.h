#pragma once

#include <array>
#include <atomic>
#include <cstdint>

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

} // namespace iplug
