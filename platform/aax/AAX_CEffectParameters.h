#pragma once

#include <atomic>

// The base of an effect instance's parameters object, as the host creates it through the effect's
// creation procedure and deletes it. Every instance carries the host's own master bypass, which is
// none of the plug-in's parameters.
class AAX_CEffectParameters
{
public:
  static constexpr const char* kMasterBypassName = "Master Bypass";

  // Main thread: the host creates and deletes its parameters objects there.
  AAX_CEffectParameters();
  AAX_CEffectParameters(const AAX_CEffectParameters&) = delete;
  AAX_CEffectParameters& operator=(const AAX_CEffectParameters&) = delete;
  virtual ~AAX_CEffectParameters();

  // Any thread (the host's parameter thread) sets it; the audio thread reads it.
  void SetMasterBypass(bool on) { masterBypass.store(on, std::memory_order_relaxed); }
  bool MasterBypass() const { return masterBypass.load(std::memory_order_relaxed); }

  // Any thread. How many parameters objects exist in the process: a module may not be unloaded while
  // any does.
  static int LiveCount();

private:
  std::atomic<bool> masterBypass{false};
};
