// The engine's side of the parameter hook: the audio thread takes the parameters the hook marked and sets
// the engine from their values as they stand, so that every engine setting has this one writer.
#include "core/TarvikX8VBusCompressor.h"

#include "engine/Decibels.h"

#include <algorithm>
#include <array>

void TarvikX8VBusCompressor::TakeEngineChanges()
{
  engineChanges.TakeEach([this](int paramIdx) { ApplyToEngine(paramIdx); });
}

void TarvikX8VBusCompressor::ApplyToEngine(int paramIdx)
{
  const iplug::IParam& param = *ParamAt(paramIdx);
  const double v = iplug::ParamValue(param);
  const bool on = v >= 0.5;
  const auto stages = [this]
  {
    return std::array<AnalogStage*, 4>{&chain.preStages[0], &chain.preStages[1], &chain.postStages[0],
                                       &chain.postStages[1]};
  };

  switch (paramIdx)
  {
  case kThreshold:
    for (CompressorChannel& compressor : chain.compressors)
    {
      compressor.SetThreshold(v);
      compressor.SetRatio(static_cast<int>(iplug::ParamValue(*ParamAt(kRatio))));
    }
    break;
  case kRatio:
    for (CompressorChannel& compressor : chain.compressors)
      compressor.SetRatio(static_cast<int>(v));
    break;
  case kAttack:
    for (CompressorChannel& compressor : chain.compressors)
      compressor.SetAttack(static_cast<int>(v));
    break;
  case kRelease:
    for (CompressorChannel& compressor : chain.compressors)
      compressor.SetRelease(static_cast<int>(v));
    break;
  case kMakeup:
    settings.makeupGain = Decibels::lin(v);
    break;
  case kCompIn:
    settings.compIn = on;
    break;
  case kAnalog:
    for (AnalogStage* stage : stages())
      stage->analogOff.store(!on, std::memory_order_relaxed);
    break;
  case kHiss:
    for (AnalogStage* stage : stages())
      stage->hissOn.store(on, std::memory_order_relaxed);
    break;
  case kTargetGR:
    targetGainReductionDb = v;
    break;
  case kAutoGR:
    autoGainReduction = on;
    break;
  case kAutoAttRel:
    settings.autoAttRel = on;
    // On every change, to on or to off: the analyser starts its lists again.
    chain.attackReleaseAnalyser.RequestReset();
    break;
  case kInputTrim:
    settings.inputTrimGain = Decibels::lin(v);
    break;
  case kOutputTrim:
    settings.outputTrimGain = Decibels::lin(v);
    break;
  case kAutoGain:
    settings.autoGain = on;
    chain.inputMeter.RestartLearning(chain.InputTrimHeard(settings));
    break;
  case kAutoGainTarget:
    chain.inputMeter.targetLevel = v;
    chain.inputMeter.RestartLearning(chain.InputTrimHeard(settings));
    break;
  case kDryWet:
    settings.mix = std::clamp(iplug::NormalizedValue(param), 0.0, 1.0);
    break;
  default: // link, automatic makeup, bypass and oversampling act through the hook's flags and edits
    break;
  }
}
