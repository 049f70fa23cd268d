#include "engine/SharedAttackReleaseAnalyser.h"

#include <algorithm>
#include <span>

namespace
{

// Appends to mirror what source gained since the mirror last caught up. The mirror has the capacity of
// the source, so the entries it drops are exactly those the source dropped.
void CopyNewest(const BoundedFifo<double>& source, std::uint64_t& mirrored, BoundedFifo<double>& mirror)
{
  const std::uint64_t pushed = source.PushCount();
  const std::size_t fresh =
      static_cast<std::size_t>(std::min<std::uint64_t>(pushed - mirrored, source.Size()));
  for (std::size_t i = source.Size() - fresh; i < source.Size(); ++i)
  {
    mirror.PushBack(source[i]);
  }
  mirrored = pushed;
}

} // namespace

SharedAttackReleaseAnalyser::SharedAttackReleaseAnalyser(int sampleRate, int windowLength)
    : analyser(std::make_unique<AttackReleaseAnalyser>(sampleRate, windowLength)),
      published(std::make_unique<DurationLists>(static_cast<std::size_t>(analyser->WindowLength())))
{
}

void SharedAttackReleaseAnalyser::Replace(int sampleRate, int windowLength)
{
  // Built before the old one goes, so that a failed allocation leaves a working analyser behind.
  analyser = std::make_unique<AttackReleaseAnalyser>(sampleRate, windowLength);
  mirroredRises = 0;
  mirroredFalls = 0;

  // The audio side is the only writer of published, so it may read the pointer without the lock.
  const auto capacity = static_cast<std::size_t>(analyser->WindowLength());
  DurationLists& mirror = unpublished ? *unpublished : *published;
  if (mirror.rise.Capacity() == capacity)
  {
    mirrorNeedsClear = true;
  }
  else
  {
    unpublished = std::make_unique<DurationLists>(capacity);
    mirrorNeedsClear = false;
  }

  // Declared before the lock is taken so that they are freed after it is released.
  std::unique_ptr<DurationLists> displaced;
  std::unique_ptr<DurationLists> displacedEarlier;
  if (!lock.TryLock())
  {
    return;
  }
  if (unpublished)
  {
    displacedEarlier = std::move(retired);
    displaced = std::move(published);
    published = std::move(unpublished);
  }
  CatchUp(*published);
  lock.Unlock();
}

void SharedAttackReleaseAnalyser::Feed(const double* const* channels, int channelCount, int frames)
{
  if (resetRequested.exchange(false, std::memory_order_acq_rel))
  {
    analyser->resetRequested = true;
    mirrorNeedsClear = true;
    mirroredRises = 0;
    mirroredFalls = 0;
  }
  analyser->Feed(channels, channelCount, frames);

  if (!MirrorBehind())
  {
    return;
  }
  if (!lock.TryLock())
  {
    return;
  }
  // The displaced mirror may only go where the main thread frees it; should that place still be taken,
  // the swap waits for a later Feed or reset.
  if (unpublished && !retired)
  {
    retired = std::move(published);
    published = std::move(unpublished);
  }
  CatchUp(unpublished ? *unpublished : *published);
  lock.Unlock();
}

bool SharedAttackReleaseAnalyser::MirrorBehind() const
{
  return unpublished || mirrorNeedsClear || analyser->RiseDurations().PushCount() != mirroredRises ||
         analyser->FallDurations().PushCount() != mirroredFalls;
}

void SharedAttackReleaseAnalyser::CatchUp(DurationLists& mirror)
{
  if (mirrorNeedsClear)
  {
    mirror.rise.Clear();
    mirror.fall.Clear();
    mirrorNeedsClear = false;
  }
  CopyNewest(analyser->RiseDurations(), mirroredRises, mirror.rise);
  CopyNewest(analyser->FallDurations(), mirroredFalls, mirror.fall);
}

void SharedAttackReleaseAnalyser::CopyDurations(std::vector<double>& rise, std::vector<double>& fall)
{
  VisitDurations(
      [&](const BoundedFifo<double>& risen, const BoundedFifo<double>& fallen)
      {
        risen.CopyTo(rise);
        fallen.CopyTo(fall);
      });
}

DurationEstimates SharedAttackReleaseAnalyser::ReadEstimates()
{
  CopyDurations(riseCopy, fallCopy);
  return {AttackReleaseAnalyser::EstimateDuration(riseCopy),
          AttackReleaseAnalyser::EstimateDuration(fallCopy)};
}
