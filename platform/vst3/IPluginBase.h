#pragma once

#include "platform/vst3/FUnknown.h"

namespace Steinberg
{
// The first interface a host calls on a new component or controller, and the last.
class IPluginBase : public FUnknown
{
public:
  // Main thread.
  virtual tresult PLUGIN_API initialize(FUnknown* context) = 0;
  virtual tresult PLUGIN_API terminate() = 0;

  static constexpr FUID iid{0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625};
};
} // namespace Steinberg
