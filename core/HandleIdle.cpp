#include "core/IdleValues.h"
#include "core/TarvikX8VBusCompressor.h"
#include "editor/MessageTags.h"
#include "platform/iplug/IPlugText.h"

#include <string>

namespace
{
// The values that the automatic modes and the parameter links move, in the order the page takes them.
constexpr int kRefreshedParams[] = {kInputTrim, kOutputTrim, kAttack,     kRelease, kAutoGain,
                                    kAutoGR,    kAutoAttRel, kThreshold, kMakeup};

#if !defined(TARVIK_FLAVOUR_WIN_AAX)
// "SPVFD(<index>, <value>)" or "SCVFD(<tag>, <value>)", the value as "%f" writes it in the "C" locale.
std::string ValueScript(const char* function, int target, double value)
{
  std::string script = function;
  script += '(';
  script += std::to_string(target);
  script += ", ";
  iplug::AppendFixed6(script, value);
  script += ')';
  return script;
}

// The VST3 builds' door for the idle scripts: the Windows build runs a script in the page at once
// (dropped without a web view); the macOS build's queue holds it until the page is ready.
void SendScript(TarvikX8VBusCompressor& plugin, const std::string& script)
{
#if defined(TARVIK_FLAVOUR_MAC_VST3)
  plugin.EnqueueOrEvaluateScript(script);
#else
  plugin.EvaluateJavaScript(script);
#endif
}
#endif

// The AAX build goes through the framework's senders, which write the same scripts.
void SendParameterValue(TarvikX8VBusCompressor& plugin, int paramIdx, double normalized)
{
#if defined(TARVIK_FLAVOUR_WIN_AAX)
  plugin.PostParameterValueToPage(paramIdx, normalized, true);
#else
  SendScript(plugin, ValueScript("SPVFD", paramIdx, normalized));
#endif
}

void SendMeterValue(TarvikX8VBusCompressor& plugin, double reductionDb)
{
#if defined(TARVIK_FLAVOUR_WIN_AAX)
  plugin.PostControlValueToPage(kCtrlTagGainReduction, reductionDb);
#else
  SendScript(plugin, ValueScript("SCVFD", kCtrlTagGainReduction, reductionDb));
#endif
}
} // namespace

void TarvikX8VBusCompressor::HandleIdle()
{
  // Nothing is measured before the engine's first reset; a refresh request waits for a later tick.
  if (lastSampleRate.load(std::memory_order_relaxed) == 0)
    return;

  if (iplug::ParamValue(*ParamAt(kAutoAttRel)) >= 0.5)
  {
    const DurationEstimates estimates = attackReleaseAnalyser->ReadEstimates();

    iplug::SetParamValue(*ParamAt(kAttack), tarvik::AutoAttackIndex(estimates.riseSeconds));
    SetParamAndNotifyHost(kAttack, iplug::NormalizedValue(*ParamAt(kAttack)));

    iplug::SetParamValue(*ParamAt(kRelease), tarvik::AutoReleaseIndex(estimates.fallSeconds));
    SetParamAndNotifyHost(kRelease, iplug::NormalizedValue(*ParamAt(kRelease)));
  }

  // Taken before sending, so that a request the audio thread raises meanwhile is kept for the next tick.
  if (TakeUiRefreshPending())
  {
    for (const int idx : kRefreshedParams)
    {
      SendParameterValue(*this, idx, iplug::NormalizedValue(*ParamAt(idx)));
    }
  }

  if (const auto reading = tarvik::GainReductionReading(blockMinGain.load(std::memory_order_relaxed)))
    SendMeterValue(*this, *reading);
}
