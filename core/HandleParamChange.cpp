#include "core/AutomaticModes.h"
#include "core/TarvikX8VBusCompressor.h"

#include "platform/iplug/IPlugConstants.h"

void TarvikX8VBusCompressor::HandleParamChange(int paramIdx, int source, int sampleOffset)
{
  if (paramIdx < 0 || paramIdx >= kNumParams)
    return;
  // A recall gives back every value it stored, the derived ones too: the link and the automatic makeup
  // act on every later change, never on the values of a recall, which would otherwise overwrite what was
  // saved with what the link or the curve derives from the values before them. Nor do they act on a
  // value the host sends that the plug-in already works with: hosts send every value again after they
  // restore a state, and send back the values the plug-in told them.
  const bool derives = source != iplug::kSourceRecall &&
                       !(source == iplug::kSourceHostAutomation && HostSendsTakenValue(paramIdx));
  const auto value = [this](int idx) { return iplug::ParamValue(*ParamAt(idx)); };
  const auto isOn = [&value](int idx) { return value(idx) >= 0.5; };
  const auto restartHeldMinGain = [this] { heldMinGain.store(1.0, std::memory_order_relaxed); };
  const auto askForUiRefresh = [this] { uiRefreshPending.store(true, std::memory_order_relaxed); };

  // The engine takes the new value at the start of its next block (see TakeEngineChanges).
  engineChanges.Mark(paramIdx);

  switch (paramIdx)
  {
  case kThreshold: // the ratio's row follows, with the current ratio index
  case kRatio:
    ratioChosen.store(true, std::memory_order_relaxed);
    restartHeldMinGain();
    break;
  case kAttack:
  case kRelease:
    if (isOn(kAutoAttRel))
      askForUiRefresh();
    break;
  case kAnalog:
  case kTargetGR:
    restartHeldMinGain();
    break;
  case kAutoGR:
    restartHeldMinGain();
    askForUiRefresh();
    break;
  case kInputTrim:
    if (derives && isOn(kLinkIO))
    {
      ApplyLinkedEdit(kOutputTrim, tarvik::LinkedOutputTrimDb(value(kInputTrim)), sampleOffset);
      askForUiRefresh();
    }
    restartHeldMinGain();
    break;
  case kAutoGain:
    askForUiRefresh();
    break;
  case kAutoGainTarget:
    if (isOn(kAutoGR) && isOn(kAutoGain))
    {
      restartHeldMinGain();
      askForUiRefresh();
    }
    break;
  case kBypass:
    bypassed.store(isOn(kBypass), std::memory_order_relaxed);
    break;
  case kOversampling:
    // Applied by the reset at the start of the next block.
    resetRequested.store(true, std::memory_order_relaxed);
    restartHeldMinGain();
    break;
  default: // the rest only reach the engine
    break;
  }

  if (derives && isOn(kAutoMakeup) && (paramIdx == kThreshold || paramIdx == kRatio || paramIdx == kAutoMakeup))
  {
    const double ratio = ratioChosen.load(std::memory_order_relaxed)
                             ? CompressorChannel::TableRatio(static_cast<int>(value(kRatio)))
                             : CompressorChannel::kUnsetRatio;
    askForUiRefresh();
    ApplyLinkedEdit(kMakeup, tarvik::AutomaticMakeupDb(value(kThreshold), ratio), sampleOffset);
  }
}

void TarvikX8VBusCompressor::ApplyLinkedEdit(int paramIdx, double plain, int sampleOffset)
{
  iplug::IParam& param = *ParamAt(paramIdx);
  const double normalized = iplug::ToNormalized(param, plain);
  if (HostSetsAlongside(paramIdx) || normalized == iplug::NormalizedValue(param))
    return;
  // Stored through its normalised value, as the host will store it.
  iplug::ApplyNormalized(param, normalized);
  TakeParamValue(paramIdx);
  InformHostOfParamChange(paramIdx, normalized, sampleOffset);
  engineChanges.Mark(paramIdx);
}

void TarvikX8VBusCompressor::MoveParam(int paramIdx, double normalized, int sampleOffset)
{
  if (normalized != iplug::NormalizedValue(*ParamAt(paramIdx)))
    SetParamAndNotifyHost(paramIdx, normalized, sampleOffset);
}
