#pragma once

#include <atomic>
#include <bit>
#include <cstdint>

// Parameters whose new values the engine has still to take: marked by the parameter hook on any thread and
// taken by the audio thread at its next block, which then reads each marked parameter's value as it
// stands. A mark carries no value, so however many changes arrive between two blocks none is lost and no
// bound can overflow; the engine's settings therefore have one writer, the audio thread. Neither side
// locks, waits or allocates.
class PendingParams
{
public:
  static constexpr int kCapacity = 32;

  // Any thread, after the parameter's value is stored. An index outside 0 .. kCapacity - 1 is ignored.
  void Mark(int paramIdx) noexcept
  {
    if (paramIdx >= 0 && paramIdx < kCapacity)
      marks.fetch_or(std::uint32_t{1} << paramIdx, std::memory_order_release);
  }

  // Audio thread: the marks made since the last call, bit i for parameter i, and none left behind.
  std::uint32_t Take() noexcept { return marks.exchange(0, std::memory_order_acquire); }

  // Calls apply(paramIdx) for every parameter taken, in index order.
  template <typename Apply> void TakeEach(Apply&& apply) noexcept
  {
    for (std::uint32_t taken = Take(); taken != 0; taken &= taken - 1)
      apply(std::countr_zero(taken));
  }

private:
  std::atomic<std::uint32_t> marks{0};
};
