#include "core/TarvikX8VBusCompressor.h"

#include <cmath>

namespace
{
constexpr double kDbToGain = 0.1151292546497;

double Lin(double dB)
{
  return std::exp(dB * kDbToGain);
}
} // namespace

void TarvikX8VBusCompressor::HandleParamChange(int paramIdx, int, int)
{
  const auto value = [this](int idx) { return iplug::ParamValue(*ParamAt(idx)); };
  const auto isOn = [&value](int idx) { return value(idx) >= 0.5; };
  const auto restartHeldMinGain = [this] { heldMinGain.store(1.0, std::memory_order_relaxed); };
  const auto askForUiRefresh = [this] { uiRefreshPending.store(true, std::memory_order_relaxed); };
  const double v = paramIdx >= 0 && paramIdx < kNumParams ? value(paramIdx) : 0.0;

  switch (paramIdx)
  {
  case kThreshold:
    for (CompressorChannel& compressor : compressors)
      compressor.SetThreshold(v);
    [[fallthrough]]; // the ratio's row follows, with the current ratio index
  case kRatio:
    for (CompressorChannel& compressor : compressors)
      compressor.SetRatio(static_cast<int>(value(kRatio)));
    restartHeldMinGain();
    break;
  case kAttack:
    for (CompressorChannel& compressor : compressors)
      compressor.SetAttack(static_cast<int>(v));
    if (isOn(kAutoAttRel))
      askForUiRefresh();
    break;
  case kRelease:
    for (CompressorChannel& compressor : compressors)
      compressor.SetRelease(static_cast<int>(v));
    if (isOn(kAutoAttRel))
      askForUiRefresh();
    break;
  case kMakeup:
    for (AnalogStage& stage : postStages)
      stage.stageGain.store(Lin(v), std::memory_order_relaxed);
    break;
  case kAnalog:
    for (AnalogStage* stage : {&preStages[0], &preStages[1], &postStages[0], &postStages[1]})
      stage->analogOff.store(!(v >= 0.5), std::memory_order_relaxed);
    restartHeldMinGain();
    break;
  case kHiss:
    for (AnalogStage* stage : {&preStages[0], &preStages[1], &postStages[0], &postStages[1]})
      stage->hissOn.store(v >= 0.5, std::memory_order_relaxed);
    break;
  case kTargetGR:
    restartHeldMinGain();
    break;
  case kAutoGR:
    restartHeldMinGain();
    askForUiRefresh();
    break;
  case kAutoAttRel:
    attackReleaseAnalyser->RequestReset();
    break;
  case kInputTrim:
    if (isOn(kLinkIO))
    {
      // One way only: the output trim follows the input trim, never the reverse.
      iplug::SetParamValue(*ParamAt(kOutputTrim), -value(kInputTrim));
      SetParamAndNotifyHost(kOutputTrim, iplug::NormalizedValue(*ParamAt(kOutputTrim)));
      askForUiRefresh();
    }
    restartHeldMinGain();
    break;
  case kAutoGain:
    inputMeter.RestartLearning();
    askForUiRefresh();
    break;
  case kAutoGainTarget:
    inputMeter.targetLevel = v;
    inputMeter.RestartLearning();
    if (isOn(kAutoGR) && isOn(kAutoGain))
    {
      restartHeldMinGain();
      askForUiRefresh();
    }
    break;
  case kBypass:
    bypassed.store(v >= 0.5, std::memory_order_relaxed);
    break;
  case kOversampling:
    // Applied by the reset at the start of the next block.
    resetRequested.store(true, std::memory_order_relaxed);
    restartHeldMinGain();
    break;
  default: // compressor in, output trim, link, automatic makeup, dry/wet: read where they act
    break;
  }

  if (isOn(kAutoMakeup) && (paramIdx == kThreshold || paramIdx == kRatio || paramIdx == kAutoMakeup))
  {
    const double thr = value(kThreshold);
    const double r = compressors[0].Ratio();
    const double m = ((0.0 - thr) / r + thr) * 0.5;
    iplug::SetParamValue(*ParamAt(kMakeup), m < -20.0 ? 20.0 : std::fabs(m));
    askForUiRefresh();
    SetParamAndNotifyHost(kMakeup, iplug::NormalizedValue(*ParamAt(kMakeup)));
  }
}
