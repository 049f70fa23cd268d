#pragma once

#include "platform/iplug/IByteChunk.h"
#include "platform/iplug/IPlugAPIBase.h"
#include "platform/iplug/IPlugProcessor.h"
#include "platform/iplug/IPlugVST3RunLoop.h"
#include "platform/vst3/Vst/IInfoListener.h"
#include "platform/vst3/Vst/IMidiMapping.h"
#include "platform/vst3/Vst/SingleComponentEffect.h"

#include <string>
#include <vector>

namespace Steinberg
{
class IBStream;
}

namespace iplug
{

// The plug-in base of the VST3 builds. The object is also the VST 3 component the host holds: the host's
// last release through any of its interfaces destroys the whole plug-in.
//
// Threads, as VST 3 hosts call: the lifecycle, bus, set-up, state and controller methods on the main
// thread; process on the audio thread. The plug-in's own parameter changes on the audio thread go back to
// the host with the block that made them, as output parameter changes at their sample offset; only when
// the host gives no room for them are they recorded and handed to the host's component handler from the
// main thread, on the idle timer's tick. Changes made on any other thread, while a block is under way or
// not, go to the component handler at once: the block's list is the audio thread's alone. On Linux the
// idle timer ticks on the host's run loop when the host hands one out at initialize; without one the
// plug-in works all the same, with no idle ticks.
class IPlugVST3 : public IPlugAPIBase,
                  public IPlugProcessor,
                  public Steinberg::Vst::SingleComponentEffect,
                  public Steinberg::Vst::IMidiMapping,
                  public Steinberg::Vst::ChannelContext::IInfoListener,
                  private IHostNotifications
{
public:
  IPlugVST3(const InstanceInfo& info, const Config& config);
  ~IPlugVST3() override;

  // Main thread: the host initialises the plug-in; every parameter reaches HandleParamChange once, in
  // index order, with source initialisation.
  void HostInitialize();

  // Audio thread: the last point of a parameter's automation queue for the coming block; the calling
  // thread is the audio thread for the call. The host bypass parameter sets the framework's bypass state
  // and never reaches HandleParamChange.
  void HostAutomation(int paramIdx, double normalized, int sampleOffset);

  // The framework's host bypass parameter: identifier 65536, "Bypass", "off"/"on"; not one of the
  // plug-in's parameters, and it never reaches HandleParamChange.
  static constexpr Steinberg::Vst::ParamID kBypassParamId = 65536;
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

  // The most frames one call of ProcessBlock receives; longer host blocks are split.
  static constexpr int kMaxFramesPerCall = 1 << 16;

  // --- VST 3 interfaces -----------------------------------------------------------------------
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID interfaceId, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return SingleComponentEffect::addRef(); }
  Steinberg::uint32 PLUGIN_API release() override { return SingleComponentEffect::release(); }

  // Main thread. initialize registers the idle timer with the host's run loop, when there is one, at the
  // flavour's idle period; terminate (and destruction) takes it off again.
  Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
  Steinberg::tresult PLUGIN_API terminate() override;

