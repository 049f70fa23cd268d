#pragma once

#include "engine/AttackReleaseAnalyser.h"
#include "engine/BoundedFifo.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

struct DurationEstimates
{
  double riseSeconds = 0.0;
  double fallSeconds = 0.0;
};

// Owns the plug-in's AttackReleaseAnalyser and shares it between the audio thread, which feeds it and
// replaces it at every reset, and the main thread, which reads its duration lists.
//
// The analyser belongs to the audio side alone. The main thread reads a mirror of its two duration lists
// that the audio side brings up to date after each Feed, under a lock that the audio side only ever
// tries: while the main thread holds it, the audio side leaves the mirror alone and catches up at a later
// Feed (a block that found the lock taken shows up with the next block). The audio side therefore never
// waits; the main thread waits at most for the rest of one Feed or Replace.
//
// A mirror for a new window length is allocated by Replace and swapped in under the lock, at once or by a
// later Feed; until then the main thread goes on reading the old one. The mirror it displaces is freed by
// Replace, or, when a Feed makes the swap, handed to the main thread to free, so that Feed never frees.
class SharedAttackReleaseAnalyser
{
public:
  SharedAttackReleaseAnalyser(int sampleRate, int windowLength);

  SharedAttackReleaseAnalyser(const SharedAttackReleaseAnalyser&) = delete;
  SharedAttackReleaseAnalyser& operator=(const SharedAttackReleaseAnalyser&) = delete;

  // Audio side; Replace and Feed are never called at the same time as each other.
  // Replace discards all history for a new analyser; it allocates, so it belongs to a reset.
  void Replace(int sampleRate, int windowLength);
  // Never allocates, frees, or waits.
  void Feed(const double* const* channels, int channelCount, int frames);

  // Any thread: the next Feed empties the window and the duration lists.
  void RequestReset() { resetRequested.store(true, std::memory_order_release); }

  // Main thread. visit(rise, fall) sees the duration lists as of a recent Feed, with the lock held: keep
  // it short, because the audio side's mirror waits for it.
  template <typename Visitor> void VisitDurations(Visitor&& visit);
  void CopyDurations(std::vector<double>& rise, std::vector<double>& fall);
  // The robust rise and fall durations of the lists, computed on copies outside the lock.
  DurationEstimates ReadEstimates();

private:
  struct DurationLists
  {
    explicit DurationLists(std::size_t capacity) : rise(capacity), fall(capacity) {}
    BoundedFifo<double> rise;
    BoundedFifo<double> fall;
  };

  class SpinLock
  {
  public:
    bool TryLock()
    {
      return !held.load(std::memory_order_relaxed) && !held.exchange(true, std::memory_order_acquire);
    }
    void Lock()
    {
      while (!TryLock())
      {
        std::this_thread::yield();
      }
    }
    void Unlock() { held.store(false, std::memory_order_release); }

  private:
    std::atomic<bool> held{false};
  };

  bool MirrorBehind() const;
  void CatchUp(DurationLists& mirror);

  // Audio side only.
  std::unique_ptr<AttackReleaseAnalyser> analyser;
  std::unique_ptr<DurationLists> unpublished; // a mirror for a new window length, not yet swapped in
  bool mirrorNeedsClear = false;              // the analyser emptied its lists since the mirror caught up
  std::uint64_t mirroredRises = 0;            // PushCount of each list when the mirror last caught up
  std::uint64_t mirroredFalls = 0;

  std::atomic<bool> resetRequested{false};

  // Written by the audio side only while holding the lock; read by the main thread only while holding it.
  SpinLock lock;
  std::unique_ptr<DurationLists> published;
  std::unique_ptr<DurationLists> retired; // displaced by a Feed; the main thread frees it

  // Main thread only.
  std::vector<double> riseCopy;
  std::vector<double> fallCopy;
};

template <typename Visitor> void SharedAttackReleaseAnalyser::VisitDurations(Visitor&& visit)
{
  // Declared before the guard so that it is freed after the lock is released.
  std::unique_ptr<DurationLists> displaced;
  struct Guard
  {
    explicit Guard(SpinLock& l) : guarded(l) { guarded.Lock(); }
    ~Guard() { guarded.Unlock(); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    SpinLock& guarded;
  } guard(lock);
  displaced = std::move(retired);
  std::forward<Visitor>(visit)(std::as_const(published->rise), std::as_const(published->fall));
}
