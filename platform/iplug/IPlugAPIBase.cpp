/*
 * Connects the plug-in base to its host and editor page. The plug-in's own edits reach the host at
 * once off the audio thread; on the audio thread they go with the block or through a queue. Host
 * changes made on the audio thread are queued for the page. Each idle tick drains both queues on
 * the main thread, then runs HandleIdle, and page requests are forwarded to the host
 * notifications, which may be unset.
 */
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
  // Any float within this bound converts to int without overflow; NaN fails the test too and,
  // since NaN > 0 is false, gives int min.
  constexpr float kLimit = 2147483520.0f; // the largest float below 2^31
  if (!(std::abs(coordinate) <= kLimit))
    return coordinate > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
  return static_cast<int>(coordinate);
}

} // namespace

// idleTimer is the last member declared, so it is built after the queues its callback drains.
IPlugAPIBase::IPlugAPIBase(const InstanceInfo& info, const Config& config)
    : IPluginBase(info, config), audioThreadEdits(config.nParams), hostValuesForEditor(config.nParams),
      idleTimer(std::make_unique<Timer>([this] { OnIdleTimer(); }, kIdleTimerMs))
{
}

IPlugAPIBase::~IPlugAPIBase() = default;

void IPlugAPIBase::HandleIdle() {}

void IPlugAPIBase::OnIdleTimer()
{
  // The host hears the audio thread's edits first, then the page gets the host's changes, then the
  // plug-in's hook runs.
  DrainHostNotifications();
  SendHostValuesToEditor();
  HandleIdle();
}

void IPlugAPIBase::QueueHostValueForEditor(int paramIdx)
{
  // Unknown indexes are dropped; the value is read now on the audio thread, not at drain time.
  if (const IParam* param = ParamAt(paramIdx))
    hostValuesForEditor.Push(paramIdx, NormalizedValue(*param));
}

void IPlugAPIBase::SendHostValuesToEditor()
{
  hostValuesForEditor.Drain([this](int paramIdx, double normalized)
                            { PostParameterValueToPage(paramIdx, normalized, true); },
                            [this](int paramIdx) { return NormalizedValue(*ParamAt(paramIdx)); });
}

void IPlugAPIBase::OnRestoreState()
{
  SendParamValuesToPage();
}

void IPlugAPIBase::SetParamAndNotifyHost(int paramIdx, double normalized, int sampleOffset)
{
  IParam* param = ParamAt(paramIdx);
  if (!param)
    return;
  // When the parameter already holds this normalised value, ApplyNormalized leaves it unchanged;
  // the host is then told the stored value re-normalised, not the argument.
  ApplyNormalized(*param, normalized);
  InformHostOfParamChange(paramIdx, NormalizedValue(*param), sampleOffset);
  TakeParamValue(paramIdx);
  HandleParamChange(paramIdx, kSourcePlugin, sampleOffset);
}

void IPlugAPIBase::InformHostOfParamChange(int paramIdx, double normalized, int sampleOffset)
{
  if (!ParamAt(paramIdx))
    return;
  if (OnAudioThread())
  {
    // The edit is queued only when the format refuses it inside the block, so it reaches the host
    // once.
    if (!InformHostWithinBlock(paramIdx, normalized, sampleOffset))
      audioThreadEdits.Push(paramIdx, normalized);
  }
  else if (hostNotifications)
  {
    // Off the audio thread with no host set, the edit is dropped.
    hostNotifications->ParameterEdited(paramIdx, normalized);
  }
}

int IPlugAPIBase::DrainHostNotifications(IHostNotifications& host)
{
  return audioThreadEdits.Drain([&host](int paramIdx, double normalized)
                                { host.ParameterEdited(paramIdx, normalized); },
                                [this](int paramIdx) { return NormalizedValue(*ParamAt(paramIdx)); });
}

int IPlugAPIBase::DrainHostNotifications()
{
  // Discards every edit, so the queue is emptied even without a host and those edits are never
  // told to a host set later.
  struct Nobody : IHostNotifications
  {
    void ParameterEdited(int, double) override {}
  } nobody;
  return DrainHostNotifications(hostNotifications ? *hostNotifications : nobody);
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
  // An unknown index is sent as -1, the request for no parameter; dpr is ignored.
  if (hostNotifications)
    hostNotifications->ContextMenuRequested(ParamAt(paramIdx) ? paramIdx : -1, WholePixels(x),
                                            WholePixels(y));
}

void IPlugAPIBase::ResizeEditorFromPage(int width, int height)
{
#if defined(TARVIK_FLAVOUR_WIN_VST3) || defined(TARVIK_FLAVOUR_WIN_AAX)
  const float scale = EditorDisplayScale();
  width = static_cast<int>(static_cast<float>(width) * scale);
  height = static_cast<int>(static_cast<float>(height) * scale);
#endif
#if defined(TARVIK_FLAVOUR_WIN_VST3) || defined(TARVIK_FLAVOUR_MAC_VST3)
  // The VST3 builds skip a request for the size already recorded; other builds ask every time.
  if (width == EditorWidth() && height == EditorHeight())
    return;
#endif
  // Recorded before the host is asked, even when no host is set.
  SetEditorSize(width, height);
  if (hostNotifications)
    hostNotifications->EditorResizeRequested(width, height);
}

} // namespace iplug
