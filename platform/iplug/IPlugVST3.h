#pragma once

#include "platform/iplug/IPlugAPIBase.h"
#include "platform/iplug/IPlugProcessor.h"
#include "platform/vst3/Vst/SingleComponentEffect.h"


namespace iplug
{

// The plug-in base of the VST3 builds. The object is also the VST 3 component the host holds: the host's
// last release through any of its interfaces destroys the whole plug-in.
class IPlugVST3 : public IPlugAPIBase, public IPlugProcessor, public Steinberg::Vst::SingleComponentEffect
{
public:
  IPlugVST3(const InstanceInfo& info, const Config& config);
  ~IPlugVST3() override;

  // Main thread: the host initialises the plug-in; every parameter reaches HandleParamChange
  // once, in index order, with source initialisation.
  void HostInitialize();

  // Audio thread: the last point of a parameter's automation queue for the coming block. The host
  // bypass parameter sets the framework's bypass state and never reaches HandleParamChange.
  void HostAutomation(int paramIdx, double normalized, int sampleOffset);

  // The framework's host bypass parameter: identifier 65536, "Bypass", "off"/"on"; not one of the
  // plug-in's parameters.
  static constexpr int kBypassParamId = 65536;
  const IParam& HostBypassParam() const { return hostBypassParam; }

  // The host stream of the state: the plug-in's chunk (WriteState), then the framework's host-bypass
  // state as a 4-byte integer (0 or 1). Main thread. Writes nothing and returns false when WriteState
  // returns false.
  bool SerializeState(IByteChunk& stream) const;
  // Main thread. Restores the plug-in's chunk (ReadState at startPos), then reads the bypass value at
  // the position ReadState returned. Only when those 4 bytes are there does it set the bypass state and
  // call OnRestoreState. Returns the position after the bypass value, or -1 when it was not there.
  int UnserializeState(const IByteChunk& stream, int startPos);

  // Any thread: the framework's bypass state, which the host bypass parameter mirrors.
  bool HostBypassed() const { return GetBypassed(); }
  void SetHostBypassed(bool bypassed);

protected:
  bool OnAudioThread() const override { return IsAudioThread(); }

private:
  IParam hostBypassParam;
};

} // namespace iplug
