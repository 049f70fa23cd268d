#pragma once

#include "platform/vst3/FUnknown.h"
#include "platform/vst3/Vst/VstTypes.h"

namespace Steinberg::Vst
{
using CtrlNumber = int16;

// Which parameter, if any, a MIDI controller of an event bus drives.
class IMidiMapping : public FUnknown
{
public:
  virtual tresult PLUGIN_API getMidiControllerAssignment(int32 busIndex, int16 channel,
                                                         CtrlNumber midiControllerNumber, ParamID& id) = 0;

  static constexpr FUID iid{0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5};
};
} // namespace Steinberg::Vst
