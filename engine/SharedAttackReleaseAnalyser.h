#pragma once

#include "engine/AttackReleaseAnalyser.h"
#include "engine/BoundedFifo.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

struct DurationEstimates
{
  double riseSeconds = 0.0;
  double fallSeconds = 0.0;
};

// Owns the plug-in's AttackReleaseAnalyser and shares it between the audio thread, which feeds it and
// restarts it at every reset, and the main thread, which reads its duration lists.
//
// The analyser belongs to the audio side alone. The main thread reads a mirror of its two duration lists
// that the audio side brings up to date after each Feed, under a lock that the audio side only ever
// tries: while the main thread holds it, the audio side leaves the mirror alone and catches up at a later
// Feed (a block that found the lock taken shows up with the next block). The audio side therefore never
// waits; the main thread waits at most for the rest of one Feed or Replace.
//
// All the memory is set aside at construction and by Reserve, at set-up; Feed and Replace never allocate
// or free, so both may run on the audio thread.
class SharedAttackReleaseAnalyser
{
public:
  SharedAttackReleaseAnalyser(int sampleRate, int windowLength);

  SharedAttackReleaseAnalyser(const SharedAttackReleaseAnalyser&) = delete;
  SharedAttackReleaseAnalyser& operator=(const SharedAttackReleaseAnalyser&) = delete;

  // Set-up (main thread, while neither Feed nor Replace runs): room for windows of up to windowLength
  // frames. When it has to grow, it allocates and discards all history, as Replace does.
  void Reserve(int windowLength);

  // Audio side; Replace and Feed are never called at the same time as each other.
  // Replace discards all history for an analyser of this rate and window, the window cut to the room
  // reserved; never allocates.
  void Replace(int sampleRate, int windowLength);
  // Never allocates, frees, or waits.
  void Feed(const double* const* channels, int channelCount, int frames);

  // Audio side: the analyser's rate and window as the last Replace left them.
  int SampleRate() const { return analyser.SampleRate(); }
  int WindowLength() const { return analyser.WindowLength(); }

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

  // Holds the lock for its scope.
  class Guard
  {
  public:
    explicit Guard(SpinLock& l) : guarded(l) { guarded.Lock(); }
    ~Guard() { guarded.Unlock(); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

  private:
    SpinLock& guarded;
  };

  bool MirrorBehind() const;
  void CatchUp();

  // Audio side only.
  AttackReleaseAnalyser analyser;
  bool mirrorNeedsRestart = false; // the analyser emptied its lists since the mirror caught up
  std::uint64_t mirroredRises = 0; // PushCount of each list when the mirror last caught up
  std::uint64_t mirroredFalls = 0;

  std::atomic<bool> resetRequested{false};

  // Written by the audio side only while holding the lock; read by the main thread only while holding it.
  SpinLock lock;
  DurationLists mirror;

  // Main thread only.
  std::vector<double> riseCopy;
  std::vector<double> fallCopy;
};

template <typename Visitor> void SharedAttackReleaseAnalyser::VisitDurations(Visitor&& visit)
{
  const Guard guard(lock);
  std::forward<Visitor>(visit)(std::as_const(mirror.rise), std::as_const(mirror.fall));
}
