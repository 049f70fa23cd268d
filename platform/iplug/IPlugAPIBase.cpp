#include "platform/iplug/IPlugAPIBase.h"

#include "platform/iplug/IPlugConstants.h"

namespace iplug
{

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

void IPlugAPIBase::ResizeEditorFromPage(int width, int height)
{
#if defined(TARVIK_FLAVOUR_WIN_VST3) || defined(TARVIK_FLAVOUR_WIN_AAX)
  const float scale = EditorDisplayScale();
  width = static_cast<int>(static_cast<float>(width) * scale);
  height = static_cast<int>(static_cast<float>(height) * scale);
#endif
#if defined(TARVIK_FLAVOUR_WIN_VST3) || defined(TARVIK_FLAVOUR_MAC_VST3)
  if (width == EditorWidth() && height == EditorHeight())
    return;
#endif
  SetEditorSize(width, height);
  if (hostNotifications)
    hostNotifications->EditorResizeRequested(width, height);
}

} // namespace iplug
