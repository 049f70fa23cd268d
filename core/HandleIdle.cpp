#include "core/ControlTags.h"
#include "core/IdleValues.h"
#include "core/TarvikX8VBusCompressor.h"

#include "platform/iplug/IPlugConstants.h"

namespace
{
// The values that the automatic modes and the parameter links move, in the order the page takes them.
constexpr int kRefreshedParams[] = {kInputTrim, kOutputTrim, kAttack,    kRelease, kAutoGain,
                                    kAutoGR,    kAutoAttRel, kThreshold, kMakeup};
} // namespace

void TarvikX8VBusCompressor::HandleIdle()
{
  // Nothing is measured before the engine's first reset; a refresh request waits for a later tick.
  if (lastSampleRate.load(std::memory_order_relaxed) == 0)
    return;

  if (iplug::ParamValue(*ParamAt(kAutoAttRel)) >= 0.5)
  {
    const DurationEstimates estimates = chain.attackReleaseAnalyser.ReadEstimates();
    // The host hears of a setting only when it changes; the page is refreshed at every tick all the same.
    MoveParam(kAttack, iplug::ToNormalized(*ParamAt(kAttack), tarvik::AutoAttackIndex(estimates.riseSeconds)),
              iplug::kNoSampleOffset);
    MoveParam(kRelease,
              iplug::ToNormalized(*ParamAt(kRelease), tarvik::AutoReleaseIndex(estimates.fallSeconds)),
              iplug::kNoSampleOffset);
    uiRefreshPending.store(true, std::memory_order_relaxed);
  }

  // The framework's senders write the scripts (the macOS build holds them until the page is ready). The
  // request is taken before sending, so that one the audio thread raises meanwhile is kept for the next tick.
  if (TakeUiRefreshPending())
  {
    for (const int idx : kRefreshedParams)
    {
      PostParameterValueToPage(idx, iplug::NormalizedValue(*ParamAt(idx)), true);
    }
  }

  if (const auto reading = tarvik::GainReductionReading(blockMinGain.load(std::memory_order_relaxed)))
    PostControlValueToPage(kCtrlTagGainReduction, *reading);
}
