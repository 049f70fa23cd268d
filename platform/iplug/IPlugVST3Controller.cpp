// The VST 3 edit controller side of the framework: parameter descriptions and conversions, the host
// state, and the plug-in's own parameter changes on their way to the host.

#include "platform/iplug/IPlugVST3.h"

#include "platform/iplug/IPlugConstants.h"
#include "platform/vst3/IBStream.h"
#include "platform/vst3/TextFields.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace iplug
{
namespace
{
// No plug-in's state, whatever it answers, is read beyond this.
constexpr int kMaxStateBytes = 16 << 20;

void CopyField(String128 field, const std::string& text)
{
  CopyTextAsUtf16(field, 128, text.c_str(), text.size());
}

std::string Trimmed(const std::string& text)
{
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos)
  {
    return {};
  }
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The plain value a text names: one of the parameter's display texts, or a number, optionally followed by
// the parameter's label ("-12.5", "-12.5 dB").
bool PlainOfText(const IParam& param, const std::string& text, double& plain)
{
  const std::string trimmed = Trimmed(text);
  for (const auto& entry : param.DisplayTexts())
  {
    if (entry.text == trimmed)
    {
      plain = entry.value;
      return true;
    }
  }
  if (trimmed.empty())
  {
    return false;
  }
  char* end = nullptr;
  const double value = std::strtod(trimmed.c_str(), &end);
  const std::string rest = Trimmed(end);
  if (end == trimmed.c_str() || !std::isfinite(value) || (!rest.empty() && rest != param.Label()))
  {
    return false;
  }
  plain = value;
  return true;
}

// Whether a state without a readable document is the binary layout that this plug-in writes: a value
// inside its range for every parameter, then the 4-byte bypass value.
bool IsBinaryLayout(const IPluginBase& plugin, const IByteChunk& chunk)
{
  int32_t bypass = 0;
  return chunk.Get(&bypass, plugin.BinaryParamsEnd(chunk, 0)) >= 0;
}

// The framework's bypass parameter as the host sees it.
const IParam& BypassParam()
{
  static const IParam& param = []() -> const IParam&
  {
    static IParam bypass;
    InitSwitchParam(bypass, "Bypass", false, "off", "on");
    return bypass;
  }();
  return param;
}
} // namespace

// --- Parameters ------------------------------------------------------------------------------------

int32 PLUGIN_API IPlugVST3::getParameterCount()
{
  return NParams() + 1;
}

tresult PLUGIN_API IPlugVST3::getParameterInfo(int32 paramIndex, ParameterInfo& info)
{
  const bool isBypass = paramIndex == NParams();
  const IParam* param = isBypass ? &BypassParam() : ParamAt(paramIndex);
  if (!param)
  {
    return kInvalidArgument;
  }
  std::memset(static_cast<void*>(&info), 0, sizeof info);
  info.id = isBypass ? kBypassParamId : static_cast<ParamID>(paramIndex);
  CopyField(info.title, param->Name());
  CopyField(info.shortTitle, param->Name());
  CopyField(info.units, param->Label());
  info.stepCount = param->Stepped() ? static_cast<int32>(std::lround((param->Max() - param->Min()) / param->Step())) : 0;
  info.defaultNormalizedValue = ToNormalized(*param, param->Default());
  info.unitId = 0;
  info.flags = param->CanAutomate() ? ParameterInfo::kCanAutomate : ParameterInfo::kNoFlags;
  if (param->GetType() == IParam::Type::kEnum)
  {
    info.flags |= ParameterInfo::kIsList;
  }
  if (isBypass)
  {
    info.flags |= ParameterInfo::kIsBypass;
  }
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::getParamStringByValue(ParamID id, Vst::ParamValue valueNormalized, String128 string)
{
  const IParam* param = id == kBypassParamId ? &BypassParam() : ParamAt(static_cast<int>(id));
  if (!param || !string || id > kBypassParamId)
  {
    return kInvalidArgument;
  }
  CopyField(string, DisplayTextOfValue(*param, PlainOfNormalized(*param, valueNormalized)));
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::getParamValueByString(ParamID id, TChar* string, Vst::ParamValue& valueNormalized)
{
  const IParam* param = id == kBypassParamId ? &BypassParam() : ParamAt(static_cast<int>(id));
  if (!param || !string || id > kBypassParamId)
  {
    return kInvalidArgument;
  }
  double plain = 0.0;
  if (!PlainOfText(*param, Utf8FromUtf16(string, 128), plain))
  {
    return kResultFalse;
  }
  valueNormalized = ToNormalized(*param, plain);
  return kResultOk;
}

Vst::ParamValue PLUGIN_API IPlugVST3::normalizedParamToPlain(ParamID id, Vst::ParamValue valueNormalized)
{
  const IParam* param = id == kBypassParamId ? &BypassParam() : ParamAt(static_cast<int>(id));
  return param && id <= kBypassParamId ? PlainOfNormalized(*param, valueNormalized) : valueNormalized;
}

Vst::ParamValue PLUGIN_API IPlugVST3::plainParamToNormalized(ParamID id, Vst::ParamValue plainValue)
{
  const IParam* param = id == kBypassParamId ? &BypassParam() : ParamAt(static_cast<int>(id));
  return param && id <= kBypassParamId ? ToNormalized(*param, plainValue) : plainValue;
}

Vst::ParamValue PLUGIN_API IPlugVST3::getParamNormalized(ParamID id)
{
  if (id == kBypassParamId)
  {
    return HostBypassed() ? 1.0 : 0.0;
  }
  const IParam* param = id < kBypassParamId ? ParamAt(static_cast<int>(id)) : nullptr;
  return param ? NormalizedValue(*param) : 0.0;
}

tresult PLUGIN_API IPlugVST3::setParamNormalized(ParamID id, Vst::ParamValue value)
{
  if (!std::isfinite(value))
  {
    return kInvalidArgument;
  }
  if (id == kBypassParamId)
  {
    SetHostBypassed(value >= 0.5);
    return kResultOk;
  }
  IParam* param = id < kBypassParamId ? ParamAt(static_cast<int>(id)) : nullptr;
  if (!param)
  {
    return kInvalidArgument;
  }
  // The controller's copy of the value; the engine hears of host changes through the process call.
  ApplyNormalized(*param, value);
  return kResultOk;
}

// --- The plug-in's own changes ------------------------------------------------------------------------

void IPlugVST3::ParameterEdited(int paramIdx, double normalized)
{
  if (IComponentHandler* handler = getComponentHandler())
  {
    handler->performEdit(static_cast<ParamID>(paramIdx), normalized);
  }
}

// --- Host state ------------------------------------------------------------------------------------------

tresult PLUGIN_API IPlugVST3::getState(IBStream* state)
{
  if (!state)
  {
    return kInvalidArgument;
  }
  IByteChunk chunk;
  if (!SerializeState(chunk))
  {
    return kResultFalse;
  }
  int32 written = 0;
  if (state->write(chunk.Data(), chunk.Size(), &written) != kResultOk || written != chunk.Size())
  {
    return kResultFalse;
  }
  return kResultOk;
}

tresult IPlugVST3::LoadFromStream(IBStream* stream)
{
  if (!stream)
  {
    return kInvalidArgument;
  }
  // The host's stream may start anywhere: the state begins where the stream stands now.
  int64 start = 0;
  const bool canTell = stream->tell(&start) == kResultOk;
  // No more is read than a state of this plug-in and its bypass value can hold, so that anything else
  // costs no more than a real state; the bytes after a state may be the host's own, and the checks
  // below judge what was read.
  const int limit = static_cast<int>(std::min<int64>(
      kMaxStateBytes, int64{std::max(MaxStateBytes(), 0)} + static_cast<int64>(sizeof(int32_t))));
  IByteChunk chunk;
  char buffer[4096];
  while (chunk.Size() < limit)
  {
    const int32 wanted = std::min(static_cast<int32>(sizeof buffer), limit - chunk.Size());
    int32 got = 0;
    if (stream->read(buffer, wanted, &got) != kResultOk || got <= 0)
    {
      break;
    }
    if (got > wanted)
    {
      return kResultFalse;
    }
    chunk.PutBytes(buffer, got);
  }
  if (!IsStateDocument(chunk, 0) && !IsBinaryLayout(*this, chunk))
  {
    return kResultFalse;
  }
  // A state is taken whole or not at all: when its bypass value is missing, the values it held are
  // taken back, so that a refused stream leaves the plug-in as it was.
  std::vector<double> before;
  before.reserve(static_cast<std::size_t>(NParams()));
  for (int i = 0; i < NParams(); ++i)
  {
    before.push_back(ParamValue(*ParamAt(i)));
  }
  const int bytesRead = UnserializeState(chunk, 0);
  if (bytesRead < 0)
  {
    for (int i = 0; i < NParams(); ++i)
    {
      SetParamValue(*ParamAt(i), before[static_cast<std::size_t>(i)]);
    }
    ApplyEveryParam(kSourceRecall);
    return kResultFalse;
  }
  // Leave the stream just past what the state used.
  if (canTell)
  {
    stream->seek(start + bytesRead, IBStream::kIBSeekSet, nullptr);
  }
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::setState(IBStream* state)
{
  return LoadFromStream(state);
}

tresult PLUGIN_API IPlugVST3::setComponentState(IBStream* state)
{
  // The controller's parameters are the component's own; reading the component's state again brings
  // the bypass, which the controller shows as a parameter, in step with it.
  return LoadFromStream(state);
}

} // namespace iplug
