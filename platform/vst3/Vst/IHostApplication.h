#pragma once

#include "platform/vst3/FUnknown.h"
#include "platform/vst3/Vst/VstTypes.h"

namespace Steinberg::Vst
{
// The host context that initialize hands over: the host's name, and objects the host creates for a
// plug-in (messages, attribute lists).
class IHostApplication : public FUnknown
{
public:
  virtual tresult PLUGIN_API getName(String128 name) = 0;
  virtual tresult PLUGIN_API createInstance(TUID cid, TUID interfaceId, void** obj) = 0;

  static constexpr FUID iid{0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5};
};
} // namespace Steinberg::Vst
