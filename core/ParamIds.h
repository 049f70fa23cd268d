#pragma once

// Parameter indices, shared by the core, the engine mapping and the page (which binds controls to them).
enum ParamId : int
{
  kThreshold = 0,
  kRatio,
  kAttack,
  kRelease,
  kMakeup,
  kCompIn,
  kAnalog,
  kHiss,
  kTargetGR,
  kAutoGR,
  kAutoAttRel,
  kInputTrim,
  kOutputTrim,
  kLinkIO,
  kAutoMakeup,
  kAutoGain,
  kAutoGainTarget,
  kBypass,
  kOversampling,
  kDryWet,
  kNumParams
};

static_assert(kDryWet == 19 && kNumParams == 20);
