/*
 * Declares the component interface a host uses to query and switch buses, activate the component
 * and move its state, together with the BusInfo and RoutingInfo records it fills. The
 * static_asserts fix those records' layouts.
 */
#pragma once

#include "platform/vst3/IPluginBase.h"
#include "platform/vst3/Vst/VstTypes.h"

#include <cstddef>

namespace Steinberg
{
// IBStream appears only as a pointer here, so a declaration suffices.
class IBStream;
}

namespace Steinberg::Vst
{
struct BusInfo
{
  enum BusFlags : uint32
  {
    kDefaultActive = 1 << 0,
    kIsControlVoltage = 1 << 1,
  };

  MediaType mediaType;
  BusDirection direction;
  int32 channelCount;
  // Three 4-byte fields come before name, so it sits at 12. As the static_assert shows, String128
  // takes 256 bytes, which puts busType at 268 and flags at 272.
  String128 name;
  BusType busType;
  uint32 flags;
};

struct RoutingInfo
{
  MediaType mediaType;
  int32 busIndex;
  int32 channel;
};

// The processing side of a plug-in as the host sees it: buses, activation and state.
class IComponent : public IPluginBase
{
public:
  // Main thread.
  virtual tresult PLUGIN_API getControllerClassId(TUID classId) = 0;
  virtual tresult PLUGIN_API setIoMode(IoMode mode) = 0;
  virtual int32 PLUGIN_API getBusCount(MediaType type, BusDirection dir) = 0;
  virtual tresult PLUGIN_API getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) = 0;
  virtual tresult PLUGIN_API getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) = 0;
  virtual tresult PLUGIN_API activateBus(MediaType type, BusDirection dir, int32 index, TBool state) = 0;
  virtual tresult PLUGIN_API setActive(TBool state) = 0;
  // setState and getState read and write the component's state through the host's stream.
  virtual tresult PLUGIN_API setState(IBStream* state) = 0;
  virtual tresult PLUGIN_API getState(IBStream* state) = 0;

  static constexpr FUID iid{0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802};
};

static_assert(sizeof(BusInfo) == 276);
static_assert(offsetof(BusInfo, name) == 12);
static_assert(offsetof(BusInfo, busType) == 268);
static_assert(sizeof(RoutingInfo) == 12);
} // namespace Steinberg::Vst
