#include "platform/iplug/IPlugAPIBase.h"

#include "platform/iplug/IPlugConstants.h"

#include <cmath>
#include <limits>

namespace iplug
{
namespace
{

// A page coordinate as a whole number of pixels: truncated, and held within the int range.
int WholePixels(float coordinate)
{
  constexpr float kLimit = 2147483520.0f; // the largest float below 2^31
  if (!(std::abs(coordinate) <= kLimit))
    return coordinate > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
  return static_cast<int>(coordinate);
}

} // namespace

void IPlugAPIBase::HandleIdle() {}

void IPlugAPIBase::SetParamAndNotifyHost(int paramIdx, double normalized)
{
  IParam* param = ParamAt(paramIdx);
  if (!param)
    return;
  ApplyNormalized(*param, normalized);
  if (hostNotifications)
    hostNotifications->ParameterEdited(paramIdx, NormalizedValue(*param));
  HandleParamChange(paramIdx, kSourcePlugin, kNoSampleOffset);
}

void IPlugAPIBase::SetParameterFromPage(int paramIdx, double normalized)
{
  SetParamAndNotifyHost(paramIdx, normalized);
}

void IPlugAPIBase::BeginParameterGestureFromPage(int paramIdx)
{
  if (hostNotifications && ParamAt(paramIdx))
    hostNotifications->ParameterGestureBegan(paramIdx);
}

void IPlugAPIBase::EndParameterGestureFromPage(int paramIdx)
{
  if (hostNotifications && ParamAt(paramIdx))
    hostNotifications->ParameterGestureEnded(paramIdx);
}

void IPlugAPIBase::SendTaggedMessageFromPage(int msgTag, int ctrlTag, int dataSize, const void* data)
{
  HandleUIMessage(msgTag, ctrlTag, dataSize, data);
}

void IPlugAPIBase::RequestContextMenuFromPage(int paramIdx, float x, float y, float)
{
  if (hostNotifications)
    hostNotifications->ContextMenuRequested(ParamAt(paramIdx) ? paramIdx : -1, WholePixels(x), WholePixels(y));
}

} // namespace iplug