  Steinberg::int32 PLUGIN_API getBusCount(Steinberg::Vst::MediaType type,
                                          Steinberg::Vst::BusDirection dir) override;
  Steinberg::tresult PLUGIN_API getBusInfo(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                           Steinberg::int32 index, Steinberg::Vst::BusInfo& bus) override;
  Steinberg::tresult PLUGIN_API activateBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                            Steinberg::int32 index, Steinberg::TBool state) override;
  Steinberg::tresult PLUGIN_API setActive(Steinberg::TBool state) override;
  Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
  Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) override;

  Steinberg::tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs,
                                                   Steinberg::int32 numIns,
                                                   Steinberg::Vst::SpeakerArrangement* outputs,
                                                   Steinberg::int32 numOuts) override;
  Steinberg::tresult PLUGIN_API getBusArrangement(Steinberg::Vst::BusDirection dir, Steinberg::int32 index,
                                                  Steinberg::Vst::SpeakerArrangement& arr) override;
  Steinberg::tresult PLUGIN_API canProcessSampleSize(Steinberg::int32 symbolicSampleSize) override;
  Steinberg::uint32 PLUGIN_API getLatencySamples() override;
  Steinberg::tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
  Steinberg::tresult PLUGIN_API setProcessing(Steinberg::TBool state) override;
  Steinberg::tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;
  Steinberg::uint32 PLUGIN_API getTailSamples() override;

  Steinberg::tresult PLUGIN_API setComponentState(Steinberg::IBStream* state) override;
  Steinberg::int32 PLUGIN_API getParameterCount() override;
  Steinberg::tresult PLUGIN_API getParameterInfo(Steinberg::int32 paramIndex,
                                                 Steinberg::Vst::ParameterInfo& info) override;
  Steinberg::tresult PLUGIN_API getParamStringByValue(Steinberg::Vst::ParamID id,
                                                      Steinberg::Vst::ParamValue valueNormalized,
                                                      Steinberg::Vst::String128 string) override;
  Steinberg::tresult PLUGIN_API getParamValueByString(Steinberg::Vst::ParamID id,
                                                      Steinberg::Vst::TChar* string,
                                                      Steinberg::Vst::ParamValue& valueNormalized) override;
  Steinberg::Vst::ParamValue PLUGIN_API
  normalizedParamToPlain(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue valueNormalized) override;
  Steinberg::Vst::ParamValue PLUGIN_API
  plainParamToNormalized(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue plainValue) override;
  Steinberg::Vst::ParamValue PLUGIN_API getParamNormalized(Steinberg::Vst::ParamID id) override;
  Steinberg::tresult PLUGIN_API setParamNormalized(Steinberg::Vst::ParamID id,
                                                   Steinberg::Vst::ParamValue value) override;

  Steinberg::uint32 PLUGIN_API getProcessContextRequirements() override;

  // IMidiMapping: the plug-in takes no MIDI, so no controller drives a parameter.
  Steinberg::tresult PLUGIN_API getMidiControllerAssignment(Steinberg::int32 busIndex,
                                                            Steinberg::int16 channel,
                                                            Steinberg::Vst::CtrlNumber midiControllerNumber,
                                                            Steinberg::Vst::ParamID& id) override;
  // ChannelContext::IInfoListener: keeps the channel's name as the track name.
  Steinberg::tresult PLUGIN_API setChannelContextInfos(Steinberg::Vst::IAttributeList* list) override;

protected:
  // Any thread: true only on the thread inside this object's process call (or ProcessBuffers) now.
  bool OnAudioThread() const override { return InProcessingCall(); }
  // Audio thread: into the host's output parameter changes of the process call under way; false on any
  // thread that is not inside that call.
  bool InformHostWithinBlock(int paramIdx, double normalized, int sampleOffset) override;
  // Any thread: true only on the thread inside the process call while it applies the block's input
  // parameter changes, for a parameter that has a queue among them.
  bool HostSetsAlongside(int paramIdx) const override;

private:
  // IHostNotifications, main thread: one edit for the host's component handler.
  void ParameterEdited(int paramIdx, double normalized) override;

  Steinberg::tresult LoadFromStream(Steinberg::IBStream* stream);

  void ApplyHostAutomation(Steinberg::Vst::ProcessData& data);
  // Runs the plug-in over frames of the host's buffers, starting at frame offset.
  void ProcessChunk(Steinberg::Vst::ProcessData& data, int offset, int frames, int inputCount);

  // The channel count of each main bus, as the accepted arrangement set it.
  Steinberg::int32 inputChannels = 2;
  Steinberg::int32 outputChannels = 2;
  bool inputBusActive = true;
  bool outputBusActive = true;

  // 64-bit working buffers: two input and two output channels of scratchFrames each, sized by
  // setupProcessing. The plug-in works in place on its inputs, so host inputs are always copied.
  std::vector<double> scratch;
  int scratchFrames = 0;
  // Audio thread, during process: where the host takes the plug-in's edits, the block's length, and the
  // first frame of the piece that ProcessBlock is working on. Only the thread inside process reads them.
  Steinberg::Vst::IParameterChanges* outputChanges = nullptr;
  // Audio thread, while a block's input parameter changes are applied: 1 for each parameter among them
  // (sized at construction, so that a block never allocates).
  std::vector<char> hostSets;
  int blockFrames = 0;
  int pieceOffset = 0;
  double* inputPtrs[2] = {};
  double* outputPtrs[2] = {};

  IParam hostBypassParam;
  // The idle timer's registration with the host's run loop, from initialize to terminate.
  IPlugVST3RunLoop runLoopTimer;
};

} // namespace iplug
