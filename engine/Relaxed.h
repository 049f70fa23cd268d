#pragma once

#include <atomic>

// A setting that one thread may write while another reads it. Each load and store is a relaxed atomic
// access, which costs a plain move on the targets we build for but keeps the program free of data races.
// A reader sees, for each field, some value that was written to it; several fields written by one setter
// may become visible in any order, so a reader that wants a consistent set copies the fields it needs once
// at the start of its block.
template <typename T> class Relaxed
{
  static_assert(std::atomic<T>::is_always_lock_free, "settings shared with the audio thread must not lock");

public:
  constexpr Relaxed(T initial = T{}) noexcept : value(initial) {} // NOLINT(google-explicit-constructor)
  Relaxed(const Relaxed& other) noexcept : value(other.load()) {}
  Relaxed& operator=(const Relaxed& other) noexcept
  {
    store(other.load());
    return *this;
  }
  Relaxed& operator=(T v) noexcept
  {
    store(v);
    return *this;
  }

  operator T() const noexcept { return load(); } // NOLINT(google-explicit-constructor)
  T load() const noexcept { return value.load(std::memory_order_relaxed); }
  void store(T v) noexcept { value.store(v, std::memory_order_relaxed); }
  T exchange(T v) noexcept { return value.exchange(v, std::memory_order_relaxed); }

private:
  std::atomic<T> value;
};
