#include "core/TarvikX8VBusCompressor.h"
#include "editor/MessageTags.h"
#include "platform/iplug/IPlugText.h"

#include <cmath>
#include <limits>
#include <string>

namespace
{
// The values that the automatic modes and the parameter links move, in the order the page takes them.
constexpr int kRefreshedParams[] = {kInputTrim, kOutputTrim, kAttack,     kRelease, kAutoGain,
                                    kAutoGR,    kAutoAttRel, kThreshold, kMakeup};

constexpr double kNepersToDb = 8.685889638065037;

// The attack list entry for a measured rise figure: ".1ms", ".3ms", "1ms", "3ms", "10ms", "30ms".
int AttackIndexFor(double figure)
{
  if (figure <= 0.1)
    return 0;
  if (figure <= 0.3)
    return 1;
  if (figure <= 1.0)
    return 2;
  if (figure <= 3.0)
    return 3;
  return figure <= 10.0 ? 4 : 5;
}

// The release list entry for a measured fall figure: ".1s", ".3s", ".6s", "1.2s"; never "Auto".
int ReleaseIndexFor(double figure)
{
  if (figure <= 100.0)
    return 0;
  if (figure <= 300.0)
    return 1;
  return figure <= 600.0 ? 2 : 3;
}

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

    const double attackFigure = estimates.riseSeconds * 100.0 * 1000.0;
    iplug::SetParamValue(*ParamAt(kAttack), AttackIndexFor(attackFigure));
    SetParamAndNotifyHost(kAttack, iplug::NormalizedValue(*ParamAt(kAttack)));

    const double releaseFigure = estimates.fallSeconds * 1000.0 * 1000.0 * 5.0;
    iplug::SetParamValue(*ParamAt(kRelease), ReleaseIndexFor(releaseFigure));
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

  const double minGain = blockMinGain.load(std::memory_order_relaxed);
  // A gain that is not a number gives the page no reading (it keeps its last one); a gain of exactly 0
  // reads as the smallest positive gain, so that the meter shows a number rather than "inf".
  if (std::isfinite(minGain) && minGain < 1.0)
  {
    const double magnitude = std::fmax(std::fabs(minGain), std::numeric_limits<double>::min());
    SendMeterValue(*this, std::fabs(kNepersToDb * std::log(magnitude)));
  }
}
