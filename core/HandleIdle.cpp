#include "core/ControlTags.h"
#include "core/IdleValues.h"
#include "core/TarvikX8VBusCompressor.h"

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

    iplug::SetParamValue(*ParamAt(kAttack), tarvik::AutoAttackIndex(estimates.riseSeconds));
    SetParamAndNotifyHost(kAttack, iplug::NormalizedValue(*ParamAt(kAttack)));

    iplug::SetParamValue(*ParamAt(kRelease), tarvik::AutoReleaseIndex(estimates.fallSeconds));
    SetParamAndNotifyHost(kRelease, iplug::NormalizedValue(*ParamAt(kRelease)));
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
