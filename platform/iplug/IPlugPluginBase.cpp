/*
 * Holds the parameter and preset slots built from the Config and keeps state as the parameter
 * values in index order. Reading state stores each value, then passes every parameter to
 * HandleParamChange and OnParamChangeUI as a recall. For a host value, when the taken-value record
 * reports it as sent again, hostSendsTakenValue holds that index while the change hook runs.
 * Presets are WriteState snapshots taken when they are added.
 */
#include "platform/iplug/IPlugPluginBase.h"

#include "platform/iplug/IPlugConstants.h"

#include <cmath>

namespace iplug
{

IPluginBase::IPluginBase(const InstanceInfo& info, const Config& cfg)
    : instanceInfo(info), pluginConfig(cfg), takenValues(cfg.nParams)
{
  // Each slot holds an uninitialised IParam until an Init function runs, so ParamAt never returns
  // null for an index in range.
  params.reserve(static_cast<std::size_t>(pluginConfig.nParams));
  for (int i = 0; i < pluginConfig.nParams; ++i)
    params.push_back(std::make_unique<IParam>());
  presets.resize(static_cast<std::size_t>(pluginConfig.nPresets));
  SetEditorSize(pluginConfig.plugWidth, pluginConfig.plugHeight);
}

IPluginBase::~IPluginBase() = default;

void IPluginBase::HandleParamChange(int, int, int) {}

bool IPluginBase::HandleUIMessage(int, int, int, const void*)
{
  return false;
}

bool IPluginBase::WriteState(IByteChunk& chunk) const
{
  return WriteParamsBinary(chunk);
}

int IPluginBase::ReadState(const IByteChunk& chunk, int startPos)
{
  return ReadParamsBinary(chunk, startPos);
}

void IPluginBase::OnParamChangeUI(int, int) {}

bool IPluginBase::IsStateDocument(const IByteChunk&, int) const
{
  return true;
}

int IPluginBase::MaxStateBytes() const
{
  // The size of one double per parameter: 10 parameters give 80 bytes.
  return NParams() * static_cast<int>(sizeof(double));
}

IParam* IPluginBase::ParamAt(int paramIdx)
{
  return paramIdx >= 0 && paramIdx < NParams() ? params[static_cast<std::size_t>(paramIdx)].get() : nullptr;
}

const IParam* IPluginBase::ParamAt(int paramIdx) const
{
  return paramIdx >= 0 && paramIdx < NParams() ? params[static_cast<std::size_t>(paramIdx)].get() : nullptr;
}

const IPreset* IPluginBase::PresetAt(int presetIdx) const
{
  return presetIdx >= 0 && presetIdx < NPresets() ? &presets[static_cast<std::size_t>(presetIdx)] : nullptr;
}

bool IPluginBase::WriteParamsBinary(IByteChunk& chunk) const
{
  for (const auto& param : params)
    chunk.Put(ParamValue(*param));
  // False when the chunk is still empty, as with no parameters and an empty chunk.
  return chunk.Size() > 0;
}

int IPluginBase::ReadParamsBinary(const IByteChunk& chunk, int startPos)
{
  int pos = startPos;
  // A negative start reads nothing, but every parameter is still reapplied and the start is
  // returned unchanged.
  if (startPos >= 0)
  {
    for (const auto& param : params)
    {
      double value = 0.0;
      pos = chunk.Get(&value, pos);
      // On a short chunk, the parameter the read ran out on is set to 0, constrained to its range,
      // and the loop stops; later parameters keep their values.
      SetParamValue(*param, pos < 0 ? 0.0 : value);
      if (pos < 0)
        break;
    }
  }
  // Runs after a short or skipped read too, so the hooks always see the values as they now stand.
  ApplyEveryParam(kSourceRecall);
  return pos;
}

int IPluginBase::BinaryParamsEnd(const IByteChunk& chunk, int startPos) const
{
  int pos = startPos;
  for (const auto& param : params)
  {
    double value = 0.0;
    pos = chunk.Get(&value, pos);
    // Only checks and stores nothing: a short read or a non-finite or out-of-range value gives -1.
    // The step is not checked.
    if (pos < 0 || !std::isfinite(value) || value < param->Min() || value > param->Max())
      return -1;
  }
  return pos;
}

void IPluginBase::ApplyEveryParam(int source)
{
  for (int i = 0; i < NParams(); ++i)
  {
    TakeParamValue(i);
    HandleParamChange(i, source, kNoSampleOffset);
    OnParamChangeUI(i, source);
  }
}

void IPluginBase::TakeParamValue(int paramIdx)
{
  if (const IParam* param = ParamAt(paramIdx))
    takenValues.Take(paramIdx, [param] { return ParamValue(*param); });
}

void IPluginBase::ApplyHostValue(int paramIdx, double normalized, int sampleOffset)
{
  IParam* param = ParamAt(paramIdx);
  if (!param)
    return;
  // Computed before the store: the plain value the parameter will hold after ApplyNormalized.
  const bool sentAgain = takenValues.TakeHostValue(paramIdx, PlainAfterApplying(*param, normalized));
  ApplyNormalized(*param, normalized);
  takenValues.HostValueStored();
  if (sentAgain)
    hostSendsTakenValue.store(paramIdx, std::memory_order_relaxed);
  HandleParamChange(paramIdx, kSourceHostAutomation, sampleOffset);
  if (sentAgain)
    hostSendsTakenValue.store(-1, std::memory_order_relaxed);
}

void IPluginBase::SendParamValuesToPage()
{
  for (int i = 0; i < NParams(); ++i)
    PostParameterValueToPage(i, NormalizedValue(*params[static_cast<std::size_t>(i)]), true);
}

void IPluginBase::AddFactoryPreset(const char* name, int count)
{
  for (int n = 0; n < count; ++n)
  {
    // Each round fills the first unused slot; once every slot is used, further rounds do nothing.
    for (auto& preset : presets)
    {
      if (preset.initialised)
        continue;
      preset.initialised = true;
      // A null name becomes "Empty".
      preset.name = name ? name : "Empty";
      preset.state.Clear();
      // The snapshot holds the current values, so they must be set before the preset is added.
      WriteState(preset.state);
      break;
    }
  }
}

void IPluginBase::DefaultParamValues()
{
  for (const auto& param : params)
    SetParamValue(*param, param->Default());
}

bool IPluginBase::RestorePresetByName(const std::string& name)
{
  if (name.empty())
    return false;
  for (int i = 0; i < NPresets(); ++i)
  {
    // The first slot with this name decides; when that slot is uninitialised, RestorePreset fails
    // without trying later slots.
    if (presets[static_cast<std::size_t>(i)].name == name)
      return RestorePreset(i);
  }
  return false;
}

bool IPluginBase::RestorePreset(int presetIdx)
{
  const IPreset* preset = PresetAt(presetIdx);
  if (!preset || !preset->initialised)
    return false;
  // A position below 1 counts as a failed read, and the current preset is then left unchanged.
  if (ReadState(preset->state, 0) < 1)
    return false;
  currentPresetIdx = presetIdx;
  SendParamValuesToPage();
  return true;
}

} // namespace iplug
