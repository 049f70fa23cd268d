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
    : analyser(sampleRate, windowLength), mirror(static_cast<std::size_t>(analyser.WindowLength()))
{
}

void SharedAttackReleaseAnalyser::Reserve(int windowLength)
{
  const int room = std::clamp(windowLength, 1, AttackReleaseAnalyser::kMaxWindowLength);
  if (room <= analyser.Room())
  {
    return;
  }
  // The mirror grows first: should the analyser then fail to, its windows still fit the mirror.
  {
    const Guard guard(lock);
    mirror.rise.Reserve(static_cast<std::size_t>(room));
    mirror.fall.Reserve(static_cast<std::size_t>(room));
  }
  analyser.Reserve(room);
  Replace(analyser.SampleRate(), analyser.WindowLength());
}

void SharedAttackReleaseAnalyser::Replace(int sampleRate, int windowLength)
{
  analyser.Restart(sampleRate, windowLength);
  mirrorNeedsRestart = true;
  mirroredRises = 0;
  mirroredFalls = 0;
  if (!lock.TryLock())
  {
    return;
  }
  CatchUp();
  lock.Unlock();
}

void SharedAttackReleaseAnalyser::Feed(const double* const* channels, int channelCount, int frames)
{
  if (resetRequested.exchange(false, std::memory_order_acq_rel))
  {
    analyser.resetRequested = true;
    mirrorNeedsRestart = true;
    mirroredRises = 0;
    mirroredFalls = 0;
  }
  analyser.Feed(channels, channelCount, frames);

  if (!MirrorBehind() || !lock.TryLock())
  {
    return;
  }
  CatchUp();
  lock.Unlock();
}

bool SharedAttackReleaseAnalyser::MirrorBehind() const
{
  return mirrorNeedsRestart || analyser.RiseDurations().PushCount() != mirroredRises ||
         analyser.FallDurations().PushCount() != mirroredFalls;
}

void SharedAttackReleaseAnalyser::CatchUp()
{
  if (mirrorNeedsRestart)
  {
    // The mirror keeps exactly as many entries as the analyser's lists, so that it drops what they drop.
    const auto capacity = static_cast<std::size_t>(analyser.WindowLength());
    mirror.rise.Restart(capacity);
    mirror.fall.Restart(capacity);
    mirrorNeedsRestart = false;
  }
  CopyNewest(analyser.RiseDurations(), mirroredRises, mirror.rise);
  CopyNewest(analyser.FallDurations(), mirroredFalls, mirror.fall);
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
