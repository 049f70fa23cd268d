/*
 * Declares the controller interface: parameter listing, value conversion and state, plus the
 * editor view. It also declares IComponentHandler, through which the controller reports edits to
 * the host. ParameterInfo is the record getParameterInfo fills, and the static_asserts fix its
 * layout.
 */
#pragma once

#include "platform/vst3/IPluginBase.h"
#include "platform/vst3/Vst/VstTypes.h"

#include <cstddef>

namespace Steinberg
{
// Both types are used only through pointers, so declarations are enough.
class IBStream;
class IPlugView;
} // namespace Steinberg

namespace Steinberg::Vst
{
struct ParameterInfo
{
  // Each flag is one bit, combined with OR into `flags`.
  enum ParameterFlags : int32
  {
    kNoFlags = 0,
    kCanAutomate = 1 << 0,
    kIsReadOnly = 1 << 1,
    kIsWrapAround = 1 << 2,
    kIsList = 1 << 3,
    kIsHidden = 1 << 4,
    kIsProgramChange = 1 << 15,
    kIsBypass = 1 << 16,
  };

  ParamID id;
  String128 title;
  // With id at 0, the three 256-byte strings fill bytes 4 to 771, so stepCount falls at 772.
  String128 shortTitle;
  String128 units;
  int32 stepCount;
  // At 776 this 8-byte value is naturally aligned without padding, so unitId follows at 784.
  ParamValue defaultNormalizedValue;
  UnitID unitId;
  int32 flags;
};

// The host side of parameter editing, handed to the controller by the host.
class IComponentHandler : public FUnknown
{
public:
  // Main thread.
  virtual tresult PLUGIN_API beginEdit(ParamID id) = 0;
  // In VST 3, performEdit calls come between a beginEdit and an endEdit for the same id.
  virtual tresult PLUGIN_API performEdit(ParamID id, ParamValue valueNormalized) = 0;
  virtual tresult PLUGIN_API endEdit(ParamID id) = 0;
  virtual tresult PLUGIN_API restartComponent(int32 flags) = 0;

  static constexpr FUID iid{0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6};
};

// The parameter and editor side of a plug-in.
class IEditController : public IPluginBase
{
public:
  // Main thread.
  virtual tresult PLUGIN_API setComponentState(IBStream* state) = 0;
  virtual tresult PLUGIN_API setState(IBStream* state) = 0;
  virtual tresult PLUGIN_API getState(IBStream* state) = 0;
  virtual int32 PLUGIN_API getParameterCount() = 0;
  virtual tresult PLUGIN_API getParameterInfo(int32 paramIndex, ParameterInfo& info) = 0;
  // The text is written into the caller's fixed 128-unit buffer.
  virtual tresult PLUGIN_API getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                                   String128 string) = 0;
  virtual tresult PLUGIN_API getParamValueByString(ParamID id, TChar* string,
                                                   ParamValue& valueNormalized) = 0;
  virtual ParamValue PLUGIN_API normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;
  virtual ParamValue PLUGIN_API plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
  virtual ParamValue PLUGIN_API getParamNormalized(ParamID id) = 0;
  virtual tresult PLUGIN_API setParamNormalized(ParamID id, ParamValue value) = 0;
  // This handler is the path by which the IComponentHandler edits reach the host.
  virtual tresult PLUGIN_API setComponentHandler(IComponentHandler* handler) = 0;
  virtual IPlugView* PLUGIN_API createView(FIDString name) = 0;

  static constexpr FUID iid{0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E};
};

// The layout is 4 + 3 × 256 + 4 + 8 + 4 + 4 = 792 bytes, with no padding anywhere.
static_assert(sizeof(ParameterInfo) == 792);
static_assert(offsetof(ParameterInfo, title) == 4);
static_assert(offsetof(ParameterInfo, stepCount) == 772);
static_assert(offsetof(ParameterInfo, defaultNormalizedValue) == 776);
static_assert(offsetof(ParameterInfo, unitId) == 784);
static_assert(offsetof(ParameterInfo, flags) == 788);
} // namespace Steinberg::Vst
